// The screens through a real terminal: the entry form, reselection and mode
// switches, the graph, the run to the jackpot, and the main screen against
// the model's golden picture.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

using Sets = std::vector<std::vector<int>>;

const std::vector<int> kEmpty(6, 0);

void ExpectSixAscending(const std::vector<int>& numbers, const std::string& what) {
  ASSERT_EQ(numbers.size(), 6u) << what;
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(numbers[i] >= 1 && numbers[i] <= 49) << what << ": " << numbers[i];
    if (i) {
      EXPECT_LT(numbers[i - 1], numbers[i]) << what;
    }
  }
}

void ExpectRandomSets(const Sets& sets) {
  ASSERT_EQ(sets.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) ExpectSixAscending(sets[i], "set " + std::to_string(i + 1));
}

bool WaitForm(PtySession& s) {
  return s.WaitSettled([&] { return s.TextAt(4, 25, kFormStatus); }, 5s);
}

// Sets that cannot win: the warning at the end of the form, gone at a key.
bool PassNoJackpotWarning(PtySession& s, Ms timeout = 5s) {
  if (!s.WaitSettled([&] { return s.HasText("No Jackpot Possible"); }, timeout)) return false;
  if (!s.HasText("No set holds six different numbers") || !s.HasText("Press A Key")) return false;
  s.Send(" ");
  return s.WaitFor([&] { return !s.HasText("No Jackpot Possible"); }, 5s);
}

TEST(EntryForm, TwoSetsTypedThenStepped) {
  PtySession s(Kelbo({"i", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitForm(s)) << s.RowText(25);
  // Set 1, field 1: two fill dots and the cursor on the first.
  EXPECT_TRUE(s.TextAt(9, 10, "\u00b7\u00b7")) << s.RowText(10);
  EXPECT_EQ(PcAttr(s.Cell(9, 10)), 0x70);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorCol(), 9);
  EXPECT_EQ(s.CursorRow(), 10);

  s.Send("30");
  s.Send(keys::kEnter);
  ASSERT_TRUE(s.WaitFor([&] { return s.CursorCol() == 12; }, 5s));
  s.Send("5");
  s.Send(keys::kEnter);
  // Enter on the empty third field: the range warning over the form.
  s.Send(keys::kEnter);
  ASSERT_TRUE(s.WaitSettled([&] { return s.HasText("Range Error"); }, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(24, 13, "Enter Numbers Between 1 and 49 only!")) << s.RowText(13);
  EXPECT_TRUE(s.TextAt(37, 16, "Press A Key")) << s.RowText(16);
  s.Send(" ");
  ASSERT_TRUE(s.WaitFor([&] { return !s.HasText("Range Error"); }, 5s));
  EXPECT_TRUE(s.TextAt(4, 25, kFormStatus)) << "the form is back whole";
  s.Send(keys::kTab);
  // Set 2, then F10 ends the form.
  ASSERT_TRUE(s.WaitFor([&] { return s.CursorCol() == 33 && s.CursorRow() == 10; }, 5s));
  s.Send("7");
  s.Send(keys::kEnter);
  s.Send("49");
  s.Send(keys::kF10);
  ASSERT_TRUE(PassNoJackpotWarning(s)) << s.ScreenText();

  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(4, 25, kEntryStatus)) << s.RowText(25);
  // Sorted, and shown in their slots.
  EXPECT_TRUE(s.TextAt(9, 10, " 5 30")) << s.RowText(10);
  Sets want = {{5, 30, 0, 0, 0, 0}, {7, 49, 0, 0, 0, 0}, kEmpty, kEmpty, kEmpty};
  EXPECT_EQ(SetsShown(s), want);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_TRUE(s.HasText("Start Time "));

  for (int games = 2; games <= 4; ++games) {
    s.Send(keys::kEnter);
    ASSERT_TRUE(WaitPausedAt(s, games, 5s)) << s.ScreenText();
  }
  EXPECT_EQ(SetsShown(s), want);
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
  EXPECT_EQ(s.RestoreProblems(), "");
}

// Set 1 comes back holding what it holds; six numbers in a set, no warning.
TEST(EntryForm, RevisitedSetShowsItsNumbersAndSixNumbersNeedNoWarning) {
  PtySession s(Kelbo({"i", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitForm(s)) << s.RowText(25);
  for (const char* n : {"5", "5"}) {
    s.Send(n);
    s.Send(keys::kEnter);
  }
  s.Send("12");
  s.Send(keys::kTab);
  for (const char* n : {"1", "2", "3", "4"}) {
    s.Send(n);
    s.Send(keys::kTab);
  }
  // Back on set 1's first field, the set shown as it is: {5, 12}.
  const std::string dots = "\u00b7\u00b7";
  ASSERT_TRUE(s.WaitSettled(
      [&] {
        return s.CursorRow() == 10 && s.CursorCol() <= 10 &&
               s.TextAt(9, 10, " 5 12 " + dots + " " + dots + " " + dots + " " + dots);
      },
      5s))
      << s.ScreenText();
  EXPECT_EQ(PcAttr(s.Cell(12, 10)), 0x70);
  // Set 1 becomes six numbers: the run starts without a warning.
  s.Send(keys::kDown);
  s.Send(keys::kDown);
  for (const char* n : {"40", "41", "42", "43"}) {
    s.Send(n);
    s.Send(keys::kDown);
  }
  s.Send(keys::kF10);
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  EXPECT_FALSE(s.HasText("No Jackpot Possible"));
  EXPECT_EQ(SetsShown(s), Sets({{5, 12, 40, 41, 42, 43}, {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0},
                                {3, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}}));
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

TEST(EntryForm, EscEndsTheProgramFromTheForm) {
  PtySession s(Kelbo({"i", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitForm(s));
  s.Send("12");
  s.Send(keys::kEsc);
  ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
}

// F3 reselects and F5 switches, from random mode to typed picks and back.
TEST(ReselectAndSwitch, BothModes) {
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
  Sets first = SetsShown(s);
  ExpectRandomSets(first);
  const std::string start_line = s.Glyphs(5, 23, 16);
  ASSERT_EQ(start_line.substr(0, 11), "Start Time ") << s.RowText(23);

  // Random mode, F3: new random sets, the tallies go on.
  s.Send(keys::kF3);
  ASSERT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
  Sets second = SetsShown(s);
  ExpectRandomSets(second);
  EXPECT_NE(second, first);
  EXPECT_TRUE(s.TextAt(at::kSpentCol, at::kValueRow, "          $10")) << s.RowText(5);

  // F5: typed picks, tallies reset.
  s.Send(keys::kF5);
  ASSERT_TRUE(WaitForm(s)) << s.ScreenText();
  EXPECT_EQ(SetsShown(s), Sets(5, kEmpty));
  s.Send("12");
  s.Send(keys::kF10);
  ASSERT_TRUE(PassNoJackpotWarning(s)) << s.ScreenText();
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(4, 25, kEntryStatus)) << s.RowText(25);
  EXPECT_EQ(SetsShown(s), Sets({{12, 0, 0, 0, 0, 0}, kEmpty, kEmpty, kEmpty, kEmpty}));
  // The screen drawn again shows the run's start time as before.
  EXPECT_EQ(s.Glyphs(5, 23, 16), start_line) << s.RowText(23);

  // Typed mode, F3: the form again; the tallies go on.
  s.Send(keys::kF3);
  ASSERT_TRUE(WaitForm(s)) << s.ScreenText();
  s.Send("44");
  s.Send(keys::kF10);
  ASSERT_TRUE(PassNoJackpotWarning(s)) << s.ScreenText();
  ASSERT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
  EXPECT_EQ(SetsShown(s), Sets({{44, 0, 0, 0, 0, 0}, kEmpty, kEmpty, kEmpty, kEmpty}));
  EXPECT_TRUE(s.TextAt(4, 25, kEntryStatus));

  // F5: random again, tallies reset.
  s.Send(keys::kF5);
  ASSERT_TRUE(s.WaitForTextAt(3, 25, kRandomStatus, 5s)) << s.RowText(25);
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  ExpectRandomSets(SetsShown(s));
  EXPECT_EQ(s.Glyphs(5, 23, 16), start_line) << s.RowText(23);
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

TEST(Graph, BarsCountTheDrawingsAndTheScreenComesBack) {
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(PassBanner(s));
  std::map<int, int> counts;
  for (int games = 1; games <= 3; ++games) {
    if (games > 1) s.Send(keys::kEnter);
    ASSERT_TRUE(WaitPausedAt(s, games, 5s));
    for (int n : DrawingShown(s)) ++counts[n];
  }
  std::string sets_before;
  for (int row : {9, 10, 11, 13, 15, 25}) sets_before += s.RowText(row) + "\n";

  s.Send(keys::kF7);
  const std::string tens = "1234567891111111111222222222233333333334444444444";
  const std::string units = "         0123456789012345678901234567890123456789";
  ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(16, 23, tens); }, 5s)) << s.ScreenText();
  ASSERT_TRUE(s.TextAt(16, 24, units)) << s.RowText(24);
  for (int n = 1; n <= 49; ++n) {
    SCOPED_TRACE(n);
    int col = n + 15;
    EXPECT_EQ(PcAttr(s.Cell(col, 23)), 0x1E);
    if (n >= 10) {
      EXPECT_EQ(PcAttr(s.Cell(col, 24)), 0x1E);
    }
    // A bar as tall as the count (all counts are small: scale 1), standing on row 22.
    int height = 0;
    for (int row = 22; row >= 1 && s.Cell(col, row).utf8 == "\u2592"; --row) ++height;
    EXPECT_EQ(height, counts[n]);
    for (int row = 1; row < 23 - height; ++row) EXPECT_EQ(s.Cell(col, row).utf8, " ") << row;
  }
  // Odd and even numbers in the two bar colours, yellow and green on blue.
  std::uint8_t odd = 0, even = 0;
  for (int n = 1; n <= 49; ++n) {
    if (counts[n] == 0) continue;
    std::uint8_t a = PcAttr(s.Cell(n + 15, 22));
    EXPECT_TRUE(a == 0x1E || a == 0x12) << n;
    std::uint8_t& same = n % 2 ? odd : even;
    if (same == 0) same = a;
    EXPECT_EQ(a, same) << n;
  }
  if (odd && even) {
    EXPECT_NE(odd, even);
  }
  EXPECT_FALSE(s.HasText(kTitle));

  s.Send(" ");
  ASSERT_TRUE(WaitPausedAt(s, 4, 5s)) << s.ScreenText();
  std::string sets_after;
  for (int row : {9, 10, 11, 13, 15, 25}) sets_after += s.RowText(row) + "\n";
  EXPECT_EQ(sets_after, sets_before);
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

// Reading the golden picture: 25 rows of glyphs, a blank line, 25 rows of
// attribute bytes in hex.
struct Golden {
  std::vector<std::vector<std::string>> glyphs;  // [row][col], from 0
  std::vector<std::vector<std::uint8_t>> attrs;
};

Golden ReadGolden(const std::string& path) {
  Golden g;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (int r = 0; r < 25 && std::getline(in, line); ++r) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < line.size();) {
      std::size_t n = 1;
      while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
      row.push_back(line.substr(i, n));
      i += n;
    }
    g.glyphs.push_back(row);
  }
  std::getline(in, line);
  for (int r = 0; r < 25 && std::getline(in, line); ++r) {
    std::vector<std::uint8_t> row;
    for (std::size_t i = 0; i + 1 < line.size(); i += 2)
      row.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    g.attrs.push_back(row);
  }
  return g;
}

// The figures of a run that the model's picture cannot know: the sets, the
// drawing, the winnings, the match counts and the times of day.
bool RunDependent(int col, int row) {
  struct Span {
    int row, from, to;
  };
  static constexpr Span kSpans[] = {
      {5, 58, 68},  {10, 9, 25}, {10, 33, 49}, {10, 57, 73}, {14, 5, 21}, {14, 30, 51},
      {14, 60, 76}, {20, 33, 53}, {23, 16, 20}, {23, 72, 76},
  };
  for (const Span& s : kSpans)
    if (row == s.row && col >= s.from && col <= s.to) return true;
  return false;
}

TEST(GoldenScreen, MainScreenAfterStartUpMatchesTheModel) {
  Golden g = ReadGolden(std::string(KELBO_SOURCE_DIR) +
                        "/tests/screens/golden/main_screen_first_week.txt");
  ASSERT_EQ(g.glyphs.size(), 25u);
  ASSERT_EQ(g.attrs.size(), 25u);
  PtySession s(Kelbo({"r", "n"}));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
  s.WaitQuiet(200ms, 2s);

  std::ostringstream diff;
  int differences = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const std::string& want = g.glyphs[row - 1].at(col - 1);
      TermCell got = s.Cell(col, row);
      bool glyph_ok = want == got.utf8;
      if (RunDependent(col, row))
        glyph_ok = got.utf8.size() == 1 && std::string_view(" 0123456789$,:").find(got.utf8[0]) !=
                                               std::string_view::npos;
      bool attr_ok = PcAttr(got) == g.attrs[row - 1].at(col - 1);
      // The first week waits for its key before the time-now line is written.
      if (row == 23 && col >= 63 && col <= 76 && got.utf8 == "\u2592" && PcAttr(got) == 0x0F)
        glyph_ok = attr_ok = true;
      if ((!glyph_ok || !attr_ok) && ++differences <= 20)
        diff << "(" << col << ", " << row << "): want '" << want << "' "
             << std::hex << int(g.attrs[row - 1][col - 1]) << ", got '" << got.utf8 << "' "
             << int(PcAttr(got)) << std::dec << "\n";
    }
  }
  EXPECT_EQ(differences, 0) << diff.str() << s.ScreenText();
  ExpectRandomSets(SetsShown(s));
  ExpectSixAscending(DrawingShown(s), "drawing");
}

// A seed whose run reaches the jackpot early: after some 640,000 weeks.
constexpr std::uint64_t kJackpotSeed = 1;

long FigureShown(const std::string& text) {
  long v = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  return v;
}

TEST(Jackpot, FastestRunEndsWithTheJackpot) {
  PtySession s(Kelbo({"r", "n"}, kJackpotSeed));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s));
  for (const char* label : {" Slowest ", "   Slow  ", "   Fast  ", " Fastest "}) {
    s.Send(keys::kF1);
    ASSERT_TRUE(s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, label, 10s))
        << label << " in " << s.RowText(19);
  }
  // The tune that follows is quiet on the screen: the frame settles.
  ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(58, 4, "  *  Jack Pot  *  "); }, 60s))
      << s.ScreenText();
  EXPECT_TRUE(s.TextAt(58, 5, "  * GAME OVER! *  ")) << s.RowText(5);
  for (int col = 58; col < 76; ++col) {
    EXPECT_EQ(PcAttr(s.Cell(col, 4)), 0x1E) << col;
    EXPECT_EQ(PcAttr(s.Cell(col, 5)), 0x1E) << col;
  }
  // A key pressed during the tune is dropped, not taken as the key that ends.
  s.Send(" ");
  // The final screen agrees with itself: the jackpot week counts everywhere.
  const long weeks = FigureShown(s.Glyphs(5, 5, 5)), years = FigureShown(s.Glyphs(10, 5, 15));
  const long games = FigureShown(s.Glyphs(63, 19, 14)), spent = FigureShown(s.Glyphs(31, 5, 21));
  EXPECT_GT(games, 0);
  EXPECT_EQ(games, years * 52 + weeks) << s.RowText(5) << s.RowText(19);
  EXPECT_EQ(games * 5, spent) << s.RowText(5) << s.RowText(19);
  // The tune twice, then the end time; the program waits for a fresh key.
  ASSERT_TRUE(s.WaitForTextAt(57, 23, "End Time ", 20s)) << s.RowText(23);
  // Nothing of the time now is left beside the end time, and row 25 says
  // what the program waits for, its capitals in red on light grey.
  ASSERT_TRUE(s.WaitSettled([&] { return s.TextAt(35, 25, "Press A Key"); }, 5s)) << s.RowText(25);
  // The row's shade, as between the two time lines.
  for (int col = 71; col <= 76; ++col) {
    EXPECT_EQ(s.Glyphs(col, 23, 1), s.Glyphs(40, 23, 1)) << col << ": " << s.RowText(23);
    EXPECT_EQ(PcAttr(s.Cell(col, 23)), PcAttr(s.Cell(40, 23))) << col;
  }
  EXPECT_EQ(s.Glyphs(1, 25, 80), std::string(34, ' ') + "Press A Key" + std::string(35, ' '));
  for (int col = 1; col <= 80; ++col) {
    const bool capital = col == 35 || col == 41 || col == 43;
    EXPECT_EQ(PcAttr(s.Cell(col, 25)), capital ? 0x74 : 0x70) << col;
  }
  EXPECT_TRUE(s.WaitExit(1500ms).timed_out);
  EXPECT_TRUE(s.TextAt(58, 4, "  *  Jack Pot  *  ")) << s.ScreenText();
  s.Send(" ");
  ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Sets of five numbers win small but never the jackpot: a long run at the
// fastest speed, then a reset. The figures agree, keep a blank between them,
// never touch a frame, and after the reset no digit of the old ones is left.
TEST(Figures, LongRunThenResetLeavesNoOldDigit) {
  PtySession s(Kelbo({"i", "n"}, 2));
  ASSERT_TRUE(PassBanner(s));
  ASSERT_TRUE(WaitForm(s)) << s.RowText(25);
  // Field 1 of sets 2 to 5: one set typed at a time, not more than the
  // key queue holds.
  const int next_col[4] = {33, 57, 5, 60}, next_row[4] = {10, 10, 14, 14};
  for (int set = 0; set < 5; ++set) {
    for (int k = 1; k <= 5; ++k) {
      s.Send(std::to_string(set * 9 + k));
      s.Send(keys::kDown);
    }
    s.Send(set < 4 ? keys::kTab : keys::kF10);
    if (set < 4) {
      ASSERT_TRUE(s.WaitFor(
          [&] { return s.CursorCol() == next_col[set] && s.CursorRow() == next_row[set]; }, 5s))
          << s.ScreenText();
    }
  }
  ASSERT_TRUE(PassNoJackpotWarning(s)) << s.ScreenText();
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  for (const char* label : {" Slowest ", "   Slow  ", "   Fast  ", " Fastest "}) {
    s.Send(keys::kF1);
    ASSERT_TRUE(s.WaitForTextAt(at::kSpeedCol, at::kSpeedRow, label, 10s)) << s.RowText(19);
  }
  std::this_thread::sleep_for(4s);
  s.Send(keys::kF2);
  ASSERT_TRUE(s.WaitSettled(
      [&] { return s.TextAt(at::kSpeedCol, at::kSpeedRow, " Paused "); }, 10s))
      << s.ScreenText();
  const auto frames_intact = [&] {
    for (int row : {5, 19, 20})
      for (int col : {1, 80}) EXPECT_EQ(s.Glyphs(col, row, 1), "\u2551") << col << "," << row;
    for (int col : {3, 25, 29, 52, 56, 77}) EXPECT_EQ(s.Glyphs(col, 5, 1), "\u2551") << col;
    for (int col : {21, 57}) EXPECT_EQ(s.Glyphs(col, 20, 1), "\u2551") << col;
    for (int col : {62, 77}) EXPECT_EQ(s.Glyphs(col, 19, 1), "\u2502") << col;
    EXPECT_EQ(s.Glyphs(22, 20, 1), " ");
  };
  const long weeks = FigureShown(s.Glyphs(5, 5, 5)), years = FigureShown(s.Glyphs(10, 5, 15));
  const long games = FigureShown(s.Glyphs(63, 19, 14)), spent = FigureShown(s.Glyphs(31, 5, 21));
  EXPECT_GT(games, 100'000) << s.RowText(19);
  EXPECT_EQ(games, years * 52 + weeks) << s.RowText(5) << s.RowText(19);
  EXPECT_EQ(games * 5, spent) << s.RowText(5);
  const std::vector<std::string> matches = Words(s.Glyphs(22, 20, 35));
  ASSERT_EQ(matches.size(), 4u) << s.RowText(20);
  EXPECT_GT(FigureShown(matches[0]), 999) << s.RowText(20);
  EXPECT_EQ(matches[3], "0");
  frames_intact();

  // F9, and the week after it: every figure short again, alone in its line.
  s.Send(keys::kF9);
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  EXPECT_EQ(s.Glyphs(4, 5, 21), "     1          0    ") << s.RowText(5);
  EXPECT_EQ(s.Glyphs(30, 5, 22), std::string(12, ' ') + "$5" + std::string(8, ' ')) << s.RowText(5);
  EXPECT_EQ(s.Glyphs(63, 19, 14), "         1    ") << s.RowText(19);
  const std::vector<std::string> reset = Words(s.Glyphs(22, 20, 35));
  ASSERT_EQ(reset.size(), 4u) << s.RowText(20);
  // One week of five sets: each tally 0 to 5.
  for (const std::string& w : reset) EXPECT_TRUE(w.size() == 1 && w[0] >= '0' && w[0] <= '5') << s.RowText(20);
  frames_intact();
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

}  // namespace
}  // namespace kelbo::e2e

namespace kelbo::e2e {
namespace {

// The stored replay of seed 1 (tests/sim/fixtures): its picks and first
// drawings, as the real program shows them.
TEST(SeedReplay, ProgramShowsTheStoredRun) {
  std::ifstream in(std::string(KELBO_SOURCE_DIR) + "/tests/sim/fixtures/seed-1.txt");
  ASSERT_TRUE(in);
  Sets want_sets;
  std::vector<std::vector<int>> want_drawings;
  const std::string alphabet = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "set") {
      int s = 0, n = 0;
      words >> s;
      want_sets.emplace_back();
      while (words >> n) want_sets.back().push_back(n);
    } else if (want_drawings.empty() && word.size() == 6) {
      do {
        want_drawings.emplace_back();
        for (char c : word) want_drawings.back().push_back(static_cast<int>(alphabet.find(c)) + 1);
      } while (want_drawings.size() < 3 && words >> word);
    }
  }
  ASSERT_EQ(want_sets.size(), 5u);
  ASSERT_EQ(want_drawings.size(), 3u);

  PtySession s(Kelbo({"r", "n"}, 1));
  ASSERT_TRUE(PassBanner(s));
  for (int games = 1; games <= 3; ++games) {
    if (games > 1) s.Send(keys::kEnter);
    ASSERT_TRUE(WaitPausedAt(s, games, 5s)) << s.ScreenText();
    EXPECT_EQ(DrawingShown(s), want_drawings[static_cast<std::size_t>(games - 1)]) << "week " << games;
  }
  EXPECT_EQ(SetsShown(s), want_sets);
  s.Send(keys::kEsc);
  EXPECT_TRUE(s.WaitExit(5s).ExitedWith(0));
}

}  // namespace
}  // namespace kelbo::e2e
