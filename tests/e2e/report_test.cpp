// `kelbo report` as a user meets it: a batch played as four shards through
// GNU parallel and joined into the whole batch's report and picture; every
// kind of file that is not one whole batch refused with nothing written;
// the pictures rendered by an SVG renderer into an image that is not blank.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/files.h"
#include "tests/e2e/harness.h"

namespace kelbo::e2e {
namespace {

using Folder = TempFolder;

// Sets only the arguments: the program stays KELBO_BINARY, and since o.env is empty and BuildEnv
// drops inherited KELBO_ variables, the seed is whatever the arguments state.
Options Kelbo(std::vector<std::string> args) {
  Options o;
  o.args = std::move(args);
  return o;
}

// ---- A tiny PNG reader: enough to tell a blank image from a drawn one ----

std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  // The bytes go through unsigned char first because char may be signed: 0x89 would otherwise
  // widen to a negative number and set the upper bits. The bytes 00 00 01 2C give 300. The caller
  // makes sure that four bytes exist from `at` on.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// The colours an 8-bit RGB or RGBA PNG holds, counted up to two; 0 when it cannot be read.
int DistinctColours(const std::string& png) {
  // The fixed eight-byte signature opens every PNG; anything else, an empty string included,
  // counts as unreadable.
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return 0;
  // These stay 0 until an IHDR chunk is read, so a file without one falls out at the width check
  // below instead of being decoded.
  std::uint32_t width = 0, height = 0, channels = 0;
  // The image data is one zlib stream that may be split over several IDAT chunks at arbitrary
  // places, so the pieces are joined before anything is decompressed.
  std::string packed;
  // A chunk is a four-byte length, a four-byte type, the data and a four-byte checksum. The length
  // counts the data alone, hence the 12 added to it below. The checksum is stepped over, not
  // compared.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = BigEndian(png, at);
    const std::string type = png.substr(at + 4, 4);
    // The loop's condition covers only the length and type. A chunk whose data or checksum would
    // run past the end means a truncated file.
    if (at + 12 + length > png.size()) return 0;
    if (type == "IHDR") {
      width = BigEndian(png, at + 8);
      height = BigEndian(png, at + 12);
      // Within the IHDR data, which starts at at + 8, the width and height take eight bytes, then
      // come the bit depth and the colour type. Type 2 is RGB with three bytes a pixel, type 6
      // RGBA with four; palettes, greyscale and 16-bit samples are refused, as the pixel steps
      // below assume one byte a channel.
      const int depth = png[at + 16], colour = png[at + 17];
      if (depth != 8 || (colour != 2 && colour != 6)) return 0;
      channels = colour == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      packed += png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  const std::size_t stride = std::size_t{width} * channels;
  // Each row is stored with one filter byte before its pixels. An RGBA image of 50 x 20 has a
  // stride of 200 and so 201 * 20 = 4020 bytes here.
  std::vector<unsigned char> raw((stride + 1) * height);
  uLongf size = raw.size();
  // uncompress replaces size with the number of bytes it produced. A stream longer than raw fails
  // there, and a shorter one is caught by comparing the sizes afterwards, so the loops below read
  // only bytes that were decoded.
  if (width == 0 || uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      size != raw.size())
    return 0;
  // Undo each row's filter, then compare every pixel with the first.
  std::vector<unsigned char> prior(stride, 0), row(stride);
  // The image's first pixel, all channels of it; empty until the first row has been unfiltered.
  std::vector<unsigned char> first;
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* in = &raw[y * (stride + 1)];
    for (std::size_t x = 0; x < stride; ++x) {
      // The neighbours the PNG filters predict from: a is the same channel one pixel to the left,
      // b the one above, c the one above and to the left. Outside the image they count as 0. They
      // must be unfiltered values, so the row is worked from left to right and prior holds the
      // finished row above.
      const int a = x >= channels ? row[x - channels] : 0, b = prior[x], c = x >= channels ? prior[x - channels] : 0;
      int predicted = 0;
      // The filter is chosen per row by the byte in front of it, so neighbouring rows may differ.
      switch (in[0]) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        // The sum is taken as int and does not wrap at 255: 200 and 100 give 150.
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          // The Paeth predictor picks the neighbour nearest to a + b - c. With a = 10, b = 20 and
          // c = 5, p is 25, the distances are 15, 5 and 20, and b is taken. Ties go to a, then b,
          // then c; another order would decode differently from how the encoder wrote it.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return 0;
      }
      // PNG filters add modulo 256, which the cast does: 250 + 10 becomes 4.
      row[x] = static_cast<unsigned char>(in[1 + x] + predicted);
    }
    if (first.empty()) first.assign(row.begin(), row.begin() + channels);
    // One differing pixel settles the answer, so the rest of the image is left undecoded. For RGBA
    // a difference in alpha alone counts as well.
    for (std::size_t x = 0; x < stride; x += channels)
      if (!std::equal(first.begin(), first.end(), row.begin() + static_cast<std::ptrdiff_t>(x))) return 2;
    prior = row;
  }
  return 1;
}

// The colours of the SVG rendered as a user's viewer would, the renderer
// silent; -1 when there is no renderer.
int RenderedColours(const std::string& svg, const Folder& dir) {
  // RunPlain starts programs with execve, which does not search PATH, so the renderer has to be
  // found beforehand.
  const std::string renderer = Which("rsvg-convert");
  // The renderer is optional: without it the caller drops the check, and the note on standard
  // error shows that it was dropped. The -1 keeps this apart from 0, an image that cannot be read.
  if (renderer.empty()) {
    std::fprintf(stderr, "rsvg-convert is not installed (Debian: librsvg2-bin): the picture is not rendered\n");
    return -1;
  }
  // The name is the same for each call on a folder, so a second rendering replaces the first. The
  // colours are counted before returning, so no caller depends on the file afterwards.
  const std::string png = dir / "picture.png";
  Options o;
  o.program = renderer;
  o.args = {"--format", "png", "--output", png, svg};
  // A renderer that outlasts the minute is killed and reported as timed_out, with exited still
  // false, so the check for exit code 0 fails then too.
  const PlainResult r = RunPlain(o, "", 60s);
  EXPECT_TRUE(r.status.ExitedWith(0)) << r.status.Describe() << r.err;
  EXPECT_EQ(r.err, "") << "the renderer's complaints";
  return DistinctColours(ReadFile(png));
}

void ExpectRendersAndIsNotBlank(const std::string& svg, const Folder& dir) {
  const int colours = RenderedColours(svg, dir);
  if (colours < 0) return;
  // Both 0, unreadable, and 1, a single colour, fail here.
  EXPECT_EQ(colours, 2) << svg << " renders blank or unreadable";
  // The reader itself tells a blank picture.
  WriteFile(dir / "blank.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50\" height=\"20\"><rect width=\"50\" "
            "height=\"20\" fill=\"#3b6fa8\"/></svg>\n");
  // A control for the check above: one rectangle of one colour fills the whole picture, so the
  // count has to be 1. If it were 2, the check above would also pass for a blank picture.
  EXPECT_EQ(RenderedColours(dir / "blank.svg", dir), 1);
}

// Plays runs 0 to 39 once in one go and once as four shards of ten, then compares the two by their
// figures, their CSV bytes and their SVG bytes. The undivided batch is the reference throughout.
TEST(ReportJoin, FourShardsThroughGnuParallelGiveTheWholeBatchsReportAndPicture) {
  const std::string parallel = Which("parallel");
  if (parallel.empty()) GTEST_SKIP() << "GNU parallel is not installed (Debian: parallel)";
  Folder dir;
  const PlainResult whole =
      RunPlain(Kelbo({"runs", "40", "--seed", "11", "--jobs", "2", "--svg", dir / "whole.svg", "--csv", dir / "whole.csv"}),
               "", 120s);
  ASSERT_TRUE(whole.status.ExitedWith(0)) << whole.err;

  // The README's recipe on this machine: each shard a job of GNU parallel.
  Options shards;
  shards.program = parallel;
  // Two shards at a time of two jobs each: the suite's other tests share the machine.
  shards.args = {"--will-cite", "-j", "2", KELBO_BINARY, "runs", "10", "--seed", "11", "--jobs", "2", "--first", "{}",
                 "--of", "40", "--csv", dir / "shard-{}.csv", ":::", "0", "10", "20", "30"};
  // GNU parallel starts one job for each value after ":::" and puts it in place of "{}", both in
  // --first and in the file name. The value 20 thus plays runs 20 to 29 into shard-20.csv.
  const PlainResult played = RunPlain(shards, "", 120s);
  ASSERT_TRUE(played.status.ExitedWith(0)) << played.status.Describe() << played.err;
  EXPECT_NE(played.out.find("A shard of the batch of runs 0 to 39.\n"), std::string::npos) << played.out;

  // The shards are named out of order on purpose: the report has to sort them by their runs, not
  // by their place on the command line.
  const PlainResult joined = RunPlain(Kelbo({"report", dir / "shard-30.csv", dir / "shard-0.csv", dir / "shard-20.csv",
                                             dir / "shard-10.csv", "--svg", dir / "joined.svg"}),
                                      "", 60s);
  ASSERT_TRUE(joined.status.ExitedWith(0)) << joined.status.Describe() << joined.err;
  EXPECT_EQ(joined.err, "");
  // The whole outputs cannot be compared, because their fifth lines differ, as checked below: one
  // names the joined files, the other the time taken.
  EXPECT_EQ(Figures(joined.out), Figures(whole.out));
  // Where the time was, the files joined.
  const std::vector<std::string> lines = TextLines(joined.out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4].rfind("Joined from 4 files: ", 0), 0u) << joined.out;
  EXPECT_LE(lines[4].size(), 80u);
  EXPECT_EQ(TextLines(whole.out)[4].rfind("Time: ", 0), 0u) << whole.out;
  // Equal to the byte, so nothing in the picture may depend on how the batch was divided or how
  // long it took.
  EXPECT_EQ(ReadFile(dir / "joined.svg"), ReadFile(dir / "whole.svg"));
  ExpectRendersAndIsNotBlank(dir / "joined.svg", dir);

  // The shards' rows, one header dropped, are the whole batch's CSV; given
  // through standard input in another order they join the same.
  std::string rows[4];
  for (int k = 0; k < 4; ++k) rows[k] = ReadFile(dir / ("shard-" + std::to_string(k * 10) + ".csv"));
  // The length of the header line with its newline. The shards share the same header, so this one
  // offset strips it from each of them.
  const std::size_t header = rows[0].find('\n') + 1;
  EXPECT_EQ(rows[0] + rows[1].substr(header) + rows[2].substr(header) + rows[3].substr(header),
            ReadFile(dir / "whole.csv"));
  // Standard input is a single CSV and so carries a single header, here the one of shard 20, which
  // comes first. That is also why the report speaks of one file although four shards are in it.
  const PlainResult piped =
      RunPlain(Kelbo({"report", "-"}), rows[2] + rows[3].substr(header) + rows[0].substr(header) + rows[1].substr(header), 60s);
  ASSERT_TRUE(piped.status.ExitedWith(0)) << piped.err;
  EXPECT_NE(piped.out.find("\nJoined from 1 file: standard input.\n"), std::string::npos) << piped.out;
  EXPECT_EQ(Figures(piped.out), Figures(whole.out));
}

// One field of every row after the header set to `value`.
std::string EveryRow(const std::string& csv, std::size_t column, const std::string& value) {
  std::string out;
  bool first = true;
  for (const std::string& line : TextLines(csv)) {
    // The header is passed through unchanged; only the rows after it are edited.
    if (first) {
      out += line + "\n";
      first = false;
      continue;
    }
    std::vector<std::string> f;
    // The added comma keeps an empty last field: getline yields nothing after a final separator,
    // so "a,b," alone would give two fields instead of three. Commas inside quotes split too, so
    // this suits only rows without quoted commas.
    std::istringstream in(line + ",");
    for (std::string field; std::getline(in, field, ',');) f.push_back(field);
    // Columns count from 0 and must exist in the row. The value goes in as it is, so "2,2" turns
    // one field into two and a row of 19 fields into one of 20, which the count.csv case uses.
    f[column] = value;
    std::string row;
    for (std::size_t i = 0; i < f.size(); ++i) row += (i ? "," : "") + f[i];
    out += row + "\n";
  }
  return out;
}

// a.csv holds runs 0 to 5 of a batch of 12 and b.csv runs 6 to 11, which would join. Most cases
// replace b.csv with a file that departs from it in one respect, so that the refusal can only come
// from that respect.
TEST(ReportJoin, EachKindOfBadInputIsRefusedWithOneLineExitTwoAndNothingWritten) {
  Folder dir;
  auto play = [&](const std::string& name, std::vector<std::string> args) {
    std::vector<std::string> all = {"runs", "6", "--csv", dir / name};
    all.insert(all.end(), args.begin(), args.end());
    // Twenty years unless the arguments name another number, so that the files agree on the years
    // except in the case about them.
    if (std::find(args.begin(), args.end(), "--years") == args.end()) all.insert(all.end(), {"--years", "20"});
    const PlainResult r = RunPlain(Kelbo(all), "", 60s);
    EXPECT_TRUE(r.status.ExitedWith(0)) << r.err;
  };
  play("a.csv", {"--seed", "3", "--first", "0", "--of", "12"});
  play("b.csv", {"--seed", "3", "--first", "6", "--of", "12"});
  play("seed4.csv", {"--seed", "4", "--first", "6", "--of", "12"});
  play("years.csv", {"--seed", "3", "--first", "6", "--of", "12", "--years", "21"});
  play("jackpot.csv", {"--seed", "3", "--first", "6", "--of", "12", "--jackpot", "100"});
  play("unstated.csv", {"--seed", "3", "--first", "0"});
  const std::string b = ReadFile(dir / "b.csv");
  WriteFile(dir / "drawing.csv", EveryRow(b, 17, "7"));
  WriteFile(dir / "format.csv", EveryRow(b, 18, "1"));
  WriteFile(dir / "word.csv", EveryRow(b, 5, "many"));
  WriteFile(dir / "count.csv", EveryRow(b, 18, "2,2"));
  WriteFile(dir / "money.csv", EveryRow(b, 10, "1"));
  WriteFile(dir / "notes.csv", "date,note\n2027-01-01,hello\n");
  WriteFile(dir / "old.csv", "run,seed,weeks,jackpot_set,jackpot_numbers,three,four,five,six,spent,won,net\n"
                             "0,1,1040,0,,90,5,0,0,5200,1200,-4000\n");
  const std::string a = dir / "a.csv";
  const struct {
    std::vector<std::string> files;
    std::string problem;
  } cases[] = {
      {{a, dir / "seed4.csv"}, dir / "seed4.csv:2: batch seed 4, but " + a + " has batch seed 3"},
      {{a, dir / "years.csv"}, dir / "years.csv:2: years 21, but " + a + " has years 20"},
      {{a, dir / "jackpot.csv"}, dir / "jackpot.csv:2: jackpot_dollars 100, but " + a + " has no jackpot_dollars"},
      {{a, dir / "unstated.csv"},
       dir / "unstated.csv:2: no batch_runs, but " + a + " has batch_runs 12 and this run 0 lies within them: " +
           "shards join when each has the same --of TOTAL, or as a whole batch and runs after it made with --first "
           "and no --of"},
      {{a, dir / "drawing.csv"}, dir / "drawing.csv:2: runs of drawing version 7"},
      {{a, dir / "format.csv"}, dir / "format.csv:2: a row of format 1"},
      {{a, dir / "b.csv", a}, a + ":2: run 0 appears twice, here and in " + a + " (line 2)"},
      {{dir / "b.csv"}, dir / "b.csv:2: runs 0 to 5 are missing before this run 6"},
      {{a}, a + ":7: runs 6 to 11 are missing after this run 5: the batch has 12 runs"},
      {{a, dir / "word.csv"}, dir / "word.csv:2: three is not a whole number: \"many\""},
      {{a, dir / "count.csv"}, dir / "count.csv:2: a row of 20 fields; kelbo runs writes 19"},
      {{a, dir / "money.csv"}, dir / "money.csv:2: won 1 does not add up"},
      {{dir / "notes.csv"}, dir / "notes.csv:1: not a KELBO CSV"},
      {{dir / "old.csv"}, dir / "old.csv:1: a CSV of an older kelbo, without the batch's columns: make it anew"},
      {{a, dir / "nothing.csv"}, dir / "nothing.csv: cannot open it: No such file or directory"},
      {{a, dir / "."}, dir / ".: cannot read it: Is a directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"report"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    // A picture is asked for in each case, so that its absence afterwards shows the refusal came
    // before anything was written.
    args.insert(args.end(), {"--svg", dir / "picture.svg"});
    const PlainResult r = RunPlain(Kelbo(args), "", 60s);
    EXPECT_TRUE(r.status.ExitedWith(2)) << r.status.Describe() << " " << c.problem;
    EXPECT_EQ(r.out, "") << c.problem;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("kelbo report: " + c.problem, 0), 0u) << "wanted: " << c.problem << "\n   got: " << r.err;
    EXPECT_EQ(TextLines(r.err).size(), 1u) << r.err;
    EXPECT_FALSE(Exists(dir / "picture.svg")) << c.problem;
  }
  // A NUL byte in a field does not cut the line short.
  WriteFile(dir / "nul.csv", EveryRow(b, 5, std::string("1\0x", 3)));
  const PlainResult nul = RunPlain(Kelbo({"report", a, dir / "nul.csv"}), "", 60s);
  EXPECT_TRUE(nul.status.ExitedWith(2)) << nul.status.Describe();
  EXPECT_EQ(nul.err.rfind("kelbo report: " + dir / "nul.csv:2: three is not a whole number: \"1", 0), 0u) << nul.err;
  // The message is checked at its start and its end only, leaving open how the NUL is shown
  // between them. Taking the smaller of the length and 3 keeps the subtraction from wrapping when
  // the message is shorter.
  EXPECT_EQ(nul.err.substr(nul.err.size() - std::min<std::size_t>(nul.err.size(), 3)), "x\"\n") << nul.err;
  EXPECT_EQ(nul.err.find('\0'), std::string::npos);
  // Shards without --of join, saying what could not be checked.
  const PlainResult unstated = RunPlain(Kelbo({"report", dir / "unstated.csv"}), "", 60s);
  EXPECT_TRUE(unstated.status.ExitedWith(0)) << unstated.err;
  EXPECT_EQ(unstated.err,
            "kelbo report: the files do not state the batch's size (made without --of): a missing last shard could "
            "not be checked\n");
  // A whole batch grown by runs after it: --first and no --of.
  play("n1.csv", {"--seed", "3"});
  play("n2.csv", {"--seed", "3", "--first", "6"});
  // The reference: the same twelve runs in one batch. The figures can agree only if run 6 plays
  // the same whether it belongs to a batch of 12 or is reached by --first 6.
  const PlainResult twelve = RunPlain(Kelbo({"runs", "12", "--seed", "3", "--years", "20"}), "", 60s);
  ASSERT_TRUE(twelve.status.ExitedWith(0)) << twelve.err;
  const PlainResult grown = RunPlain(Kelbo({"report", dir / "n2.csv", dir / "n1.csv"}), "", 60s);
  EXPECT_TRUE(grown.status.ExitedWith(0)) << grown.err;
  EXPECT_EQ(grown.err, "kelbo report: the runs after the whole batch of 6 in " + dir / "n1.csv" +
                           " do not state the batch's size (made without --of): a missing last shard could not be "
                           "checked\n");
  EXPECT_EQ(Figures(grown.out), Figures(twelve.out));
  // Every row played again; then two rows that swapped their tallies and
  // money, which no check of a row alone can see.
  const PlainResult verified = RunPlain(Kelbo({"report", dir / "n1.csv", dir / "n2.csv", "--verify", "all"}), "", 60s);
  EXPECT_TRUE(verified.status.ExitedWith(0)) << verified.err;
  // The newline at the front requires an earlier line on standard error, as the files still do not
  // state the batch's size.
  EXPECT_NE(verified.err.find("\nkelbo report: 12 rows of 12 played again from their seeds on "), std::string::npos)
      << verified.err;
  EXPECT_EQ(Figures(verified.out), Figures(grown.out));
  std::vector<std::string> rows = TextLines(ReadFile(dir / "n1.csv"));
  auto fields = [](const std::string& row) {
    std::vector<std::string> f;
    std::istringstream in(row + ",");
    for (std::string field; std::getline(in, field, ',');) f.push_back(field);
    return f;
  };
  std::vector<std::string> first = fields(rows[1]), second = fields(rows[2]);
  // With equal threes the swap would leave column 5 as it was, and the message expected at the end
  // would not name that column.
  ASSERT_NE(first[5], second[5]) << "runs 0 and 1 with the same threes";
  // Columns 5 to 11 run from the threes to the net amount. Run number and seed stay in place, so
  // each row still adds up by itself but no longer belongs to its seed.
  for (std::size_t c = 5; c <= 11; ++c) std::swap(first[c], second[c]);
  std::string swapped = rows[0] + "\n";
  for (const auto& f : {first, second}) {
    for (std::size_t c = 0; c < f.size(); ++c) swapped += (c ? "," : "") + f[c];
    swapped += "\n";
  }
  for (std::size_t i = 3; i < rows.size(); ++i) swapped += rows[i] + "\n";
  WriteFile(dir / "swapped.csv", swapped);
  // Accepted without --verify, which shows that only playing the runs again finds the swap.
  EXPECT_TRUE(RunPlain(Kelbo({"report", dir / "swapped.csv"}), "", 60s).status.ExitedWith(0));
  const PlainResult caught = RunPlain(Kelbo({"report", dir / "swapped.csv", "--verify=all"}), "", 60s);
  EXPECT_TRUE(caught.status.ExitedWith(2)) << caught.status.Describe();
  EXPECT_EQ(caught.out, "");
  // After the swap first[5] is what the file now claims for run 0, and second[5] is the count that
  // run 0 really had.
  EXPECT_EQ(caught.err, "kelbo report: " + dir / "swapped.csv:2: three is " + first[5] +
                            ", but run 0 played again from its seed gives " + second[5] +
                            ": the row is not what its seed plays\n");
  // A bad command line.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"report"}, {"report", "--bogus", a}, {"report", "-", "-"}, {"report", a, "--svg"}}) {
    // In order: no file, an unknown option, standard input named twice, and --svg without its
    // value. Unlike the refused files above, these also get the usage text.
    const PlainResult r = RunPlain(Kelbo(args), "", 30s);
    EXPECT_TRUE(r.status.ExitedWith(2)) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err.rfind("kelbo report: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage: kelbo report FILE..."), std::string::npos) << r.err;
  }
}

// The picture sent where standard output goes gets no report in it: the
// report goes to standard error then, as with kelbo runs.
TEST(ReportJoin, APictureWhereStandardOutputGoesGetsNoReport) {
  Folder dir;
  ASSERT_TRUE(RunPlain(Kelbo({"runs", "4", "--seed", "2", "--years", "1", "--csv", dir / "b.csv"}), "", 30s)
                  .status.ExitedWith(0));
  for (const std::string svg : {"/dev/stdout", "-"}) {
    SCOPED_TRACE(svg);
    Options o;
    o.program = "/bin/sh";
    // The shell points standard output at a file, which RunPlain itself cannot do as it always
    // captures through a pipe. Because of exec the program replaces the shell, and its exit code
    // is the one RunPlain sees.
    o.args = {"-c", "exec '" + std::string(KELBO_BINARY) + "' report '" + (dir / "b.csv") + "' --svg " + svg +
                        " >'" + (dir / "out.svg") + "'"};
    const PlainResult r = RunPlain(o, "", 30s);
    if (svg == "-") {
      EXPECT_TRUE(r.status.ExitedWith(2)) << "- is a file name for the CSVs only: " << r.err;
      continue;
    }
    EXPECT_TRUE(r.status.ExitedWith(0)) << r.status.Describe() << r.err;
    EXPECT_EQ(r.err.rfind("KELBO runs\n", 0), 0u) << r.err;
    const std::string text = ReadFile(dir / "out.svg");
    EXPECT_EQ(text.rfind("<?xml ", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(text.find("KELBO runs\\n"), std::string::npos) << "the report in the picture";
  }
}

// A game file's batch from the command line: shards in format 3 whose bytes
// are the whole batch's, joined with the game's file into the whole
// batch's report; without the file, or beside other tickets, refused.
TEST(ReportJoin, AGameFilesShardsJoinWithItsFileAndNotWithout) {
  Folder dir;
  // uk-lotto's rules under another name: no built-in game of that name.
  std::string game = ReadFile(std::string(KELBO_SOURCE_DIR) + "/examples/games/uk-lotto.toml");
  const std::size_t name = game.find("name = \"uk-lotto\"");
  ASSERT_NE(name, std::string::npos);
  // 17 is the length of the text searched for, name = "uk-lotto". The comma in the new name forces
  // the CSV to quote that field, which is checked below.
  game.replace(name, 17, "name = \"my, lotto\"");
  WriteFile(dir / "mine.toml", game);
  const std::vector<std::string> common = {"--game", dir / "mine.toml", "--tickets", "3", "--ticket", "1 2 3 4 5 6",
                                           "--years", "3", "--interest", "1.5", "--seed", "9", "--jackpot", "2000000"};
  auto runs = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"runs"};
    for (const std::string& a : extra) args.push_back(a);
    // The extra arguments come first because the number of runs has to follow the word "runs"
    // directly.
    args.insert(args.end(), common.begin(), common.end());
    return RunPlain(Kelbo(args), "", 60s);
  };
  const PlainResult whole = runs({"80", "--csv", dir / "whole.csv"});
  ASSERT_TRUE(whole.status.ExitedWith(0)) << whole.err;
  // Shards of unequal size, made in reverse order: this one covers runs 30 to 79, the next runs 0
  // to 29.
  ASSERT_TRUE(runs({"50", "--first", "30", "--of", "80", "--csv", dir / "b.csv"}).status.ExitedWith(0));
  ASSERT_TRUE(runs({"30", "--first", "0", "--of", "80", "--csv", dir / "a.csv"}).status.ExitedWith(0));
  const std::string a = ReadFile(dir / "a.csv"), b = ReadFile(dir / "b.csv");
  EXPECT_EQ(a + b.substr(b.find('\n') + 1), ReadFile(dir / "whole.csv"));
  EXPECT_NE(a.find(",\"my, lotto\","), std::string::npos) << a;
  EXPECT_EQ(a.rfind("run,seed,draws,jackpot_ticket,", 0), 0u) << a;

  // The rows carry the game's name but this name is not a built-in one, so the report has no rules
  // to go by and must ask for the file.
  const PlainResult without = RunPlain(Kelbo({"report", dir / "b.csv", dir / "a.csv"}), "", 30s);
  EXPECT_TRUE(without.status.ExitedWith(2));
  EXPECT_NE(without.err.find("is not built in: give its file with --game"), std::string::npos) << without.err;
  const PlainResult joined =
      RunPlain(Kelbo({"report", dir / "b.csv", dir / "a.csv", "--game", dir / "mine.toml", "--verify", "all"}), "", 60s);
  ASSERT_TRUE(joined.status.ExitedWith(0)) << joined.err;
  EXPECT_EQ(Figures(joined.out), Figures(whole.out));
  EXPECT_NE(joined.out.find("80 runs of my, lotto, 3 tickets a draw (1 typed, 2 random),"), std::string::npos)
      << joined.out;
  EXPECT_NE(joined.out.find("  saved "), std::string::npos) << joined.out;

  // Another number of tickets is another batch.
  std::vector<std::string> other = {"runs", "50", "--first", "30", "--of", "80", "--csv", dir / "c.csv"};
  // The back of other is still the argument copied just before x, so only the 3 after --tickets
  // becomes 4. The 3 after --years stays, and the ticket count is the one setting that differs.
  for (const std::string& x : common) other.push_back(x == "3" && other.back() == "--tickets" ? "4" : x);
  ASSERT_TRUE(RunPlain(Kelbo(other), "", 60s).status.ExitedWith(0));
  const PlainResult mixed =
      RunPlain(Kelbo({"report", dir / "a.csv", dir / "c.csv", "--game", dir / "mine.toml"}), "", 30s);
  EXPECT_TRUE(mixed.status.ExitedWith(2));
  EXPECT_NE(mixed.err.find("c.csv:2: tickets \"4\", but "), std::string::npos) << mixed.err;
}

TEST(ReportJoin, AShardsOwnReportAndPictureSayWhatTheyCover) {
  Folder dir;
  // 35 + 10 = 45 runs would reach past the total of 40.
  const PlainResult bad = RunPlain(Kelbo({"runs", "10", "--first", "35", "--of", "40"}), "", 30s);
  EXPECT_TRUE(bad.status.ExitedWith(2)) << bad.status.Describe();
  EXPECT_NE(bad.err.find("K + N must be at most TOTAL"), std::string::npos) << bad.err;
  const PlainResult shard =
      RunPlain(Kelbo({"runs", "300", "--years", "1000", "--seed", "8", "--jobs", "2", "--first", "300", "--of", "900", "--svg",
                      dir / "shard.svg"}),
               "", 60s);
  ASSERT_TRUE(shard.status.ExitedWith(0)) << shard.err;
  EXPECT_NE(shard.out.find("Batch seed 8, runs 300 to 599.\nA shard of the batch of runs 0 to 899.\n"),
            std::string::npos)
      << shard.out;
  const std::string svg = ReadFile(dir / "shard.svg");
  EXPECT_NE(svg.find("KELBO runs: 300 runs, batch seed 8, each to its first jackpot or 1,000 years"),
            std::string::npos);
  ExpectRendersAndIsNotBlank(dir / "shard.svg", dir);
  // A picture that cannot be written is named before the batch plays.
  const PlainResult nowhere =
      RunPlain(Kelbo({"runs", "3", "--csv", dir / "rows.csv", "--svg", "/nonexistent-kelbo-dir/w.svg"}), "", 30s);
  EXPECT_TRUE(nowhere.status.ExitedWith(2));
  // The CSV could have been written, so its absence shows that the picture's path is tried before
  // the batch starts.
  EXPECT_FALSE(Exists(dir / "rows.csv")) << "no file after a bad command line";
  // Through a link the picture goes to its target and the link stays; a pipe
  // is written as it is, never replaced.
  WriteFile(dir / "old.svg", "old");
  ASSERT_EQ(symlink((dir / "old.svg").c_str(), (dir / "link.svg").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "pipe.svg").c_str(), 0600), 0);
  // Without O_NONBLOCK this open would wait for a writer that starts only later. The reading end
  // must be open before the program runs, or its own open would block, and must stay open so that
  // the bytes outlive the writer. Nothing is read until the program has ended, so the picture has
  // to fit into the pipe's buffer.
  const int reader = open((dir / "pipe.svg").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const char* name : {"link.svg", "pipe.svg"}) {
    const PlainResult r = RunPlain(Kelbo({"runs", "3", "--years", "1", "--svg", dir / name}), "", 30s);
    EXPECT_TRUE(r.status.ExitedWith(0)) << name << ": " << r.err;
  }
  struct stat st{};
  // lstat looks at the link itself, where stat would follow it and report the target.
  EXPECT_TRUE(lstat((dir / "link.svg").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(dir / "old.svg").rfind("<?xml", 0), 0u);
  EXPECT_TRUE(stat((dir / "pipe.svg").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  char head[5] = {};
  EXPECT_EQ(read(reader, head, 5), 5);
  // The five bytes carry no terminating NUL, so the length is given.
  EXPECT_EQ(std::string(head, 5), "<?xml");
  close(reader);
  EXPECT_EQ(nowhere.err.rfind("kelbo runs: cannot write the SVG file /nonexistent-kelbo-dir/w.svg: ", 0), 0u)
      << nowhere.err;
}

}  // namespace
}  // namespace kelbo::e2e
