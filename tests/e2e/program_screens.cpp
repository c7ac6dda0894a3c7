// Readers and waits for the program's own screens.
#include "tests/e2e/program_screens.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelbo::e2e {

// Drives the program to known states by sending a key and waiting for what it draws, and turns the
// screen into values a test can compare. PassBanner comes first in a session, since the later
// waits look for the main screen. WaitPausedAt then pins the week through GamesShown, and
// ReachSpeed counts its presses from that pause. Nothing is kept between calls.
Options Kelbo(std::vector<std::string> args, std::uint64_t seed) {
  Options o;
  o.args = std::move(args);
  o.env.emplace_back("KELBO_SEED", std::to_string(seed));
  return o;
}

bool OnMainScreen(const PtySession& s) { return s.TextAt(at::kTitleCol, at::kTitleRow, kTitle); }

std::string GamesShown(const PtySession& s) {
  // Six columns, or more for a long figure: the whole inside of the box.
  std::string g = s.Glyphs(63, at::kGamesRow, 14);
  std::size_t b = g.find_first_not_of(' '), e = g.find_last_not_of(' ');
  // An all-blank box gives an empty string, on which std::stoi would throw.
  return b == std::string::npos ? std::string() : g.substr(b, e - b + 1);
}

bool WaitPausedAt(PtySession& s, int games, Ms timeout) {
  std::string want = std::to_string(games);
  return s.WaitSettled(
      [&] {
        return OnMainScreen(s) && s.TextAt(at::kSpeedCol, at::kSpeedRow, " Paused ") &&
               GamesShown(s) == want;
      },
      timeout);
}

bool PassBanner(PtySession& s, Ms timeout) {
  if (!s.WaitForText(" KELBO ", timeout)) return false;
  s.Send(" ");
  return s.WaitSettled([&] { return OnMainScreen(s); }, timeout);
}

void StartPaused(PtySession& s) {
  ASSERT_TRUE(PassBanner(s)) << s.ScreenText();
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  s.WaitQuiet(200ms, 2s);
}

void ReachSpeed(PtySession& s, int presses) {
  const char* labels[] = {" Slowest ", "   Slow  ", "   Fast  ", " Fastest "};
  for (int i = 0; i < presses && i < 4; ++i) {
    s.Send(keys::kF1);
    // A failed ASSERT leaves only this function; the caller runs on unless it checks for a fatal
    // failure.
    ASSERT_TRUE(s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, labels[i], 10s)) << labels[i];
  }
}

bool TimeOfDayCell(int col, int row) {
  return row == 23 && ((col >= 16 && col <= 20) || (col >= 72 && col <= 76));
}

std::vector<std::pair<std::string, std::uint8_t>> CellsButTheClock(const PtySession& s) {
  // Row by row, so two results compare by index; 80 by 25 gives 2000 cells less the clock's 10.
  std::vector<std::pair<std::string, std::uint8_t>> cells;
  for (int row = 1; row <= s.rows(); ++row)
    for (int col = 1; col <= s.cols(); ++col)
      if (!TimeOfDayCell(col, row)) {
        TermCell cell = s.Cell(col, row);
        cells.emplace_back(cell.utf8, PcAttr(cell));
      }
  return cells;
}

namespace {
// Skips whatever is no digit: " 7" gives 7, blanks give 0.
int Number(std::string_view t) {
  int v = 0;
  for (char c : t)
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return v;
}
}  // namespace

std::vector<std::vector<int>> SetsShown(const PtySession& s) {
  struct Anchor {
    int col, row;
  };
  // The columns are offsets, hence the negatives: -2 puts the six numbers at columns 9, 12 and so
  // on to 24.
  static constexpr Anchor kSetBoxes[] = {{-2, 10}, {22, 10}, {46, 10}, {-6, 14}, {49, 14}};
  std::vector<std::vector<int>> sets;
  for (const Anchor& a : kSetBoxes) {
    std::vector<int> set;
    for (int i = 1; i <= 6; ++i) set.push_back(Number(s.Glyphs(a.col + 8 + 3 * i, a.row, 2)));
    sets.push_back(set);
  }
  return sets;
}

std::vector<int> DrawingShown(const PtySession& s) {
  std::vector<int> out;
  // Split at blanks, so an empty slot shortens the result instead of giving 0 as in SetsShown.
  std::istringstream in(s.Glyphs(at::kDrawingCol, at::kDrawingRow, 22));
  std::string word;
  while (in >> word) out.push_back(Number(word));
  return out;
}

std::vector<std::string> SummaryLines(const std::string& out) {
  std::vector<std::string> lines;
  const std::size_t at = out.find("KELBO played");
  if (at == std::string::npos) return lines;
  std::istringstream in(out.substr(at));
  for (std::string line; std::getline(in, line);) {
    // A terminal ends lines with "\r\n", and getline removes only the "\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string LineStarting(const std::vector<std::string>& lines, std::string_view start) {
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) return l;
  return {};
}

}  // namespace kelbo::e2e
