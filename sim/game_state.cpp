#include "sim/game_state.h"

#include <bit>
#include <cstring>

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
  // Runs once per simulated week: the marks become a bit mask first, so the
  // texts are written in six steps rather than a branch per number.
  std::uint64_t marks = 0;
  for (int i = 0; i < 48; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, &Game.DrawnFlags[static_cast<std::size_t>(i)], 8);
    // The top bit of each byte: set when any bit of that byte is.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kTop = 0x8080808080808080ULL;
    const std::uint64_t top = (((x & kLow7) + kLow7) | x) & kTop;
    marks |= ((top >> 7) * 0x0102040810204080ULL >> 56) << i;
  }
  marks |= std::uint64_t{Game.DrawnFlags[48] != 0} << 48;
  marks |= std::uint64_t{Game.DrawnFlags[49] != 0} << 49;
  marks &= ~std::uint64_t{1};
  char* out = Game.DrawnText.data();
  std::size_t len = 0;
  int slot = 1;
  while (marks != 0 && len <= Text::kMax - 4) {
    const int n = std::countr_zero(marks);
    marks &= marks - 1;
    const char tens = n < 10 ? ' ' : static_cast<char>('0' + n / 10);
    const char units = static_cast<char>('0' + n % 10);
    if (len != 0) {
      out[len++] = ' ';
      out[len++] = ' ';
    }
    out[len++] = tens;
    out[len++] = units;
    // More than six marks cannot happen after DrawSixNumbers; never write past slot 6.
    if (slot <= 6) {
      Text& t = Game.DrawnNumbers[slot];
      t.Resize(2);
      t[0] = tens;
      t[1] = units;
    }
    ++slot;
  }
  Game.DrawnText.Resize(len);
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
// kNumberOfPair[first character][units digit]: the number of that NumberText, or 0.
constexpr auto kNumberOfPair = [] {
  std::array<std::array<std::uint8_t, 16>, 256> t{};
  for (unsigned d = 1; d <= 9; ++d) t[' '][d] = static_cast<std::uint8_t>(d);
  for (unsigned tens = 1; tens <= 4; ++tens)
    for (unsigned d = 0; d <= 9; ++d)
      if (tens * 10 + d <= 49) t['0' + tens][d] = static_cast<std::uint8_t>(tens * 10 + d);
  return t;
}();

// The number whose NumberText t is, or 0 when t is no NumberText. Two texts
// are equal exactly when they are the same NumberText, so comparing numbers
// gives the same count as comparing the texts.
inline unsigned NumberOf(const Text& t) {
  if (t.size() != 2) return 0;
  return kNumberOfPair[t.Byte(0)][static_cast<std::uint8_t>(t.Byte(1) - '0') & 15u] &
         (t.Byte(1) - unsigned{'0'} <= 9 ? 0xFFu : 0u);
}
}  // namespace

void ScoreWeek() {
  // Bit n stands for the drawn number n; bit 0 ("no number") is never set.
  std::uint64_t drawn = 0;
  for (int k = 1; k <= 6; ++k) drawn |= std::uint64_t{1} << NumberOf(Game.DrawnNumbers[k]);
  drawn &= ~std::uint64_t{1};
  for (int s = 1; s <= 5; ++s) {
    const PickSet& p = Game.PickSets[s];
    unsigned m = 0;
    for (int j = 1; j <= 6; ++j) m += static_cast<unsigned>((drawn >> NumberOf(p.Numbers[j])) & 1);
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
