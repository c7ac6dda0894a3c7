#include "sim/game_state.h"

#include "toolkit/random_generator.h"

#include <bit>
#include <cstring>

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
  if ((head & 0xFF) != 2) return 0;
  const unsigned first = (head >> 8) & 0xFF, units = (head >> 16) - unsigned{'0'};
  return units <= 9 ? kNumberOfPair[first][units] : 0;
}

// This week's NumberTexts as last written or read, with their numbers (0 for
// a text that is none): unless someone wrote DrawnNumbers since, scoring need
// not read them as numbers again.
struct {
  std::array<std::uint32_t, 6> heads{};
  std::array<std::uint8_t, 6> numbers{};
  bool all_numbers = false;  // no number is 0: every text is a NumberText
} g_drawn;

void SawAllDrawn() {
  g_drawn.all_numbers = true;
  for (std::uint8_t n : g_drawn.numbers) g_drawn.all_numbers = g_drawn.all_numbers && n != 0;
}

void SawDrawn(std::size_t k, std::uint32_t head, unsigned number) {
  g_drawn.heads[k] = head & kHeadBytes;
  g_drawn.numbers[k] = static_cast<std::uint8_t>(number);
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
  g_drawn = {};
}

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
  Game.PickCounts.fill(0);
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

namespace {
// The one drawing of a number; below(49) is the source's, or its generator's
// inlined. marks holds the numbers DrawnFlags marks: a bit test is quicker
// than reading back a flag just stored.
template <typename Below>
inline std::uint64_t DrawOneNumberWith(Below& below, std::uint64_t marks) {
  std::uint32_t n;
  do {
    n = below(49) + 1;
  } while ((marks >> n) & 1);
  ++Game.DrawCounts[n];
  Game.DrawnFlags[n] = static_cast<std::uint8_t>(n);
  return std::uint64_t{1} << n;
}

// The six numbers of a drawing, and the mask of them.
template <typename Below>
inline std::uint64_t DrawSixNumbersWith(Below below) {
  ClearDrawFlags();
  std::uint64_t marks = 0;
  for (int i = 0; i < 6; ++i) marks |= DrawOneNumberWith(below, marks);
  return marks;
}

// DrawSixNumbersWith on the quickest way to the source's numbers: a copy of
// its generator, which stays in registers since the drawing's stores cannot
// touch it; or, for a source without one, the source itself.
std::uint64_t DrawSixFromSource() {
  if (Xoshiro256* gen = g_generator) {
    Xoshiro256 local = *gen;
    const std::uint64_t marks = DrawSixNumbersWith([&local](std::uint32_t n) { return local.Below(n); });
    *gen = local;
    return marks;
  }
  return DrawSixNumbersWith([](std::uint32_t n) { return g_random->Below(n); });
}

// "NN  " as four bytes in storage order: the NumberText of n and the two
// blanks before the next number.
constexpr auto kDrawnPiece = [] {
  std::array<std::uint32_t, 50> t{};
  for (std::uint32_t n = 1; n <= 49; ++n) {
    const std::uint32_t tens = n < 10 ? ' ' : '0' + n / 10, units = '0' + n % 10;
    t[n] = tens | units << 8 | std::uint32_t{' '} << 16 | std::uint32_t{' '} << 24;
  }
  return t;
}();

// Bit n set for every n from 1 to 49 whose mark is not 0.
std::uint64_t MarkMask(const std::array<std::uint8_t, 50>& flags) {
  std::uint64_t marks = 0;
  for (int i = 0; i < 48; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, &flags[static_cast<std::size_t>(i)], 8);
    // The top bit of each byte: set when any bit of that byte is.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kTop = 0x8080808080808080ULL;
    const std::uint64_t top = (((x & kLow7) + kLow7) | x) & kTop;
    marks |= ((top >> 7) * 0x0102040810204080ULL >> 56) << i;
  }
  marks |= std::uint64_t{flags[48] != 0} << 48;
  marks |= std::uint64_t{flags[49] != 0} << 49;
  return marks & ~std::uint64_t{1};
}

// Text::Head of the NumberText of n: its length and two characters.
constexpr auto kDrawnHead = [] {
  std::array<std::uint32_t, 50> t{};
  for (std::size_t n = 1; n <= 49; ++n) t[n] = 2u | (kDrawnPiece[n] & 0xFFFF) << 8;
  return t;
}();

// Number n of a drawing in slot 1..6 of DrawnNumbers.
inline void PutDrawn(std::size_t slot, unsigned n) {
  const std::uint32_t head = kDrawnHead[n];
  std::memcpy(reinterpret_cast<unsigned char*>(&Game.DrawnNumbers[slot]), &head, sizeof head);
  SawDrawn(slot - 1, head, n);
}

// The drawing's texts from the mask of its numbers, in ascending order.
// six: marks holds exactly six numbers, as a drawing's mask does.
void BuildDrawnTextFrom(std::uint64_t marks, bool six) {
  // Written straight into the text, never read back: room for all 49 numbers
  // (196 characters, within a text's 255), though a drawing has six; marks
  // set by hand may hold more.
  char* out = Game.DrawnText.data();
  // Six numbers, as every drawing has: a loop of known length, unrolled.
  if (!six) {
    std::uint64_t past_five = marks;
    for (int i = 0; i < 5; ++i) past_five &= past_five - 1;
    six = past_five != 0 && (past_five & (past_five - 1)) == 0;
  }
  if (six) {
    std::uint64_t rest = marks;
    std::uint32_t pieces[6];
#pragma GCC unroll 6
    for (std::size_t slot = 1; slot <= 6; ++slot) {
      const auto n = static_cast<unsigned>(std::countr_zero(rest));
      rest &= rest - 1;
      pieces[slot - 1] = kDrawnPiece[n];
      PutDrawn(slot, n);
    }
    // Whole words, each from registers: a reader copying words gets them
    // straight from the stores.
    const std::uint64_t w0 = pieces[0] | std::uint64_t{pieces[1]} << 32;
    const std::uint64_t w1 = pieces[2] | std::uint64_t{pieces[3]} << 32;
    const std::uint64_t w2 = pieces[4] | std::uint64_t{pieces[5]} << 32;
    std::memcpy(out, &w0, 8);
    std::memcpy(out + 8, &w1, 8);
    std::memcpy(out + 16, &w2, 8);
    Game.DrawnText.Resize(22);
    g_drawn.all_numbers = true;
    return;
  }
  std::size_t len = 0;
  std::size_t slot = 1;
  while (marks != 0) {
    const auto n = static_cast<unsigned>(std::countr_zero(marks));
    marks &= marks - 1;
    std::memcpy(out + len, &kDrawnPiece[n], 4);
    len += 4;
    if (slot <= 6) PutDrawn(slot, n);
    ++slot;
  }
  SawAllDrawn();
  // Without the blanks after the last number.
  Game.DrawnText.Resize(len < 2 ? 0 : len - 2);
}

}  // namespace

void DrawOneNumber() {
  auto below = [](std::uint32_t n) { return g_random->Below(n); };
  DrawOneNumberWith(below, MarkMask(Game.DrawnFlags));
}

void DrawSixNumbers() { DrawSixFromSource(); }

void BuildDrawnText() { BuildDrawnTextFrom(MarkMask(Game.DrawnFlags), false); }

void DrawWeek() {
  // DrawSixNumbers, then BuildDrawnText from the drawing's mask: the flags
  // just written need not be read back.
  BuildDrawnTextFrom(DrawSixFromSource(), true);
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

// Text by text, as the rule reads: for a drawing with a text that is no
// NumberText, which only a hand-made state can hold.
[[gnu::noinline]] void ScoreWeekByText() {
  for (int s = 1; s <= 5; ++s) {
    const PickSet& p = Game.PickSets[s];
    unsigned m = 0;
    for (int k = 1; k <= 6; ++k)
      for (int j = 1; j <= 6; ++j) m += Game.DrawnNumbers[k] == p.Numbers[j] ? 1u : 0u;
    Tally(m);
  }
}
}  // namespace

namespace {
// Someone wrote DrawnNumbers since they were last seen: read them again.
[[gnu::noinline]] void SeeDrawnAgain() {
  for (std::size_t k = 0; k < 6; ++k) {
    const std::uint32_t head = Game.DrawnNumbers[k + 1].Head();
    SawDrawn(k, head, NumberOfHead(head));
  }
  SawAllDrawn();
}

// Byte s - 1 of m: the matches of set s.
[[gnu::noinline]] void TallySets(std::uint64_t m) {
  for (int s = 0; s < 5; ++s) Tally(static_cast<unsigned>((m >> (8 * s)) & 0xFF));
}
}  // namespace

void ScoreWeek() {
  std::uint32_t drawn_changed = 0;
#pragma GCC unroll 6
  for (std::size_t k = 0; k < 6; ++k)
    drawn_changed |= Game.DrawnNumbers[k + 1].Head() ^ g_drawn.heads[k];
  if ((drawn_changed & kHeadBytes) != 0) SeeDrawnAgain();
  // A drawn text that is no NumberText could still equal an entry. (A flag,
  // not the six bytes read as one: those were just stored one by one.)
  if (!g_drawn.all_numbers) {
    ScoreWeekByText();
    return;
  }
  // Byte s - 1: the matches of set s (up to 36, should texts repeat).
  std::uint64_t m = 0;
#pragma GCC unroll 6
  for (std::uint8_t n : g_drawn.numbers) m += Game.PickCounts[n];
  // Most weeks no set matches three: a byte of 3 or more gets its top bit.
  if (((m + 0x7D7D7D7D7DULL) & 0x8080808080ULL) != 0) TallySets(m);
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
