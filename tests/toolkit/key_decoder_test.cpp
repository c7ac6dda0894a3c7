// The key decoder: each terminal family's table read the other way, and the rules.
#include "toolkit/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/toolkit/key_test_support.h"
#include "toolkit/key_table.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"

namespace kelbo {
namespace {

namespace seq = testing::seq;
using testing::Bytes;
using testing::DecodeAll;
using testing::FakePlatform;
using testing::KeyList;
using testing::KeyName;
using testing::Keys;

// ---- Each terminal family: what it sends, checked against its terminfo entry ----

struct FamilyRow {
  const char* cap;  // the terminfo capability that names the same bytes, or nullptr
  std::string bytes;
  KeyList want;     // KeyCodes; empty: the key has no code and is dropped whole
  // Some rxvt rows name the rxvt entry here instead of the family's rxvt-unicode: kf20 is checked
  // against rxvt-unicode, but kf21 against rxvt. The bytes are decoded in the same way whichever
  // entry vouches for them.
  const char* term = nullptr;  // an entry other than the family's for cap
};

struct Family {
  // Becomes the ending of the test names, where GoogleTest accepts letters, digits and
  // underscores; it also has to differ from the other families' names.
  const char* name;
  const char* term;  // its terminfo entry
  std::vector<FamilyRow> rows;
};

// GoogleTest finds this by the parameter's type and uses it to print the parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

// What every family sends the same way (with Meta sending Esc first).
std::vector<FamilyRow> CommonRows() {
  // A hex escape in C++ takes in as many hex digits as follow, so Esc and a digit or a letter from
  // a to f have to be separate literals; written together they would be one escape. A typed
  // character outside ASCII makes no key, but must not swallow its neighbour: the three bytes of
  // U+20AC followed by 7 give just the 7.
  return {
      {nullptr, "\t", Keys({key::kTab})},
      {"kbs", "\x7f", Keys({key::kBackspace})},
      {nullptr, "\r", Keys({key::kEnter})},
      {nullptr, "\x1b" "1", Keys({key::kF1})},  // Alt+digit stands for the F-key
      {nullptr, "\x1b" "5", Keys({key::kF5})},
      {nullptr, "\x1b" "0", Keys({key::kF10})},
      {nullptr, "\x1b" "d", Keys({key::kAltD})},
      {nullptr, "\x1b" "D", Keys({key::kAltD})},
      {nullptr, "\x1b", Keys({key::kEsc})},
      {nullptr, "\x1b\x1b", Keys({key::kEsc})},
      {nullptr, "\x1b\x1b" "d", Keys({key::kEsc, 'd'})},
      {nullptr, "\x01", Keys({1})},  // Ctrl+A
      {nullptr, "\x04", Keys({4})},
      {nullptr, "\xc3\xa9", Keys({})},  // é
      {nullptr, "\xc3\x85", Keys({})},  // Å
      {nullptr, "\xe2\x95\x97", Keys({})},  // ╗
      {nullptr, "\xe2\x82\xac" "7", Keys({'7'})},
  };
}

// The decoder is not told which family is running: the tests hand it the bytes alone, so the rows
// of all families have to hold at the same time. A new row must therefore agree with the other
// families' rows too.
std::vector<Family> Families() {
  // Codes for F1 to F10 run from 187 plain, 212 with Shift, 222 with Ctrl and 232 with Alt; F11
  // and F12 have pairs of their own from 139 to 146. Shift+Tab shares 143 with Ctrl+F11. In the
  // xterm form the number after the semicolon is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl. So
  // ESC [ 15 ; 5 ~ is F5 with Ctrl, 222 + 4 = 226, while a 6, Ctrl with Shift, has no function-key
  // code and gives an empty list.
  std::vector<Family> out = {
      {"xterm",
       "xterm-256color",
       {
           {"kf1", "\x1bOP", Keys({187})},        {"kf2", "\x1bOQ", Keys({188})},
           {"kf3", "\x1bOR", Keys({189})},        {"kf4", "\x1bOS", Keys({190})},
           {"kf5", "\x1b[15~", Keys({191})},      {"kf6", "\x1b[17~", Keys({192})},
           {"kf7", "\x1b[18~", Keys({193})},      {"kf8", "\x1b[19~", Keys({194})},
           {"kf9", "\x1b[20~", Keys({195})},      {"kf10", "\x1b[21~", Keys({196})},
           {"kf11", "\x1b[23~", Keys({139})},     {"kf12", "\x1b[24~", Keys({140})},
           // xterm counts Shift+Fn as F(n+12), Ctrl as F(n+24), Ctrl+Shift as
           // F(n+36), Alt as F(n+48), Alt+Shift as F(n+60).
           {"kf13", "\x1b[1;2P", Keys({212})},    {"kf16", "\x1b[1;2S", Keys({215})},
           {"kf17", "\x1b[15;2~", Keys({216})},   {"kf22", "\x1b[21;2~", Keys({221})},
           {"kf23", "\x1b[23;2~", Keys({141})},   {"kf24", "\x1b[24;2~", Keys({142})},
           {"kf25", "\x1b[1;5P", Keys({222})},    {"kf29", "\x1b[15;5~", Keys({226})},
           {"kf34", "\x1b[21;5~", Keys({231})},   {"kf35", "\x1b[23;5~", Keys({143})},
           {"kf36", "\x1b[24;5~", Keys({144})},   {"kf37", "\x1b[1;6P", Keys({})},
           {"kf48", "\x1b[24;6~", Keys({})},      {"kf49", "\x1b[1;3P", Keys({232})},
           {"kf53", "\x1b[15;3~", Keys({236})},   {"kf58", "\x1b[21;3~", Keys({241})},
           {"kf59", "\x1b[23;3~", Keys({145})},   {"kf60", "\x1b[24;3~", Keys({146})},
           {"kf61", "\x1b[1;4P", Keys({})},
           {nullptr, "\x1b[1;7P", Keys({})},      {nullptr, "\x1b[1;8P", Keys({})},
           {nullptr, "\x1bO2P", Keys({212})},     {nullptr, "\x1bO1;2P", Keys({212})},
           {nullptr, "\x1bO1;5Q", Keys({223})},   {nullptr, "\x1bO1;3R", Keys({234})},
           {"kcuu1", "\x1bOA", Keys({200})},      {"kcud1", "\x1bOB", Keys({208})},
           {"kcub1", "\x1bOD", Keys({203})},      {"kcuf1", "\x1bOC", Keys({205})},
           {nullptr, "\x1b[A", Keys({200})},      {nullptr, "\x1b[B", Keys({208})},
           {nullptr, "\x1b[D", Keys({203})},      {nullptr, "\x1b[C", Keys({205})},
           {"khome", "\x1bOH", Keys({199})},      {"kend", "\x1bOF", Keys({207})},
           {nullptr, "\x1b[H", Keys({199})},      {nullptr, "\x1b[F", Keys({207})},
           {"kich1", "\x1b[2~", Keys({210})},     {"kdch1", "\x1b[3~", Keys({211})},
           {"kpp", "\x1b[5~", Keys({201})},       {"knp", "\x1b[6~", Keys({209})},
           {"kLFT", "\x1b[1;2D", Keys({203})},    {"kri", "\x1b[1;2A", Keys({200})},
           {"kDC", "\x1b[3;2~", Keys({211})},     {"kIC", "\x1b[2;2~", Keys({210})},
           {"kLFT5", "\x1b[1;5D", Keys({243})},   {"kRIT5", "\x1b[1;5C", Keys({244})},
           {"kHOM5", "\x1b[1;5H", Keys({247})},   {"kEND5", "\x1b[1;5F", Keys({245})},
           {"kPRV5", "\x1b[5;5~", Keys({138})},   {"kNXT5", "\x1b[6;5~", Keys({246})},
           {"kLFT6", "\x1b[1;6D", Keys({243})},   {"kUP5", "\x1b[1;5A", Keys({})},
           {"kDC5", "\x1b[3;5~", Keys({})},       {"kIC5", "\x1b[2;5~", Keys({})},
           // Alt+arrows have no code, whether Alt comes as a parameter or as Esc first.
           {"kUP3", "\x1b[1;3A", Keys({})},       {"kLFT3", "\x1b[1;3D", Keys({})},
           {nullptr, "\x1b\x1bOA", Keys({})},     {nullptr, "\x1b\x1b[D", Keys({})},
           {"kcbt", "\x1b[Z", Keys({143})},
           {"kent", "\x1bOM", Keys({13})},        {"kb2", "\x1bOu", Keys({'5'})},
           {"ka1", "\x1bOw", Keys({'7'})},        {"kc3", "\x1bOs", Keys({'3'})},
           {"kbeg", "\x1bOE", Keys({})},
           // Esc within the window before a key sequence is Alt with the key.
           {nullptr, "\x1b\x1bOP", Keys({232})},  {nullptr, "\x1b\x1b[15~", Keys({236})},
           {nullptr, "\x1b\x1b[1;2P", Keys({})},
       }},
      {"rxvt",
       "rxvt-unicode",
       {
           {"kf1", "\x1b[11~", Keys({187})},      {"kf2", "\x1b[12~", Keys({188})},
           {"kf3", "\x1b[13~", Keys({189})},      {"kf4", "\x1b[14~", Keys({190})},
           {"kf5", "\x1b[15~", Keys({191})},      {"kf10", "\x1b[21~", Keys({196})},
           {"kf11", "\x1b[23~", Keys({139})},     {"kf12", "\x1b[24~", Keys({140})},
           // rxvt's Shift+F1 and F2 are F11 and F12; F13 is Shift+F3.
           {"kf13", "\x1b[25~", Keys({214})},     {"kf14", "\x1b[26~", Keys({215})},
           {"kf15", "\x1b[28~", Keys({216})},     {"kf20", "\x1b[34~", Keys({221})},
           {"kf21", "\x1b[23$", Keys({141}), "rxvt"},  {"kf22", "\x1b[24$", Keys({142}), "rxvt"},
           {"kf23", "\x1b[11^", Keys({222}), "rxvt"},  {"kf32", "\x1b[21^", Keys({231}), "rxvt"},
           {"kf33", "\x1b[23^", Keys({143}), "rxvt"},  {"kf34", "\x1b[24^", Keys({144}), "rxvt"},
           {"kf35", "\x1b[25^", Keys({}), "rxvt"},     {"kf43", "\x1b[23@", Keys({}), "rxvt"},
           {nullptr, "\x1b\x1b[11~", Keys({232})},     {nullptr, "\x1b\x1b[24~", Keys({146})},
           {"kcuu1", "\x1b[A", Keys({200})},      {"kcud1", "\x1b[B", Keys({208})},
           {"kcub1", "\x1b[D", Keys({203})},      {"kcuf1", "\x1b[C", Keys({205})},
           {nullptr, "\x1bOA", Keys({200})},      {nullptr, "\x1b[a", Keys({200})},
           {"kLFT", "\x1b[d", Keys({203})},       {"kRIT", "\x1b[c", Keys({205})},
           {"kLFT5", "\x1bOd", Keys({243})},      {"kRIT5", "\x1bOc", Keys({244})},
           {"kUP5", "\x1bOa", Keys({})},          {"kDN5", "\x1bOb", Keys({})},
           {nullptr, "\x1b\x1b[A", Keys({})},     {nullptr, "\x1b\x1b[D", Keys({})},
           {"khome", "\x1b[7~", Keys({199})},     {"kend", "\x1b[8~", Keys({207})},
           {"kHOM", "\x1b[7$", Keys({199})},      {"kEND", "\x1b[8$", Keys({207})},
           {"kHOM5", "\x1b[7^", Keys({247})},     {"kEND5", "\x1b[8^", Keys({245})},
           {"kHOM6", "\x1b[7@", Keys({247})},
           {"kich1", "\x1b[2~", Keys({210})},     {"kdch1", "\x1b[3~", Keys({211})},
           {"kIC", "\x1b[2$", Keys({210})},       {"kDC", "\x1b[3$", Keys({211})},
           {"kDC5", "\x1b[3^", Keys({})},
           {"kpp", "\x1b[5~", Keys({201})},       {"knp", "\x1b[6~", Keys({209})},
           {"kPRV5", "\x1b[5^", Keys({138})},     {"kNXT5", "\x1b[6^", Keys({246})},
           {"kNXT", "\x1b[6$", Keys({209})},
           {"kcbt", "\x1b[Z", Keys({143})},       {"kent", "\x1bOM", Keys({13})},
       }},
      {"linux",
       "linux",
       {
           {"kf1", "\x1b[[A", Keys({187})},       {"kf2", "\x1b[[B", Keys({188})},
           {"kf3", "\x1b[[C", Keys({189})},       {"kf4", "\x1b[[D", Keys({190})},
           {"kf5", "\x1b[[E", Keys({191})},       {"kf6", "\x1b[17~", Keys({192})},
           {"kf10", "\x1b[21~", Keys({196})},     {"kf11", "\x1b[23~", Keys({139})},
           {"kf12", "\x1b[24~", Keys({140})},
           // Shift+F1 and F2 send F11 and F12; F13 is Shift+F3.
           {"kf13", "\x1b[25~", Keys({214})},     {"kf20", "\x1b[34~", Keys({221})},
           {"kcuu1", "\x1b[A", Keys({200})},      {"kcud1", "\x1b[B", Keys({208})},
           {"kcub1", "\x1b[D", Keys({203})},      {"kcuf1", "\x1b[C", Keys({205})},
           {nullptr, "\x1bOA", Keys({200})},      {nullptr, "\x1b\x1b[A", Keys({})},
           {"khome", "\x1b[1~", Keys({199})},     {"kend", "\x1b[4~", Keys({207})},
           {"kich1", "\x1b[2~", Keys({210})},     {"kdch1", "\x1b[3~", Keys({211})},
           {"kpp", "\x1b[5~", Keys({201})},       {"knp", "\x1b[6~", Keys({209})},
           {"kcbt", "\x1b\t", Keys({143})},       {"kb2", "\x1b[G", Keys({})},
           {nullptr, "\x1b\x1b[[A", Keys({232})},
       }},
      {"st",
       "st-256color",
       {
           {"kf1", "\x1bOP", Keys({187})},        {"kf4", "\x1bOS", Keys({190})},
           {"kf5", "\x1b[15~", Keys({191})},      {"kf12", "\x1b[24~", Keys({140})},
           {"kf13", "\x1b[1;2P", Keys({212})},    {"kf25", "\x1b[1;5P", Keys({222})},
           {"kf49", "\x1b[1;3P", Keys({232})},
           {"kcuu1", "\x1bOA", Keys({200})},      {"kcub1", "\x1bOD", Keys({203})},
           {"khome", "\x1b[1~", Keys({199})},     {"kend", "\x1b[4~", Keys({207})},
           {"kich1", "\x1b[2~", Keys({210})},     {"kdch1", "\x1b[3~", Keys({211})},
           {"kpp", "\x1b[5~", Keys({201})},       {"knp", "\x1b[6~", Keys({209})},
           {"kDC", "\x1b[3;2~", Keys({211})},     {"kclr", "\x1b[3;5~", Keys({})},
           {"kil1", "\x1b[2;5~", Keys({})},       {"ked", "\x1b[1;5F", Keys({245})},
           {"kel", "\x1b[1;2F", Keys({207})},     {"kLFT5", "\x1b[1;5D", Keys({243})},
           {"kUP3", "\x1b[1;3A", Keys({})},       {"ka1", "\x1b[1~", Keys({199})},
           {"kc1", "\x1b[4~", Keys({207})},       {"ka3", "\x1b[5~", Keys({201})},
           {nullptr, "\x1b[Z", Keys({143})},
           // The keypad in numeric mode (before smkx): editing functions.
           {nullptr, "\x1b[P", Keys({211})},      {nullptr, "\x1b[4h", Keys({210})},
           {nullptr, "\x1b[M", Keys({})},         {nullptr, "\x1b[L", Keys({})},
           {nullptr, "\x1b[2K", Keys({211})},     {nullptr, "\x1b[4l", Keys({210})},
           {nullptr, "\x1b[J", Keys({245})},      {nullptr, "\x1b[K", Keys({207})},
           {nullptr, "\x1b[2J", Keys({199})},
           // Ctrl+Del followed by keys: no mouse report swallows them.
           {nullptr, "\x1b[M\r", Keys({13})},     {nullptr, "\x1b[Mab", Keys({'a', 'b'})},
           {nullptr, "\x1b[M\x1b[A", Keys({200})},
       }},
      {"tmux",
       "tmux-256color",
       {
           {"kf1", "\x1bOP", Keys({187})},        {"kf5", "\x1b[15~", Keys({191})},
           {"kf12", "\x1b[24~", Keys({140})},     {"kf13", "\x1b[1;2P", Keys({212})},
           {"kf29", "\x1b[15;5~", Keys({226})},   {"kf53", "\x1b[15;3~", Keys({236})},
           {"kcuu1", "\x1bOA", Keys({200})},      {nullptr, "\x1b[A", Keys({200})},
           {"khome", "\x1b[1~", Keys({199})},     {"kend", "\x1b[4~", Keys({207})},
           {"kich1", "\x1b[2~", Keys({210})},     {"kdch1", "\x1b[3~", Keys({211})},
           {"kpp", "\x1b[5~", Keys({201})},       {"knp", "\x1b[6~", Keys({209})},
           {"kcbt", "\x1b[Z", Keys({143})},       {"kLFT", "\x1b[1;2D", Keys({203})},
           {"kLFT5", "\x1b[1;5D", Keys({243})},   {"kEND5", "\x1b[1;5F", Keys({245})},
           {"kUP3", "\x1b[1;3A", Keys({})},       {"kDN3", "\x1b[1;3B", Keys({})},
           {"kHOM3", "\x1b[1;3H", Keys({})},
       }},
      {"screen",
       "screen-256color",
       {
           {"kf1", "\x1bOP", Keys({187})},        {"kf2", "\x1bOQ", Keys({188})},
           {"kf5", "\x1b[15~", Keys({191})},      {"kf10", "\x1b[21~", Keys({196})},
           {"kf11", "\x1b[23~", Keys({139})},     {"kf12", "\x1b[24~", Keys({140})},
           {"kcuu1", "\x1bOA", Keys({200})},      {"kcud1", "\x1bOB", Keys({208})},
           {"khome", "\x1b[1~", Keys({199})},     {"kend", "\x1b[4~", Keys({207})},
           {"kich1", "\x1b[2~", Keys({210})},     {"kdch1", "\x1b[3~", Keys({211})},
           {"kpp", "\x1b[5~", Keys({201})},       {"knp", "\x1b[6~", Keys({209})},
           {"kcbt", "\x1b[Z", Keys({143})},       {nullptr, "\x1b\x1bOP", Keys({232})},
           {nullptr, "\x1b\x1bOA", Keys({})},
       }},
  };
  for (Family& f : out) {
    for (FamilyRow& r : CommonRows()) f.rows.push_back(r);
  }
  return out;
}

class FamilyTest : public ::testing::TestWithParam<Family> {
 protected:
  // Takes away an ESCDELAY inherited from the shell, so that the window the tests compute their
  // gaps from does not vary from one machine to another.
  void SetUp() override { unsetenv("ESCDELAY"); }
  static std::string Show(const std::string& b) { return ::testing::PrintToString(b); }

  // The KeyCodes GetKeyCode returns for bytes arriving in the given parts,
  // each gap_us after the one before, up to a marker key sent after the Esc
  // window has passed.
  static KeyList ThroughTheKeyLayer(const std::vector<std::string>& parts, std::int64_t gap_us) {
    // A row may give no key at all, and GetKeyCode then goes on waiting. The marker is what it
    // returns next, which tells an empty result from a hang.
    constexpr std::uint8_t kMarker = 31;  // Ctrl+_, in no row
    FakePlatform p;
    p.Start();
    bool first = true;
    for (const std::string& part : parts) {
      if (first) {
        p.terminal.Send(part);
      } else {
        p.terminal.SendAfter(gap_us, part);
      }
      first = false;
    }
    // Ten milliseconds past the window, so an Esc or an unfinished sequence at the end of the last
    // part has been settled by then and cannot join up with the marker as an Alt key.
    p.terminal.SendAfter(std::int64_t{EscDelayMs()} * 1000 + 10'000, std::string(1, kMarker));
    KeyList got;
    try {
      // Stops a decoder that keeps making keys. Twenty codes without the marker are returned as
      // they are, and the comparison with the row then fails, since no row has more than two.
      for (int i = 0; i < 20; ++i) {
        const std::uint8_t c = GetKeyCode();
        if (c == kMarker) return got;
        got.codes.push_back(c);
      }
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "the marker key never came";
    }
    return got;
  }
};

TEST_P(FamilyTest, RowsAreTheTerminfoEntrysKeyStrings) {
  const Family& f = GetParam();
  std::map<std::string, std::vector<std::string>> caps_by_term;
  for (const FamilyRow& r : f.rows) {
    if (r.cap != nullptr) caps_by_term[r.term ? r.term : f.term].push_back(r.cap);
  }
  std::map<std::string, std::optional<std::map<std::string, std::string>>> entries;
  for (const auto& [term, caps] : caps_by_term) entries[term] = testing::ReadTerminfo(term, caps);
  int checked = 0;
  for (const FamilyRow& r : f.rows) {
    if (r.cap == nullptr) continue;
    const std::string term = r.term ? r.term : f.term;
    const auto& entry = entries[term];
    if (!entry) continue;  // no such entry on this machine
    auto it = entry->find(r.cap);
    // An entry that exists must have the capability. The assert leaves the test here, as the line
    // after it reads through the iterator.
    ASSERT_NE(it, entry->end()) << term << " has no " << r.cap;
    EXPECT_EQ(Show(it->second), Show(r.bytes)) << term << " " << r.cap;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no terminfo entry " << f.term << " here";
}

TEST_P(FamilyTest, EachSequenceDecodesToItsKey) {
  for (const FamilyRow& r : GetParam().rows) {
    // DecodeAll gets the whole sequence at once and takes the end of the bytes as the end of the
    // waiting, so a lone Esc comes out as Esc and not as the start of something longer.
    EXPECT_EQ(DecodeAll(r.bytes), r.want) << Show(r.bytes) << " " << (r.cap ? r.cap : "");
  }
}

TEST_P(FamilyTest, SplitAtEveryByteWithinTheWindowDecodesWhole) {
  // One millisecond less than the window, so the parts must still be joined. Past the window, an
  // ESC with [A after it could be read as Esc and two typed characters.
  const std::int64_t gap = std::int64_t{EscDelayMs()} * 1000 - 1'000;
  for (const FamilyRow& r : GetParam().rows) {
    EXPECT_EQ(ThroughTheKeyLayer({r.bytes}, 0), r.want) << Show(r.bytes) << " in one read";
    if (r.bytes.size() < 2) continue;
    for (std::size_t k = 1; k < r.bytes.size(); ++k) {
      EXPECT_EQ(ThroughTheKeyLayer({r.bytes.substr(0, k), r.bytes.substr(k)}, gap), r.want)
          << Show(r.bytes) << " split after byte " << k;
    }
    // Here the gaps add up: five bytes take four gaps, nearly four windows. The sequence still has
    // to come out whole, so the wait must start again with each byte and not run from the first
    // Esc.
    std::vector<std::string> bytes;
    for (char c : r.bytes) bytes.emplace_back(1, c);
    EXPECT_EQ(ThroughTheKeyLayer(bytes, gap), r.want) << Show(r.bytes) << " a byte at a time";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, FamilyTest, ::testing::ValuesIn(Families()),
                         [](const auto& family) { return std::string(family.param.name); });

// Every key string of these terminals' terminfo entries is in the tables, so
// the keys work before (and without) the running terminal's strings.
TEST(KeyTableTest, TablesHoldEveryTerminfoKeyStringOfTheFamilies) {
  std::vector<std::string> caps = {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kich1",
                                   "kdch1", "kpp",   "knp",   "kcbt",  "kent",  "kri",  "kind"};
  for (int f = 1; f <= 12; ++f) caps.push_back("kf" + std::to_string(f));
  for (const char* stem :
       {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kIC", "kDC", "kPRV", "kNXT"}) {
    caps.emplace_back(stem);
    // Adds the digits 3 to 8 to the stem, as the extended terminfo names do for xterm's modifier
    // numbers: kLFT is Shift+Left, kLFT3 Alt+Left and kLFT5 Ctrl+Left. Ten stems with seven names
    // apiece make 70 of the 96 capabilities asked for.
    for (char d = '3'; d <= '8'; ++d) caps.push_back(std::string(stem) + d);
  }
  int entries = 0;
  for (const char* term : {"xterm", "xterm-256color", "xterm-vt220", "rxvt", "rxvt-unicode",
                           "rxvt-unicode-256color", "linux", "st", "st-256color", "tmux",
                           "tmux-256color", "screen", "screen-256color", "vt220"}) {
    const auto entry = testing::ReadTerminfo(term, caps);
    if (!entry) continue;
    ++entries;
    for (const auto& [cap, bytes] : *entry) {
      if (bytes.size() < 2 || bytes[0] != '\x1b') continue;  // single bytes: Backspace and the like
      const keytable::Match m = keytable::FindKey(Bytes(bytes), true);
      // The match has to cover the whole string, since a shorter one would leave the remaining
      // bytes to be read as typed characters. Which key it stands for is not asked here; the rows
      // of Families do that for the strings they list.
      EXPECT_TRUE(m.kind == keytable::Match::kKey && m.len == bytes.size())
          << term << " " << cap << " " << ::testing::PrintToString(bytes);
    }
  }
  // On a machine with none of the entries the loop compares nothing, and this makes the test fail
  // instead of passing empty.
  EXPECT_GT(entries, 0);
}

TEST(KeyTableTest, RowsNeverContradictOrCutShortEachOther) {
  // Two rows with the same bytes and different codes would make the result depend on which is
  // found first. A row that is the beginning of a longer one could match too early and leave the
  // longer row's tail to be read as typed keys. The list of conflicts is printed with the failure.
  EXPECT_TRUE(keytable::TableConflicts().empty())
      << ::testing::PrintToString(keytable::TableConflicts());
}

// A terminal the tables do not know brings its keys through its terminfo strings.
const std::map<std::string, std::string>* g_fake_terminfo = nullptr;
// Plays the part of the terminfo lookup for UseTerminalKeys. It is handed just a capability name,
// so the strings reach it through g_fake_terminfo, which must point to a live map before the call.
// nullptr means that the terminal has no such string; a returned pointer is good as long as the
// map's string is.
const char* FakeTerminfo(const char* cap) {
  auto it = g_fake_terminfo->find(cap);
  return it == g_fake_terminfo->end() ? nullptr : it->second.c_str();
}

TEST(KeyTableTest, TheRunningTerminalsKeyStringsJoinTheTables) {
  const std::map<std::string, std::string> strings = {
      {"kf1", "\x1b[99z"},    // new
      {"kf2", "\x1bOP"},      // already F1: keeps its meaning
      {"kf3", "\x1b["},       // the start of many rows: left out
      {"kf4", "\x1b[3~x"},    // longer than a row: left out
      {"kbs", "\x08"},        // a single byte: left out
      {"kLFT5", "\x1b[77q"},  // Ctrl+Left
      {"kDC", "\x1b[88q"},    // Shift+Del
  };
  g_fake_terminfo = &strings;
  UseTerminalKeys(FakeTerminfo);
  EXPECT_EQ(DecodeAll("\x1b[99z"), Keys({key::kF1}));
  EXPECT_EQ(DecodeAll("\x1bOP"), Keys({key::kF1}));
  // If the longer kf4 string had been taken in, these five bytes would be one F4; as it is left
  // out, the first four are Del and the x is a typed key.
  EXPECT_EQ(DecodeAll("\x1b[3~x"), Keys({key::kDel, 'x'}));
  EXPECT_EQ(DecodeAll("\x1b[77q\x1b[88q"), Keys({243, key::kDel}));
  EXPECT_EQ(DecodeAll("\x08\x7f"), Keys({key::kBackspace, key::kBackspace}));
  // The added strings are shared state that outlives the test, so they are taken out again. The
  // sequences for F1 and Ctrl+Left then become unknown and are dropped, while the built-in row for
  // ESC O P stays.
  UseTerminalKeys(nullptr);
  EXPECT_EQ(DecodeAll("\x1b[99z\x1b[77q"), Keys({}));
  EXPECT_EQ(DecodeAll("\x1bOP"), Keys({key::kF1}));
  g_fake_terminfo = nullptr;
}

// ---- Mouse reports and the Esc before them ----

TEST(DecodeInputTest, EscBeforeAMouseReportIsEscThenTheReport) {
  // The third report is the older X10 form, whose three bytes carry 32 plus the value: the space
  // is button 0, * is 42 - 32 = column 10 and % is 37 - 32 = row 5.
  for (std::string report : {std::string("\x1b[<35;10;5M"), seq::MousePress(0, 10, 5),
                             std::string("\x1b[M") + " *%"}) {
    const std::string s = "\x1b" + report;
    SCOPED_TRACE(::testing::PrintToString(s));
    DecodeResult r = DecodeInput(Bytes(s), false);
    // Before a key sequence an Esc means Alt, as the family rows show, but before a mouse report
    // it stays a key of its own: one byte is consumed for the Esc, and the report is decoded from
    // the rest by the next call.
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.event.kind, InputKind::kChar);
    EXPECT_EQ(r.event.value, key::kEsc);
    r = DecodeInput(Bytes(s).subspan(1), false);
    EXPECT_EQ(r.consumed, report.size());
    EXPECT_EQ(r.event.kind, InputKind::kMouse);
  }
  // Through the key layer in one read: the Esc is kept.
  FakePlatform p;
  p.Start();
  // Both arrive in one read, so the Esc cannot be told apart by time. The motion report makes no
  // key code, and the z, sent after the window, is the next code after the Esc.
  p.terminal.Send("\x1b\x1b[<35;10;5M");
  p.terminal.SendAfter(std::int64_t{EscDelayMs()} * 1000 + 10'000, "z");
  EXPECT_EQ(KeyName(GetKeyCode()), KeyName(key::kEsc));
  EXPECT_EQ(KeyName(GetKeyCode()), KeyName('z'));
}

// ESC [ M is both st's Ctrl+Del and the start of an X10 report: three bytes
// of 32 or more within the window make a report, anything else the key.
TEST(DecodeInputTest, X10ReportOrStCtrlDel) {
  // final tells the decoder that no more bytes will come in time, and a consumed count of 0 means
  // that it wants to wait. With ESC [ M and two bytes it waits for the third, unless final is set;
  // then it takes the three bytes of the key and leaves the two to be read as typed characters. A
  // carriage return is 13, below 32, so it cannot be part of a report and settles the matter at
  // once.
  struct Case {
    const char* what;
    std::string bytes;
    bool final;
    InputKind kind;
    std::size_t consumed;
  } cases[] = {
      {"a whole report", "\x1b[M *%", false, InputKind::kMouse, 6},
      {"a report still coming", "\x1b[M *", false, InputKind::kIgnored, 0},
      {"the window passed", "\x1b[M", true, InputKind::kScan, 3},
      {"the window passed after two bytes", "\x1b[M *", true, InputKind::kScan, 3},
      {"Enter after it", "\x1b[M\r", false, InputKind::kScan, 3},
      {"a sequence after it", "\x1b[M\x1b[A", false, InputKind::kScan, 3},
      {"Alt+Ctrl+Del", "\x1b\x1b[M\x1b", false, InputKind::kIgnored, 4},
  };
  for (const Case& c : cases) {
    const DecodeResult r = DecodeInput(Bytes(c.bytes), c.final);
    EXPECT_EQ(r.consumed, c.consumed) << c.what;
    EXPECT_EQ(r.event.kind, c.kind) << c.what;
  }
  // Ctrl+Del has no key code: the keys after it come through.
  FakePlatform p;
  p.Start();
  p.terminal.Send("\x1b[M");
  // The codes of a, b and c are above 32 and would make a full report if they came within the
  // window. The extra 20 ms keep them outside it, so they must come out as typed keys.
  p.terminal.SendAfter(std::int64_t{EscDelayMs()} * 1000 + 20'000, "abc");
  EXPECT_EQ(KeyName(GetKeyCode()), KeyName('a'));
  EXPECT_EQ(KeyName(GetKeyCode()), KeyName('b'));
  EXPECT_EQ(KeyName(GetKeyCode()), KeyName('c'));
}

// ---- The decoding rules ----

struct DecodeCase {
  const char* what;
  std::string bytes;
  KeyList want;
};

TEST(DecodeInputTest, TerminalKeysBecomeKeyCodes) {
  const std::string esc = "\x1b";
  // An ordinary character after a dropped sequence shows that nothing more goes with it: ESC [ 1 ;
  // 6 P a gives just a. The row that begins with a zero byte states its length of 7, because a
  // string built from the bare literal would end at that zero. In the broken UTF-8 row C3 is
  // followed by (, which is not a continuation byte, so the C3 is dropped and the ( is kept as a
  // key.
  const DecodeCase cases[] = {
      // xterm
      {"F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", Keys({187, 188, 189, 190})},
      {"F5..F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       Keys({191, 192, 193, 194, 195, 196, 139, 140})},
      {"old F1..F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", Keys({187, 188, 189, 190})},
      {"Shift/Ctrl/Alt+F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", Keys({212, 222, 232})},
      {"Shift+F4 as SS3 with modifier", "\x1bO2S", Keys({215})},
      {"F-keys as ESC O 1 ; m P", "\x1bO1;2P\x1bO1;5Q\x1bO1;3R", Keys({212, 223, 234})},
      {"Shift+F5, Ctrl+F10, Alt+F7", "\x1b[15;2~\x1b[21;5~\x1b[18;3~", Keys({216, 231, 238})},
      {"F11/F12 with modifiers", "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;3~",
       Keys({141, 142, 143, 146})},
      {"Ctrl+Shift+F1 has no PC code", "\x1b[1;6Pa", Keys({'a'})},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", Keys({200, 208, 205, 203})},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", Keys({200, 208, 205, 203})},
      {"Home forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", Keys({199, 199, 199, 199})},
      {"End forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", Keys({207, 207, 207, 207})},
      {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", Keys({201, 209, 210, 211})},
      {"Ctrl+Left/Right/Home/End", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", Keys({243, 244, 247, 245})},
      {"Ctrl+PgUp/PgDn", "\x1b[5;5~\x1b[6;5~", Keys({138, 246})},
      {"Shift+arrow is the arrow", "\x1b[1;2A\x1b[1;2D", Keys({200, 203})},
      {"Ctrl+Up and Alt+Down are dropped", "\x1b[1;5A\x1b[1;3Bx", Keys({'x'})},
      // Linux console
      {"console F1..F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", Keys({187, 188, 189, 190, 191})},
      {"console Shift+F3, Shift+F10", "\x1b[25~\x1b[34~", Keys({214, 221})},
      // rxvt
      {"rxvt Ctrl+Left, Shift+F5", "\x1bOd\x1b[15$", Keys({243, 216})},
      // keypad in application mode
      {"keypad Enter and digits", "\x1bOM\x1bOq\x1bOy\x1bOk", Keys({13, '1', '9', '+'})},
      // plain keys
      {"Tab and Shift-Tab", "\t\x1b[Z", Keys({9, 143})},
      {"Backspace as 127 and 8", "\x7f\x08", Keys({8, 8})},
      {"Enter as 13 and 10", "\r\n", Keys({13, 13})},
      {"lone Esc", esc, Keys({27})},
      {"printable", " ~aZ09", Keys({' ', '~', 'a', 'Z', '0', '9'})},
      {"Ctrl+letters give their byte; 0 is no key",
       std::string("\x00\x01\x02\x07\x0b\x1c\x1f", 7), Keys({1, 2, 7, 11, 28, 31})},
      // Alt
      {"Alt-D either case", "\x1b" "d\x1b" "D", Keys({160, 160})},
      {"Alt letters at row ends", "\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", Keys({144, 153, 158, 166, 172, 178})},
      {"Alt-O and Alt-P alone", "\x1bO", Keys({152})},
      {"Alt-P then a key", "\x1bPx", Keys({153, 'x'})},
      {"Alt+digits stand for F1..F10", "\x1b" "1\x1b" "2\x1b" "7\x1b" "9\x1b" "0", Keys({187, 188, 193, 195, 196})},
      {"Alt+- and Alt+=", "\x1b-\x1b=", Keys({136, 137})},
      {"Esc Esc is one Esc", "\x1b\x1b", Keys({27})},
      {"Esc Esc before a letter", "\x1b\x1bq", Keys({27, 'q'})},
      {"Alt+Up has no code in either form", "\x1b\x1b[A\x1b[1;3A", Keys({})},
      {"Alt+F-keys in the Esc-prefixed form", "\x1b\x1bOP\x1b\x1b[24~", Keys({232, 146})},
      {"Alt with a modified key has no code", "\x1b\x1b[1;5P\x1b\x1b[Z", Keys({})},
      {"Alt+Ctrl+letter has no code", "\x1b\x01", Keys({})},
      {"Alt+punctuation is dropped", "\x1b.x", Keys({'x'})},
      // Typed UTF-8 outside ASCII makes no key, code page glyphs included.
      {"accented letters", "\xc3\xa9\xc3\xbc\xc3\x87", Keys({})},
      {"middle dot, shade, block", "\xc2\xb7\xe2\x96\x91\xe2\x96\x88", Keys({})},
      {"C1 controls as UTF-8", "\xc2\x9b" "A", Keys({'A'})},
      {"not in the code page", "\xe2\x82\xac\xf0\x9f\x98\x80x", Keys({'x'})},
      {"pictures of control codes stay out", "\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x98", Keys({})},
      {"broken UTF-8", "\xff\xc0\xaf\xc3(\xed\xa0\x80", Keys({'('})},
      {"truncated UTF-8 at the end", "\xe2\x96", Keys({})},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.want) << c.what;
  }
}

TEST(DecodeInputTest, UnknownSequencesAreDroppedWhole) {
  const DecodeCase cases[] = {
      {"device attributes", "\x1b[?1;2cA", Keys({'A'})},
      {"secondary attributes", "\x1b[>0;276;0cB", Keys({'B'})},
      {"cursor report", "\x1b[12;40RC", Keys({'C'})},
      {"focus in and out", "\x1b[I\x1b[OD", Keys({'D'})},
      {"paste brackets", "\x1b[200~hi\x1b[201~", Keys({'h', 'i'})},
      {"many parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11XE", Keys({'E'})},
      {"intermediate byte", "\x1b[2 qF", Keys({'F'})},
      {"modifyOtherKeys", "\x1b[27;5;13~G", Keys({'G'})},
      {"unknown tilde key", "\x1b[99~H", Keys({'H'})},
      {"unknown SS3", "\x1bOzI", Keys({'I'})},
      {"console unknown", "\x1b[[ZJ", Keys({'J'})},
      {"OSC with BEL", "\x1b]11;rgb:0000/0000/0000\x07K", Keys({'K'})},
      {"OSC with ST", "\x1b]0;a title\x1b\\L", Keys({'L'})},
      {"DCS", "\x1bP1$r0m\x1b\\M", Keys({'M'})},
      {"APC", "\x1b_Gi=1;OK\x1b\\N", Keys({'N'})},
      {"sequence cut by a new one", "\x1b[1;\x1b[A", Keys({200})},
      {"sequence cut by a control byte", "\x1b[1\rO", Keys({13, 'O'})},
      {"unfinished at the end", "\x1b[1;5", Keys({})},
      {"unterminated string at the end", "\x1b]0;tit", Keys({})},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.want) << c.what;
}

TEST(DecodeInputTest, ControlKeysAndConsumedCounts) {
  // The count tells where the next call has to begin. For Esc then Ctrl-C it is 1, so the 3 is
  // seen by itself next time and is an interrupt, whereas Esc with Ctrl+A is taken as one Alt key
  // without a code. In ESC [ M a CR the a could belong to a report, but the CR cannot, so the
  // key's three bytes are taken and the other two stay.
  struct Case {
    std::string bytes;
    InputKind kind;
    std::size_t consumed;
  } cases[] = {
      {"\x03x", InputKind::kInterrupt, 1},
      {"\x1a", InputKind::kSuspend, 1},
      {"\x1b\x03", InputKind::kChar, 1},  // Esc, then Ctrl-C keeps its meaning
      {"\x1b[15~x", InputKind::kScan, 5},
      {"\x1b[?1;2cx", InputKind::kIgnored, 7},
      {"\xc3\xa9x", InputKind::kIgnored, 2},
      {"\x01x", InputKind::kChar, 1},
      {"\x1b\x1b[<35;10;5M", InputKind::kChar, 1},  // Esc, then the report
      {"\x1b\x1b[1;5A", InputKind::kIgnored, 7},
      {"\x1b[Ma\r", InputKind::kScan, 3},  // st's Ctrl+Del, then a key
      {std::string("\x1b\x1b\x1b", 3), InputKind::kChar, 1},
  };
  for (const Case& c : cases) {
    DecodeResult r = DecodeInput(Bytes(c.bytes), false);
    EXPECT_EQ(r.event.kind, c.kind) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(r.consumed, c.consumed) << ::testing::PrintToString(c.bytes);
  }
}

TEST(DecodeInputTest, UnfinishedSequencesWaitUnlessFinal) {
  // Beginnings that could still grow: an Esc alone, a CSI or SS3 sequence without its last byte, a
  // report lacking a coordinate, a character missing a byte, a control string without its end.
  const std::string prefixes[] = {
      "\x1b",        "\x1b[",      "\x1b[1;5", "\x1bO", "\x1bO2",          "\x1b[[",
      "\x1b[<0;10",  "\x1b[M !",   "\xc3",     "\xf0\x9f\x98", "\x1b]0;title", "\x1b]0;t\x1b",
      "\x1bP",       "\x1b\x1b",   "\x1b\xc3",
  };
  for (const std::string& p : prefixes) {
    EXPECT_EQ(DecodeInput(Bytes(p), false).consumed, 0u) << ::testing::PrintToString(p);
    DecodeResult r = DecodeInput(Bytes(p), true);
    // With final set nothing more will come, so at least one byte must go, or a caller that loops
    // until its buffer is empty would not finish. Taking more than there is would run past the
    // buffer.
    EXPECT_GT(r.consumed, 0u) << ::testing::PrintToString(p);
    EXPECT_LE(r.consumed, p.size()) << ::testing::PrintToString(p);
  }
  EXPECT_EQ(DecodeInput({}, true).consumed, 0u);
}

TEST(DecodeInputTest, OverlongSequencesAreCutSoTheBufferCannotStall) {
  for (std::string start : {"\x1b[", "\x1b]", "\x1bP1"}) {
    // A semicolon ends none of these sequences, so the decoder could wait for ever on 2000 of
    // them. Although final is false, it has to give up and consume between 1 and 512 bytes, which
    // lets the caller's buffer drain. The 1 after ESC P makes that one a control string, since ESC
    // P can also be Alt-P.
    std::string s = start + std::string(2000, ';');
    DecodeResult r = DecodeInput(Bytes(s), false);
    EXPECT_GT(r.consumed, 0u) << start.substr(1);
    EXPECT_LE(r.consumed, 512u) << start.substr(1);
    EXPECT_EQ(r.event.kind, InputKind::kIgnored);
  }
}

TEST(DecodeInputTest, MouseReports) {
  // Builds a report in the older form, adding 32 to button, column and row so that none is a
  // control byte. Button 2 at column 1, row 1 becomes 34, 33, 33.
  auto x10 = [](int b, int col, int row) {
    return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(32 + col) +
           static_cast<char>(32 + row);
  };
  struct Case {
    // In the button number 3 means no button, 16 is Ctrl, 32 motion and 64 the wheel: 35 is 32 +
    // 3, a move with nothing held. A drag, 32 with the left button, comes out as kNone with motion
    // set too. An SGR release still names its button, but the X10 form sends 3 for a release, so
    // there the button is kNone and press is false. A column of 99999999 is held at 9999.
    std::string bytes;
    MouseButton button;
    bool press, motion;
    int col, row;
  } cases[] = {
      {seq::MousePress(0, 10, 5), MouseButton::kLeft, true, false, 10, 5},
      {seq::MouseRelease(0, 10, 5), MouseButton::kLeft, false, false, 10, 5},
      {seq::MousePress(2, 80, 25), MouseButton::kRight, true, false, 80, 25},
      {seq::MousePress(1, 3, 3), MouseButton::kMiddle, true, false, 3, 3},
      {seq::MousePress(64, 3, 4), MouseButton::kWheelUp, true, false, 3, 4},
      {seq::MousePress(65, 3, 4), MouseButton::kWheelDown, true, false, 3, 4},
      {seq::MouseMove(20, 7), MouseButton::kNone, false, true, 20, 7},
      {"\x1b[<32;21;7M", MouseButton::kNone, false, true, 21, 7},    // drag
      {"\x1b[<16;2;2M", MouseButton::kLeft, true, false, 2, 2},      // Ctrl+click
      {"\x1b[<0;99999999;1M", MouseButton::kLeft, true, false, 9999, 1},
      {x10(0, 10, 5), MouseButton::kLeft, true, false, 10, 5},
      {x10(2, 1, 1), MouseButton::kRight, true, false, 1, 1},
      {x10(3, 10, 5), MouseButton::kNone, false, false, 10, 5},      // release
      {x10(64, 4, 4), MouseButton::kWheelUp, true, false, 4, 4},
      {x10(35, 30, 12), MouseButton::kNone, false, true, 30, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    DecodeResult r = DecodeInput(Bytes(c.bytes + "x"), false);
    EXPECT_EQ(r.consumed, c.bytes.size());
    ASSERT_EQ(r.event.kind, InputKind::kMouse);
    EXPECT_EQ(r.event.button, c.button);
    EXPECT_EQ(r.event.press, c.press);
    EXPECT_EQ(r.event.motion, c.motion);
    // Positions are passed on counting from 1 as the terminal sends them, without being cut to the
    // screen's size: column 9999 comes through.
    EXPECT_EQ(r.event.col, c.col);
    EXPECT_EQ(r.event.row, c.row);
  }
  // Sideways wheel and extra buttons make nothing.
  for (std::string s : {seq::MousePress(66, 1, 1), seq::MousePress(128, 1, 1), std::string("\x1b[<0;1M")})
    EXPECT_EQ(DecodeInput(Bytes(s), true).event.kind, InputKind::kIgnored) << ::testing::PrintToString(s);
}

}  // namespace
}  // namespace kelbo
