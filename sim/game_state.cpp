#include "sim/game_state.h"

#include "toolkit/random_generator.h"

#include <bit>

namespace kelbo {

GameState Game;

namespace {
RandomSource* g_random = nullptr;
// Its generator, asked for once: a virtual call a week saved.
Xoshiro256* g_generator = nullptr;

// Uniform 0..48, plus one.
int RandomNumber() { return static_cast<int>(g_random->Below(49)) + 1; }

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
  // The low byte is the length, then come the two characters: " 7" passes with first ' ' and units
  // 7. A second character below '0' wraps to a huge unsigned value and fails the test, as would a
  // fourth byte left unmasked.
  if ((head & 0xFF) != 2) return 0;
  const unsigned first = (head >> 8) & 0xFF, units = (head >> 16) - unsigned{'0'};
  return units <= 9 ? kNumberOfPair[first][units] : 0;
}

// ClearDrawFlags on these marks.
void ClearMarks(DrawingMarks& d) {
  d.DrawnFlags.fill(0);
  d.PickFlags.fill(0);
}
}  // namespace

void SetRandomSource(RandomSource* source) {
  g_random = source;
  g_generator = source ? source->Generator() : nullptr;
}
RandomSource* GetRandomSource() { return g_random; }

void ResetGameState() {
  Game = GameState{};
  g_random = nullptr;
  g_generator = nullptr;
}

Text NumberText(int n) {
  char buf[2];
  buf[0] = n < 10 ? ' ' : static_cast<char>('0' + n / 10);
  buf[1] = static_cast<char>('0' + n % 10);
  return Text(std::string_view(buf, 2));
}

void ClearDrawFlags() { ClearMarks(Game.Drawing()); }

void ClearPickSets() {
  ClearDrawFlags();
  for (int s = 1; s <= 5; ++s)
    for (int j = 1; j <= 6; ++j) Game.PickSets[s].Numbers[j].Clear();
  for (int s = 1; s <= 5; ++s) Game.PickSets[s].SetText.Clear();
  Game.PickCounts.fill(0);
}

void ClearDrawCounts() { Game.DrawCounts.fill(0); }

// Picks and DrawCounts stay. The odds ledger remembers GamesPlayed from the start of its stretch,
// so ResetExpectations has to follow once this sets it to 0.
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

namespace {
// The one drawing of a number, counted; below(49) is the source's, or its
// generator's inlined. marks: the numbers already drawn. Returns its bit.
template <typename Below>
inline NumberMask DrawOneNumberWith(Below& below, NumberMask marks) {
  std::uint32_t n;
  do {
    n = below(49) + 1;
  } while ((marks >> n) & 1);
  ++Game.DrawCounts[n];
  return NumberMask{1} << n;
}

// The six numbers of a drawing, counted, as their mask.
template <typename Below>
inline NumberMask DrawSixNumbersWith(Below below) {
  NumberMask marks = 0;
  for (int i = 0; i < 6; ++i) marks |= DrawOneNumberWith(below, marks);
  return marks;
}

// draw(below) on the quickest way to the source's numbers: a copy of its
// generator, which stays in registers since the drawing's stores cannot
// touch it; or, for a source without one, the source itself.
template <typename Draw>
auto OnQuickestRoad(Draw draw) {
  if (Xoshiro256* gen = g_generator) {
    Xoshiro256 local = *gen;
    const auto result = draw([&local](std::uint32_t n) { return local.Below(n); });
    *gen = local;
    return result;
  }
  return draw([](std::uint32_t n) { return g_random->Below(n); });
}

NumberMask DrawSixFromSource() {
  return OnQuickestRoad([](auto below) { return DrawSixNumbersWith(below); });
}

// Bit n set for every n from 1 to 49 whose mark is not 0.
NumberMask MarkMask(const std::array<std::uint8_t, 50>& flags) {
  NumberMask marks = 0;
  for (unsigned n = 1; n <= 49; ++n)
    if (flags[n] != 0) marks |= NumberMask{1} << n;
  return marks;
}

void MarkDrawn(DrawingMarks& d, NumberMask marks) {
  for (; marks != 0; marks &= marks - 1) {
    const auto n = static_cast<unsigned>(std::countr_zero(marks));
    d.DrawnFlags[n] = static_cast<std::uint8_t>(n);
  }
}

// BuildDrawnText's rule on the numbers of marks.
void BuildDrawnTextFrom(DrawingMarks& d, NumberMask marks) {
  d.DrawnText = DrawnTextOf(marks);
  for (std::size_t slot = 1; marks != 0 && slot <= 6; ++slot, marks &= marks - 1)
    d.DrawnNumbers[slot] = NumberText(std::countr_zero(marks));
}
}  // namespace

void GameState::SpellOutDrawing() {
  const NumberMask six = unspelled_;
  unspelled_ = 0;
  // As DrawSixNumbers leaves them: every flag cleared, then the six marked.
  ClearMarks(drawing_);
  MarkDrawn(drawing_, six);
  BuildDrawnTextFrom(drawing_, six);
}

Text DrawnTextOf(NumberMask marks) {
  Text t;
  for (marks &= ~NumberMask{1}; marks != 0; marks &= marks - 1) {
    if (!t.empty()) t += "  ";
    t += NumberText(std::countr_zero(marks));
  }
  return t;
}

void DrawOneNumber() {
  DrawingMarks& d = Game.Drawing();
  auto below = [](std::uint32_t n) { return g_random->Below(n); };
  const NumberMask bit = DrawOneNumberWith(below, MarkMask(d.DrawnFlags));
  MarkDrawn(d, bit);
}

void DrawSixNumbers() {
  ClearDrawFlags();
  MarkDrawn(Game.Drawing(), DrawSixFromSource());
}

void BuildDrawnText() {
  DrawingMarks& d = Game.Drawing();
  BuildDrawnTextFrom(d, MarkMask(d.DrawnFlags));
}

void DrawWeek() {
  // All that DrawSixNumbers and BuildDrawnText leave follows from the six
  // numbers: their flags and texts wait until something looks.
  Game.unspelled_ = DrawSixFromSource();
}

void PickOneNumber() {
  int n;
  do {
    n = RandomNumber();
  } while (Game.Drawing().PickFlags[n] != 0);
  Game.Drawing().PickFlags[n] = static_cast<std::uint8_t>(n);
}

void PickSixNumbers() {
  ClearDrawFlags();
  for (int i = 0; i < 6; ++i) PickOneNumber();
}

void BuildSetText(std::int16_t set) {
  PickSet& p = Game.PickSets[set];
  const auto& flags = Game.Drawing().PickFlags;
  p.SetEmpty = false;
  p.SetText.Clear();
  int c = 0;
  for (int n = 1; n <= 49 && c < 6; ++n) {
    if (flags[n] == 0) continue;
    Text t = NumberText(n);
    if (!p.SetText.empty()) p.SetText += ' ';
    p.SetText += t;
    ++c;
    p.Numbers[c] = t;
  }
  for (int j = c + 1; j <= 6; ++j) p.Numbers[j].Clear();
  if (c == 0) p.SetEmpty = true;
  CountPickSets();
}

void RandomPickSets() {
  ClearPickSets();
  for (std::int16_t s = 1; s <= 5; ++s) {
    PickSixNumbers();
    BuildSetText(s);
  }
}

void CountPickSets() {
  Game.PickCounts.fill(0);
  for (int s = 1; s <= 5; ++s)
    for (int j = 1; j <= 6; ++j) {
      const std::uint32_t head = Game.PickSets[s].Numbers[j].Head() & kHeadBytes;
      Game.PickCounts[NumberOfHead(head)] += std::uint64_t{1} << (8 * (s - 1));
    }
  Game.PickCounts[0] = 0;
}

namespace {
void Tally(unsigned m) {
  if (m == 3) ++Game.ThreeMatches;
  if (m == 4) ++Game.FourMatches;
  if (m == 5) ++Game.FiveMatches;
  if (m == 6) Game.SixMatches = static_cast<std::int16_t>(Game.SixMatches + 1);
}

// Text by text, as the rule reads: for a drawing spelled out, whose texts
// may since have been written by hand.
[[gnu::noinline]] void ScoreWeekByText() {
  const auto& drawn = Game.Drawing().DrawnNumbers;
  for (int s = 1; s <= 5; ++s) {
    const PickSet& p = Game.PickSets[s];
    unsigned m = 0;
    for (int k = 1; k <= 6; ++k)
      for (int j = 1; j <= 6; ++j) m += drawn[k] == p.Numbers[j] ? 1u : 0u;
    Tally(m);
  }
}

// Byte s - 1 of m: the matches of set s.
[[gnu::noinline]] void TallySets(std::uint64_t m) {
  for (int s = 0; s < 5; ++s) Tally(static_cast<unsigned>((m >> (8 * s)) & 0xFF));
}
}  // namespace

namespace {
// Byte s - 1: the entries of set s that are the NumberText of a number of
// the drawing, which has six numbers.
inline std::uint64_t SetMatches(NumberMask drawn) {
  std::uint64_t m = 0;
#pragma GCC unroll 6
  for (int k = 0; k < 6; ++k) {
    m += Game.PickCounts[static_cast<unsigned>(std::countr_zero(drawn))];
    drawn &= drawn - 1;
  }
  return m;
}

// Most weeks no set matches three: a byte of 3 or more gets its top bit.
inline bool AnySetMatchesThree(std::uint64_t m) { return ((m + 0x7D7D7D7D7DULL) & 0x8080808080ULL) != 0; }
}  // namespace

void ScoreWeek() {
  const NumberMask drawn = Game.UnspelledDrawing();
  if (drawn == 0) {
    ScoreWeekByText();
    return;
  }
  const std::uint64_t m = SetMatches(drawn);
  if (AnySetMatchesThree(m)) TallySets(m);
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

namespace {
// The weeks of PlayWeeks, their numbers drawn through below; returns the
// last drawing.
template <typename Below>
NumberMask PlayWeeksWith(Below below, std::uint64_t n, std::uint64_t& played) {
  NumberMask drawn = 0;
  while (played < n) {
    drawn = DrawSixNumbersWith(below);
    CountWeek();
    ChargeWeek();
    ++played;
    const std::uint64_t m = SetMatches(drawn);
    if (AnySetMatchesThree(m)) [[unlikely]] {
      TallySets(m);
      break;
    }
  }
  return drawn;
}
}  // namespace

std::uint64_t PlayWeeks(std::uint64_t n) {
  // The generator held in registers for all the weeks. The drawing and the
  // winnings follow from the last week alone, so they are stored once.
  std::uint64_t played = 0;
  const NumberMask drawn = OnQuickestRoad([&](auto below) { return PlayWeeksWith(below, n, played); });
  if (played != 0) {
    Game.unspelled_ = drawn;
    ComputeBucksWon();
  }
  return played;
}

}  // namespace kelbo
