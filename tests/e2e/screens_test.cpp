// The screens through a real terminal: the entry form, reselection and mode
// switches, the graph, the run to the jackpot, and the main screen against
// the model's golden picture.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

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
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  EXPECT_TRUE(s.TextAt(4, 25, kEntryStatus)) << s.RowText(25);
  EXPECT_EQ(SetsShown(s), Sets({{12, 0, 0, 0, 0, 0}, kEmpty, kEmpty, kEmpty, kEmpty}));

  // Typed mode, F3: the form again; the tallies go on.
  s.Send(keys::kF3);
  ASSERT_TRUE(WaitForm(s)) << s.ScreenText();
  s.Send("44");
  s.Send(keys::kF10);
  ASSERT_TRUE(WaitPausedAt(s, 2, 5s)) << s.ScreenText();
  EXPECT_EQ(SetsShown(s), Sets({{44, 0, 0, 0, 0, 0}, kEmpty, kEmpty, kEmpty, kEmpty}));
  EXPECT_TRUE(s.TextAt(4, 25, kEntryStatus));

  // F5: random again, tallies reset.
  s.Send(keys::kF5);
  ASSERT_TRUE(s.WaitForTextAt(3, 25, kRandomStatus, 5s)) << s.RowText(25);
  ASSERT_TRUE(WaitPausedAt(s, 1, 5s)) << s.ScreenText();
  ExpectRandomSets(SetsShown(s));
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
  // The games box still shows the weeks before the jackpot week.
  long weeks = FigureShown(s.Glyphs(5, 5, 5)), years = FigureShown(s.Glyphs(10, 5, 11));
  EXPECT_EQ(FigureShown(GamesShown(s)) + 1, years * 52 + weeks) << s.RowText(5) << s.RowText(19);
  // The tune twice, then the end time; the program waits for a key.
  ASSERT_TRUE(s.WaitForTextAt(57, 23, "End Time ", 20s)) << s.RowText(23);
  EXPECT_TRUE(s.WaitExit(300ms).timed_out);
  s.Send(" ");
  ExitStatus st = s.WaitExit(5s);
  EXPECT_TRUE(st.ExitedWith(0)) << st.Describe();
  EXPECT_EQ(s.RestoreProblems(), "");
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
