#include "screens/graph.h"

#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "game/game_state.h"
#include "toolkit/field.h"
#include "toolkit/screen.h"
#include "toolkit/core/text.h"

namespace kelbo {

namespace {

constexpr std::uint8_t kBarChar = 177;

// Labels stand on rows 23 and 24 and bars grow up from row 22.
constexpr int kLabelRow = 23;

int NumberColumn(int n) { return n + 15; }

}  // namespace

// The 0.5 goes onto the ratio M / 22 before the hundredths are taken, so the
// tallest bar stays below 22 rows.
WideSum GraphScaleHundredths(std::uint64_t m) {
  if (m <= 22) return 100;
  return 50 + WideSum{50} * m / 11;
}

std::uint64_t GraphBarHeight(std::uint64_t count, WideSum scale_hundredths) {
  if (scale_hundredths == 0) return 0;
  // At most 100 * count, so it fits 64 bits again after the division by a
  // scale of at least 1.00.
  return static_cast<std::uint64_t>(WideSum{100} * count / scale_hundredths);
}

void ShowFrequencyGraph() {
  ClearBox(1, 1, 80, 25, 15, 0);
  SetSpareRow(25);  // the labels reach row 24; row 25 stays empty
  std::uint64_t m = 0;
  for (int n = 1; n <= 49; ++n) {
    const std::uint64_t count = Game.DrawCounts[static_cast<std::size_t>(n)];
    if (count > m) m = count;
    const Text t = IntToText(n);
    const auto col = static_cast<std::uint8_t>(NumberColumn(n));
    WriteText(col, kLabelRow, 14, 1, t.view().substr(0, 1));
    if (t.size() > 1) WriteText(col, kLabelRow + 1, 14, 1, t.view().substr(1, 1));
  }
  const WideSum scale = GraphScaleHundredths(m);
  const Text bar = CharText(kBarChar);
  bool toggle = false;  // so that odd numbers are yellow
  for (int n = 1; n <= 49; ++n) {
    const std::uint64_t h = GraphBarHeight(Game.DrawCounts[static_cast<std::size_t>(n)], scale);
    toggle = !toggle;
    const std::uint8_t colour = toggle ? 14 : 2;
    const auto col = static_cast<std::uint8_t>(NumberColumn(n));
    // h never passes 22 under this scale; rows 1..22 are the bar's room.
    for (std::uint64_t i = h < 22 ? h : 22; i >= 1; --i)
      WriteText(col, static_cast<std::uint8_t>(kLabelRow - static_cast<int>(i)), colour, 1, bar);
  }
  WaitKey();
}

}  // namespace kelbo
