/*
 * Holds the one Game record and the pointer to its random source, and keeps the derived parts of a
 * record in step with what they are made from. A drawing lives in DrawnMask, from which the flags
 * and texts are spelled out. A pick goes from PickFlags through BuildSetText into a set's texts,
 * and CountPickSets turns those into the per-number counts that scoring adds up. The functions
 * that take no record run the same rules on Game; those that draw or pick need SetRandomSource
 * first, since the pointer starts out null.
 */
#include "game/game_state.h"

namespace kelbo {

GameState Game;

namespace {
NumberSource* g_random = nullptr;

// kNumberOfPair[first character][units digit]: the number of that NumberText, or 0.
constexpr auto kNumberOfPair = [] {
  std::array<std::array<std::uint8_t, 16>, 256> t{};
  for (unsigned d = 1; d <= 9; ++d) t[' '][d] = static_cast<std::uint8_t>(d);
  for (unsigned tens = 1; tens <= 4; ++tens)
    for (unsigned d = 0; d <= 9; ++d)
      if (tens * 10 + d <= 49) t['0' + tens][d] = static_cast<std::uint8_t>(tens * 10 + d);
  return t;
}();

// The bytes of Text::Head that decide whether a text is a NumberText, and
// which: the length and the first two characters.
constexpr std::uint32_t kHeadBytes = 0xFFFFFF;

// The number whose NumberText has this head (Text::Head), or 0 when the text
// is no NumberText.
inline unsigned NumberOfHead(std::uint32_t head) {
  if ((head & 0xFF) != 2) return 0;
  // The unsigned subtraction wraps a character below '0' to a huge value, so the one test against
  // 9 refuses both sides. "17" comes as 0x373102: length 2, first 0x31, units 7, which finds 17.
  const unsigned first = (head >> 8) & 0xFF, units = (head >> 16) - unsigned{'0'};
  return units <= 9 ? kNumberOfPair[first][units] : 0;
}

NumberSource& Source() { return *g_random; }
}  // namespace

void SetRandomSource(NumberSource* source) { g_random = source; }
NumberSource* GetRandomSource() { return g_random; }

void ResetGameState() {
  Game = GameState{};
  g_random = nullptr;
}

Text NumberText(int n) {
  char buf[2];
  buf[0] = n < 10 ? ' ' : static_cast<char>('0' + n / 10);
  buf[1] = static_cast<char>('0' + n % 10);
  return Text(std::string_view(buf, 2));
}

// ---- On a record given ----

void ClearDrawFlags(GameState& game) {
  game.DrawnFlags.fill(0);
  game.PickFlags.fill(0);
}

void ClearPickSets(GameState& game) {
  ClearDrawFlags(game);
  for (int s = 1; s <= 5; ++s)
    for (int j = 1; j <= 6; ++j) game.PickSets[s].Numbers[j].Clear();
  for (int s = 1; s <= 5; ++s) game.PickSets[s].SetText.Clear();
  game.PickCounts.fill(0);
  game.SetMasks.fill(0);
  game.SetsByMask = true;
}

// Walks PickFlags upwards, so the entries come out sorted whatever order they were picked in, and
// stops at six. Flags 3 and 17 give " 3 17". The set must be 1 to 5.
void BuildSetText(GameState& game, std::int16_t set) {
  PickSet& p = game.PickSets[set];
  p.SetEmpty = false;
  p.SetText.Clear();
  int c = 0;
  for (int n = 1; n <= 49 && c < 6; ++n) {
    if (game.PickFlags[n] == 0) continue;
    Text t = NumberText(n);
    if (!p.SetText.empty()) p.SetText += ' ';
    p.SetText += t;
    ++c;
    p.Numbers[c] = t;
  }
  // Entries left from a longer earlier pick would otherwise still be counted by CountPickSets.
  for (int j = c + 1; j <= 6; ++j) p.Numbers[j].Clear();
  if (c == 0) p.SetEmpty = true;
  CountPickSets(game);
}

void CountPickSets(GameState& game) {
  game.PickCounts.fill(0);
  for (int s = 1; s <= 5; ++s)
    for (int j = 1; j <= 6; ++j) {
      const std::uint32_t head = game.PickSets[s].Numbers[j].Head() & kHeadBytes;
      // Each set has its own byte, so 17 in set 3 adds 0x10000 to PickCounts[17]. A set has six
      // entries, so no byte can carry into the next.
      game.PickCounts[NumberOfHead(head)] += std::uint64_t{1} << (8 * (s - 1));
    }
  // Entries that are no number were gathered here. ScoreWeek reads index 0 when a mask runs out of
  // numbers, so they would score as matches if left.
  game.PickCounts[0] = 0;
  game.SetMasks.fill(0);
  game.SetsByMask = true;
  for (unsigned n = 1; n <= 49; ++n)
    for (unsigned s = 0; s < 5; ++s) {
      const auto count = static_cast<unsigned>((game.PickCounts[n] >> (8 * s)) & 0xFF);
      if (count != 0) game.SetMasks[s] |= NumberMask{1} << n;
      // One bit cannot say "twice": a popcount would give 1 where PickCounts gives 2.
      if (count > 1) game.SetsByMask = false;
    }
}

void BuildDrawnText(GameState& game) {
  NumberMask marks = game.DrawnMask & ~NumberMask{1};
  game.DrawnText = DrawnTextOf(marks);
  for (std::size_t slot = 1; slot <= 6; ++slot) {
    game.DrawnNumbers[slot] = marks != 0 ? NumberText(std::countr_zero(marks)) : Text();
    marks &= marks - 1;
  }
}

void SpellOutDrawing(GameState& game) {
  // This clears PickFlags too, so a pick must be built into its set before a drawing is spelled
  // out.
  ClearDrawFlags(game);
  for (NumberMask marks = game.DrawnMask; marks != 0; marks &= marks - 1) {
    const auto n = static_cast<unsigned>(std::countr_zero(marks));
    // A mask can have bits up to 63, but DrawnFlags ends at 49.
    if (n >= 1 && n <= 49) game.DrawnFlags[n] = static_cast<std::uint8_t>(n);
  }
  BuildDrawnText(game);
}

Text DrawnTextOf(NumberMask marks) {
  Text t;
  for (marks &= ~NumberMask{1}; marks != 0; marks &= marks - 1) {
    if (!t.empty()) t += "  ";
    t += NumberText(std::countr_zero(marks));
  }
  return t;
}

int WinningSet(const GameState& game) {
  std::uint64_t m = 0;
  for (NumberMask d = game.DrawnMask; d != 0; d &= d - 1)
    m += game.PickCounts[static_cast<unsigned>(std::countr_zero(d))];
  for (int s = 0; s < 5; ++s)
    if (((m >> (8 * s)) & 0xFF) == 6) return s + 1;
  return 0;
}

void game_detail::TallySets(GameState& game, std::uint64_t matches) {
  for (int s = 0; s < 5; ++s) Tally(game, static_cast<unsigned>((matches >> (8 * s)) & 0xFF));
}

// ---- On Game ----

void ClearDrawFlags() { ClearDrawFlags(Game); }
void ClearPickSets() { ClearPickSets(Game); }
void ClearDrawCounts() { Game.DrawCounts.fill(0); }

// The drawing, the picked sets and DrawCounts stay as they are; the draw counts have their own
// ClearDrawCounts.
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

// Adds to the drawing already in the mask, and the new bit keeps the next call from repeating the
// number. With all 49 marked it would never return.
void DrawOneNumber() {
  const NumberMask bit = DrawOneNumber(Game, Source(), Game.DrawnMask);
  Game.DrawnMask |= bit;
  const auto n = static_cast<std::size_t>(std::countr_zero(bit));
  Game.DrawnFlags[n] = static_cast<std::uint8_t>(n);
}

void DrawSixNumbers() {
  DrawSixNumbers(Game, Source());
  ClearDrawFlags();
  for (NumberMask marks = Game.DrawnMask; marks != 0; marks &= marks - 1) {
    const auto n = static_cast<std::size_t>(std::countr_zero(marks));
    Game.DrawnFlags[n] = static_cast<std::uint8_t>(n);
  }
}

void BuildDrawnText() { BuildDrawnText(Game); }

void DrawWeek() {
  DrawSixNumbers();
  BuildDrawnText();
}

void PickOneNumber() { PickOneNumber(Game, Source()); }
void PickSixNumbers() { PickSixNumbers(Game, Source()); }
void BuildSetText(std::int16_t set) { BuildSetText(Game, set); }
void CountPickSets() { CountPickSets(Game); }
void RandomPickSets() { RandomPickSets(Game, Source()); }
void ScoreWeek() { ScoreWeek(Game); }
void CountWeek() { CountWeek(Game); }
// Worked out afresh from the tallies rather than added to, so it must follow ScoreWeek, and
// calling it twice does no harm.
void ComputeBucksWon() { ComputeBucksWon(Game); }
void ChargeWeek() { ChargeWeek(Game); }

}  // namespace kelbo
