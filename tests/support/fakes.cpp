/*
 * Carries out the test doubles on one shared fake clock: input is queued as timed chunks, and
 * reading it moves the clock instead of sleeping, so the speaker's events are stamped with the
 * same time. The scripted random source serves queued values first and then a fixed sequence.
 * Starting a platform hands the toolkit pointers to its members, and its destructor takes them
 * back. The remaining helpers turn a screen model into text or cell sets, and compare it with a
 * stored golden file.
 */
#include "tests/support/fakes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "game/week_cut.h"
#include "toolkit/cp437.h"
#include "toolkit/toolkit.h"

namespace kelbo::testing {

namespace seq {
std::string MousePress(int button, int col, int row) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
         std::to_string(row) + "M";
}
std::string MouseRelease(int button, int col, int row) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
         std::to_string(row) + "m";
}
std::string MouseMove(int col, int row) {
  // In SGR reports 35 is 32 for motion plus 3 for no button held.
  return "\x1b[<35;" + std::to_string(col) + ";" + std::to_string(row) + "M";
}
}  // namespace seq

// Never earlier than the last queued chunk or the clock, so arrival times in the script never go
// down. With the clock at 1,000,000 and nothing queued, two SendAfter(500) calls arrive at
// 1,000,500 and 1,001,000.
std::int64_t FakeTerminal::LastTime() const {
  return script_.empty() ? clock_->now_us : std::max(script_.back().at_us, clock_->now_us);
}

void FakeTerminal::Send(std::string_view bytes) { script_.push_back({LastTime(), std::string(bytes)}); }

void FakeTerminal::SendAfter(std::int64_t delay_us, std::string_view bytes) {
  script_.push_back({LastTime() + delay_us, std::string(bytes)});
}

void FakeTerminal::SendEnd(InputEnd end) { script_.push_back({LastTime(), {}, end}); }

void FakeTerminal::Present(const ScreenModel& model, bool force) {
  ++presents;
  // Runs before the model is stored, so the callback still finds the previous screen in
  // last_presented, though presents already counts this one.
  if (on_present) on_present(model, force);
  if (force) {
    ++forced_presents;
    forced_frames.push_back(model);
    if (forced_frames.size() > 8) forced_frames.pop_front();
  }
  last_presented = model;
}

ReadResult FakeTerminal::Read(std::uint8_t* buf, std::size_t cap, std::int64_t timeout_us) {
  ++reads;
  ReadResult r;
  if (script_.empty()) {
    if (timeout_us < 0) {
      r.end = InputEnd::kHangup;
      return r;
    }
    clock_->Advance(timeout_us);
    total_waited_us += timeout_us;
    return r;
  }
  Chunk& c = script_.front();
  if (c.at_us > clock_->now_us) {
    std::int64_t wait = c.at_us - clock_->now_us;
    // The chunk lies beyond the time limit: the whole limit passes, nothing is returned, and the
    // chunk stays queued. A negative timeout waits for as long as the chunk needs.
    if (timeout_us >= 0 && wait > timeout_us) {
      clock_->Advance(timeout_us);
      total_waited_us += timeout_us;
      return r;
    }
    clock_->Advance(wait);
    total_waited_us += wait;
  }
  if (c.end != InputEnd::kNone) {
    r.end = c.end;
    script_.pop_front();
    return r;
  }
  std::size_t n = std::min(cap, c.bytes.size());
  std::memcpy(buf, c.bytes.data(), n);
  // What did not fit in buf stays at the front with its old arrival time, so the next Read gets it
  // without waiting.
  c.bytes.erase(0, n);
  r.count = n;
  if (c.bytes.empty()) script_.pop_front();
  return r;
}

std::vector<FakeSpeaker::Tone> FakeSpeaker::Tones() const {
  std::vector<Tone> out;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].hz == 0) continue;
    // The next event ends a tone, whether it is an off or another tone. A tone with no event after
    // it has no known end and counts as 0 ms.
    std::int64_t end = i + 1 < events.size() ? events[i + 1].at_us : events[i].at_us;
    out.push_back({events[i].hz, (end - events[i].at_us) / 1000});
  }
  return out;
}

std::uint64_t ScriptedRandom::Step() {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  // The low bits of a generator modulo a power of two repeat quickly, so only the top 31 are used.
  return state >> 33;
}

std::uint32_t ScriptedRandom::Below(std::uint32_t n) {
  // Guards the modulo below, and leaves the script and the state untouched.
  if (n == 0) return 0;
  if (!script.empty()) {
    const Entry e = script.front();
    script.pop_front();
    return static_cast<std::uint32_t>(e.value % n);
  }
  return static_cast<std::uint32_t>(Step() % n);
}

std::uint64_t ScriptedRandom::Next64() {
  if (!script.empty() && script.front().word) {
    const std::uint64_t w = script.front().value;
    script.pop_front();
    return w;
  }
  std::array<std::uint32_t, 6> ranks{};
  std::uint64_t drawn = 0;
  for (std::size_t j = 0; j < 6; ++j) {
    std::uint32_t n = 0;
    do {
      // A queued word met partway through a drawing stays in the queue, and the numbers still
      // needed come from Step.
      if (!script.empty() && !script.front().word) {
        n = static_cast<std::uint32_t>(script.front().value % 49) + 1;
        script.pop_front();
      } else {
        n = static_cast<std::uint32_t>(Step() % 49) + 1;
      }
    } while ((drawn >> n) & 1);
    // Its rank among the numbers not yet drawn: those below it, less the drawn ones.
    ranks[j] = n - 1 - static_cast<std::uint32_t>(std::popcount(drawn & ((std::uint64_t{1} << n) - 1)));
    // Bit n stands for number n, so the mask above counts the drawn numbers below n. Drawing 5, 3,
    // 10 gives ranks 4, 2 and 9 - 2 = 7.
    drawn |= std::uint64_t{1} << n;
  }
  return WordForSixIndices(ranks);
}

void ScriptedRandom::QueueNumbers(std::initializer_list<int> numbers) {
  // Stored one lower because both readers count from 0: 7 is kept as 6, which Below(49) returns as
  // 6 and Next64 turns back into 7.
  for (int v : numbers) script.push_back({static_cast<std::uint64_t>(v - 1)});
}

void ScriptedRandom::QueueWords(std::initializer_list<std::uint64_t> words) {
  for (std::uint64_t w : words) script.push_back({w, true});
}

void FakePlatform::Start() { InitToolkit(platform()); }

FakePlatform::~FakePlatform() {
  const Platform& p = CurrentPlatform();
  // Resets only if the toolkit still points at one of these members, which are about to die; a
  // platform started later is left running.
  if (p.terminal == &terminal || p.speaker == &speaker || p.clock == &clock ||
      p.random == &random)
    ResetToolkit();
}

std::string GoldenGlyph(std::uint8_t ch) { return Cp437ToUtf8(ch); }

std::string ScreenGlyphs(const ScreenModel& model) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) out += GoldenGlyph(model.At(c, r).ch);
    out += '\n';
  }
  return out;
}

std::string ScreenAttrs(const ScreenModel& model) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      std::uint8_t a = model.At(c, r).attr;
      out += hex[a >> 4];
      out += hex[a & 15];
    }
    out += '\n';
  }
  return out;
}

std::string RowText(const ScreenModel& model, int row) {
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c) out += static_cast<char>(model.At(c, row).ch);
  // One byte per cell, not UTF-8, so column c is at index c - 1.
  return out;
}

std::string RowText(int row) { return RowText(Screen(), row); }

std::set<CellPos> ChangedCells(const ScreenModel& before, const ScreenModel& after) {
  std::set<CellPos> out;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      if (!(before.At(c, r) == after.At(c, r))) out.insert({c, r});
  return out;
}

std::set<CellPos> Rect(int x1, int y1, int x2, int y2) {
  std::set<CellPos> out;
  for (int r = y1; r <= y2; ++r)
    for (int c = x1; c <= x2; ++c) out.insert({c, r});
  return out;
}

std::set<CellPos> Border(int x1, int y1, int x2, int y2) {
  std::set<CellPos> out;
  // Corners are inserted by both loops, and the set keeps one of each.
  for (int c = x1; c <= x2; ++c) out.insert({c, y1}), out.insert({c, y2});
  for (int r = y1; r <= y2; ++r) out.insert({x1, r}), out.insert({x2, r});
  return out;
}

namespace {
// Splitting with getline means a missing newline at the very end makes no difference.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line)) v.push_back(line);
  return v;
}
}  // namespace

std::string CompareWithGolden(const ScreenModel& model, const std::string& relative_path) {
  std::string path = std::string(KELBO_SOURCE_DIR) + "/tests/" + relative_path;
  std::string actual = ScreenGlyphs(model) + "\n" + ScreenAttrs(model);
  const char* update = std::getenv("KELBO_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    // Writing counts as a match, so an updating run reports no difference here.
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "missing golden file " + path + " (run with KELBO_UPDATE_GOLDEN=1 to write it)";
  std::stringstream buf;
  buf << in.rdbuf();
  std::vector<std::string> want = Lines(buf.str()), got = Lines(actual);
  std::ostringstream diff;
  std::size_t n = std::max(want.size(), got.size());
  int shown = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::string w = i < want.size() ? want[i] : "<none>";
    std::string g = i < got.size() ? got[i] : "<none>";
    if (w == g) continue;
    bool attrs = i > kScreenRows;
    int row = attrs ? static_cast<int>(i) - kScreenRows : static_cast<int>(i) + 1;
    diff << (attrs ? "attributes" : "glyphs") << " row " << row << ":\n  want: " << w
         << "\n  got:  " << g << "\n";
    // Stops after twelve differing lines to keep the failure message readable.
    if (++shown >= 12) {
      diff << "  ...\n";
      break;
    }
  }
  return diff.str();
}

}  // namespace kelbo::testing
