#include "sim/game_state.h"

namespace kelbo {

GameState Game;

namespace {
RandomSource* g_random = nullptr;

// Uniform 0..48, plus one.
int RandomNumber() { return static_cast<int>(g_random->Below(49)) + 1; }
}  // namespace

void SetRandomSource(RandomSource* source) { g_random = source; }
RandomSource* GetRandomSource() { return g_random; }

Text NumberText(int n) {
  char buf[2];
  buf[0] = n < 10 ? ' ' : static_cast<char>('0' + n / 10);
  buf[1] = static_cast<char>('0' + n % 10);
  return Text(std::string_view(buf, 2));
}

void ClearDrawFlags() {
  Game.DrawnFlags.fill(0);
  Game.PickFlags.fill(0);
}

void ClearPickSets() {
  ClearDrawFlags();
  for (int s = 1; s <= 5; ++s)
    for (int j = 1; j <= 6; ++j) Game.PickSets[s].Numbers[j].Clear();
  for (int s = 1; s <= 5; ++s) Game.PickSets[s].SetText.Clear();
}

void ClearDrawCounts() { Game.DrawCounts.fill(0); }

void ResetTallies() {
  Game.Running = false;
  Game.KeyDuringDelay = false;
  Game.SpeedRising = false;
  Game.SpeedFalling = true;
  Game.Weeks = 0;
  Game.Years = 0;
  Game.BucksWon = 0;
  Game.WonAtReselect = 0;
  Game.BucksSpent = 0;
  Game.ThreeMatches = 0;
  Game.FourMatches = 0;
  Game.FiveMatches = 0;
  Game.SixMatches = 0;
  Game.GamesPlayed = 0;
}

void DrawOneNumber() {
  int n;
  do {
    n = RandomNumber();
  } while (Game.DrawnFlags[n] != 0);
  ++Game.DrawCounts[n];
  Game.DrawnFlags[n] = static_cast<std::uint8_t>(n);
}

void DrawSixNumbers() {
  ClearDrawFlags();
  for (int i = 0; i < 6; ++i) DrawOneNumber();
}

void BuildDrawnText() {
  Game.DrawnText.Clear();
  int slot = 1;
  for (int n = 1; n <= 49; ++n) {
    if (Game.DrawnFlags[n] == 0) continue;
    Text t = NumberText(n);
    if (!Game.DrawnText.empty()) Game.DrawnText += "  ";
    Game.DrawnText += t;
    // More than six marks cannot happen after DrawSixNumbers; never write past slot 6.
    if (slot <= 6) Game.DrawnNumbers[slot] = t;
    ++slot;
  }
}

void DrawWeek() {
  DrawSixNumbers();
  BuildDrawnText();
}

void PickOneNumber() {
  int n;
  do {
    n = RandomNumber();
  } while (Game.PickFlags[n] != 0);
  Game.PickFlags[n] = static_cast<std::uint8_t>(n);
}

void PickSixNumbers() {
  ClearDrawFlags();
  for (int i = 0; i < 6; ++i) PickOneNumber();
}

void BuildSetText(std::int16_t set) {
  PickSet& p = Game.PickSets[set];
  p.SetEmpty = false;
  p.SetText.Clear();
  int c = 0;
  for (int n = 1; n <= 49 && c < 6; ++n) {
    if (Game.PickFlags[n] == 0) continue;
    Text t = NumberText(n);
    if (!p.SetText.empty()) p.SetText += ' ';
    p.SetText += t;
    ++c;
    p.Numbers[c] = t;
  }
  for (int j = c + 1; j <= 6; ++j) p.Numbers[j].Clear();
  if (c == 0) p.SetEmpty = true;
}

void RandomPickSets() {
  ClearPickSets();
  for (std::int16_t s = 1; s <= 5; ++s) {
    PickSixNumbers();
    BuildSetText(s);
  }
}

namespace {
// The number whose NumberText t is, or 0 when t is no NumberText. Two texts
// are equal exactly when they are the same NumberText, so comparing numbers
// gives the same count as comparing the texts.
inline int NumberOf(const Text& t) {
  if (t.size() != 2) return 0;
  const char a = t[0], b = t[1];
  if (b < '0' || b > '9') return 0;
  if (a == ' ') return b == '0' ? 0 : b - '0';
  if (a < '1' || a > '4') return 0;
  const int n = (a - '0') * 10 + (b - '0');
  return n <= 49 ? n : 0;
}
}  // namespace

void ScoreWeek() {
  // Index 0 stands for "no number" and is never marked.
  std::array<std::uint8_t, 50> drawn{};
  for (int k = 1; k <= 6; ++k) drawn[NumberOf(Game.DrawnNumbers[k])] = 1;
  drawn[0] = 0;
  for (int s = 1; s <= 5; ++s) {
    const PickSet& p = Game.PickSets[s];
    int m = 0;
    for (int j = 1; j <= 6; ++j) m += drawn[NumberOf(p.Numbers[j])];
    if (m == 3) ++Game.ThreeMatches;
    if (m == 4) ++Game.FourMatches;
    if (m == 5) ++Game.FiveMatches;
    if (m == 6) Game.SixMatches = static_cast<std::int16_t>(Game.SixMatches + 1);
  }
}

void CountWeek() {
  Game.Weeks = static_cast<std::int16_t>(Game.Weeks + 1);
  ++Game.GamesPlayed;
  if (Game.Weeks == 52) {
    Game.Weeks = 0;
    ++Game.Years;
  }
}

void ComputeBucksWon() {
  Game.BucksWon = 5 * Game.ThreeMatches + 150 * Game.FourMatches + 1000 * Game.FiveMatches;
}

void ChargeWeek() { Game.BucksSpent += 5; }

}  // namespace kelbo
