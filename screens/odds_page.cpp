/*
 * Draws one full page that puts the tallies and money in Game beside their expected values, then
 * waits for a key. ShowOddsPage fetches the expected sums once and hands them to both the match
 * rows and the money block, so the two cover the same weeks; the jackpot block works from the sets
 * held now. Sums stay counts of drawings, not yet divided by kDrawings, until a figure is turned
 * into text, which leaves the rounding to that last step.
 */
#include "screens/odds_page.h"

#include <string_view>

#include "screenlib/dialogs.h"
#include "screenlib/writers.h"
#include "game/game_state.h"
#include "toolkit/screen.h"

namespace kelbo {

namespace {

constexpr std::uint8_t kFrameFg = 15, kHeadFg = 14, kLabelFg = 9, kValueFg = 15, kNoteFg = 7,
                       kBg = 0;

// Where the columns of figures end, and where the odds begin.
constexpr std::uint8_t kTallyEnd = 35, kExpectedEnd = 58, kOddsCol = 62;
// Headings start two columns left of kLabelCol. The money block's second half has labels from
// column 41 and figures ending in 76, inside the panel's edge at 80.
constexpr std::uint8_t kLabelCol = 5, kMoneyRightCol = 41, kMoneyRightEnd = 76, kWaitCol = 21;

// end_col is the last cell filled: five characters ending at 35 start at 31. The start is an int
// because a long text can push it below zero; it is held at 2, clear of the frame, and such a text
// runs past end_col.
void WriteRightAligned(std::uint8_t end_col, std::uint8_t row, std::uint8_t fg,
                       std::string_view text) {
  const auto len = static_cast<int>(text.size());
  const int col = end_col - len + 1;
  WriteText(static_cast<std::uint8_t>(col < 2 ? 2 : col), row, fg, kBg, text);
}

// den must be above 0; both callers see to that.
Text DollarRatio(WideSum num, WideSum den) {
  Text t = "$";
  t += RatioText(num, den);
  return t;
}

void ShowMatchRows(const ExpectedWays& expected) {
  WriteText(kLabelCol - 2, 3, kHeadFg, kBg, "Matches");
  WriteRightAligned(kTallyEnd, 3, kHeadFg, "Tally");
  WriteRightAligned(kExpectedEnd, 3, kHeadFg, "Expected");
  WriteText(kOddsCol, 3, kHeadFg, kBg, "Odds, one set");
  struct Row {
    unsigned m;
    std::string_view label;
    std::int64_t tally;
  };
  const Row rows[] = {{3, "Three", Game.ThreeMatches},
                      {4, "Four", Game.FourMatches},
                      {5, "Five", Game.FiveMatches},
                      {6, "Six", Game.SixMatches}};
  std::uint8_t row = 5;
  for (const Row& r : rows) {
    WriteText(kLabelCol, row, kLabelFg, kBg, r.label);
    WriteRightAligned(kTallyEnd, row, kValueFg, GroupThousands(r.tally));
    WriteRightAligned(kExpectedEnd, row, kValueFg, ExpectedTallyText(expected[r.m]));
    Text odds = "1 in ";
    // This column ignores the player's own sets. Six numbers match three in 246,820 drawings, and
    // 13,983,816 / 246,820 = 56.66 gives "1 in 57".
    odds += GroupedText(RoundedDiv(kDrawings, SixNumberWays(r.m)));
    WriteText(kOddsCol, row, kValueFg, kBg, odds);
    ++row;
  }
}

void ShowMoney(const ExpectedWays& expected) {
  WriteText(kLabelCol - 2, 10, kHeadFg, kBg, "Money");
  WriteText(kLabelCol, 11, kLabelFg, kBg, "Spent");
  WriteRightAligned(kTallyEnd, 11, kValueFg, DollarText(Game.BucksSpent));
  WriteText(kLabelCol, 12, kLabelFg, kBg, "Won");
  WriteRightAligned(kTallyEnd, 12, kValueFg, DollarText(Game.BucksWon));
  WriteText(kLabelCol, 13, kLabelFg, kBg, "Net");
  // Unsigned, so that no pair of 64-bit figures overflows; shown as signed.
  const std::uint64_t net = static_cast<std::uint64_t>(Game.BucksWon) -
                            static_cast<std::uint64_t>(Game.BucksSpent);
  // With 5 won and 10 spent the difference wraps to 2^64 - 5, and the cast brings it back to -5.
  WriteRightAligned(kTallyEnd, 13, kValueFg, DollarText(static_cast<std::int64_t>(net)));

  WriteText(kMoneyRightCol, 11, kLabelFg, kBg, "Back per dollar");
  WriteText(kMoneyRightCol, 12, kLabelFg, kBg, "Expected per dollar");
  WriteRightAligned(kMoneyRightEnd, 11, kValueFg,
                    Game.BucksSpent > 0
                        ? DollarRatio(static_cast<std::uint64_t>(Game.BucksWon),
                                      static_cast<std::uint64_t>(Game.BucksSpent))
                        : Text("-"));
  // The prizes of Est. Bucks Won over a dollar a set-week; with no week yet,
  // the sets held now.
  const MatchWays weekly = WeeklyWays();
  // Sums and set_weeks must switch on the same test, so that both cover the weeks played or both
  // cover a single week.
  const bool played = Game.GamesPlayed > 0;
  const WideSum w3 = played ? expected[3] : weekly[3], w4 = played ? expected[4] : weekly[4],
                w5 = played ? expected[5] : weekly[5];
  const WideSum set_weeks =
      played ? WideSum{static_cast<std::uint64_t>(Game.GamesPlayed)} * kSetsPerWeek : kSetsPerWeek;
  // The sums count drawings, so the divisor carries kDrawings too. Five sets of six numbers give
  // 3,523,850 / 13,983,816, about 0.25; six matches are left out.
  WriteRightAligned(kMoneyRightEnd, 12, kValueFg,
                    DollarRatio(Winnings(w3, w4, w5), set_weeks * kTicketPrice * kDrawings));
}

void ShowJackpotWait() {
  WriteText(kLabelCol - 2, 15, kHeadFg, kBg, "Jackpot");
  WriteText(kLabelCol, 16, kLabelFg, kBg, "Expected wait");
  // Zero has to be caught first, since both figures below divide by it.
  const std::uint64_t drawings = JackpotDrawings(Game.PickSets);
  if (drawings == 0) {
    WriteText(kWaitCol, 16, kValueFg, kBg, "none can come: no set holds six different numbers");
  } else {
    Text wait = GroupedText(ExpectedJackpotWeeks(drawings));
    wait += " weeks, about ";
    // Taken from the drawings, not from the rounded weeks: 5 drawings give 2,796,763 weeks, and
    // 13,983,816 / 260 = 53,783.9 gives 53,784 years.
    wait += GroupedText(RoundedDiv(kDrawings, WideSum{drawings} * 52));
    wait += " years, with these sets";
    WriteText(kWaitCol, 16, kValueFg, kBg, wait);
  }
  WriteText(kLabelCol, 17, kLabelFg, kBg, "Played so far");
  Text played = GroupThousands(Game.GamesPlayed);
  played += Game.GamesPlayed == 1 ? " week" : " weeks";
  WriteText(kWaitCol, 17, kValueFg, kBg, played);
  // The prize that would make the ticket a fair bet.
  WriteText(kLabelCol, 18, kLabelFg, kBg, "Break-even");
  Text even = DollarText(static_cast<std::int64_t>(BreakEvenJackpot()));
  even += " jackpot for a dollar ticket of six numbers";
  WriteText(kWaitCol, 18, kValueFg, kBg, even);
}

}  // namespace

Text ExpectedTallyText(WideSum ways) {
  // The limit is tested after rounding to tenths, so 99.96 becomes 1000 tenths and shows as 100,
  // not 100.0.
  const WideSum tenths = RoundedDiv(ways * 10, kDrawings);
  if (tenths >= 1000) return GroupedText(RoundedDiv(ways, kDrawings));
  return TenthsText(tenths);
}

void ShowOddsPage() {
  ClearScreen();
  // The panel comes before the title, which is written over its top row.
  DrawPanel(1, 1, 80, 24, kFrameFg, kBg, 2, ' ', kNoteFg, kBg);
  WriteCentered(1, 7, kBg, " The Odds Beside The Tallies ");
  const ExpectedWays expected = ExpectedSince();
  ShowMatchRows(expected);
  ShowMoney(expected);
  ShowJackpotWait();
  WriteText(kLabelCol - 2, 19, kNoteFg, kBg,
            "Since the last reset, five sets a week. Expected: the exact odds of the sets");
  WriteText(kLabelCol - 2, 20, kNoteFg, kBg,
            "held each week; odds: one set of six numbers in one week.");
  WriteCentered(22, kHeadFg, kBg, "Press any key to return");
  WaitKey();
}

}  // namespace kelbo
