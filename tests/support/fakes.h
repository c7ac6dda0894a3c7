// Fakes for the platform seam: a scripted terminal, a settable clock, a
// recording speaker and a scripted random source, plus helpers that start the
// toolkit on them and read the screen model back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/keys.h"
#include "toolkit/platform.h"
#include "toolkit/screen.h"

namespace kelbo::testing {

// Byte sequences an xterm-compatible terminal sends.
namespace seq {
inline constexpr std::string_view kF1 = "\x1bOP", kF2 = "\x1bOQ", kF3 = "\x1bOR", kF4 = "\x1bOS";
inline constexpr std::string_view kF5 = "\x1b[15~", kF6 = "\x1b[17~", kF7 = "\x1b[18~",
                                  kF8 = "\x1b[19~", kF9 = "\x1b[20~", kF10 = "\x1b[21~",
                                  kF11 = "\x1b[23~", kF12 = "\x1b[24~";
inline constexpr std::string_view kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C",
                                  kLeft = "\x1b[D", kHome = "\x1b[H", kEnd = "\x1b[F";
inline constexpr std::string_view kIns = "\x1b[2~", kDel = "\x1b[3~", kPgUp = "\x1b[5~",
                                  kPgDn = "\x1b[6~";
inline constexpr std::string_view kEnter = "\r", kTab = "\t", kBackTab = "\x1b[Z",
                                  kBackspace = "\x7f", kEsc = "\x1b", kAltD = "\x1b" "d",
                                  kCtrlC = "\x03";
// SGR mouse reports; col and row from 1.
std::string MousePress(int button, int col, int row);    // button 0 left, 2 right, 64/65 wheel
std::string MouseRelease(int button, int col, int row);
std::string MouseMove(int col, int row);
}  // namespace seq

class FakeClock : public Clock {
 public:
  std::int64_t now_us = 1'000'000;
  // Time that passes on every reading, so that code which only looks at the
  // clock (a loop at full speed) still sees it move.
  std::int64_t tick_us = 0;
  TimeOfDay local{10, 30, 0, 5};
  // When set, the time of day moves on a minute for every that many
  // microseconds of the clock, so that each time line tells when it was made.
  std::int64_t us_per_minute = 0;
  std::int64_t NowUs() override {
    std::int64_t t = now_us;
    now_us += tick_us;
    return t;
  }
  TimeOfDay LocalTime() override {
    if (us_per_minute <= 0) return local;
    TimeOfDay t = local;
    const std::int64_t minutes = t.hours * 60 + t.minutes + now_us / us_per_minute;
    t.hours = static_cast<int>(minutes / 60 % 24);
    t.minutes = static_cast<int>(minutes % 60);
    return t;
  }
  void Advance(std::int64_t us) { now_us += us; }
};

// A terminal whose input is a script of byte chunks, each arriving at a time on
// the fake clock. Waiting advances the clock instead of sleeping. Once the
// script is used up, a wait without a time limit reports a hangup, so a test
// that runs out of keys ends instead of hanging.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(FakeClock* clock) : clock_(clock) {}

  // Input arriving now (or after the chunks before it).
  void Send(std::string_view bytes);
  // Input arriving delay_us after the previous chunk (or after now).
  void SendAfter(std::int64_t delay_us, std::string_view bytes);
  // A signal or hangup instead of bytes, after the chunks before it.
  void SendEnd(InputEnd end);
  bool ScriptDone() const { return script_.empty(); }

  void Present(const ScreenModel& model, bool force) override;
  ReadResult Read(std::uint8_t* buf, std::size_t cap, std::int64_t timeout_us) override;
  void Suspend() override { ++suspends; }
  void Shutdown() override { ++shutdowns; }

  int presents = 0, forced_presents = 0, suspends = 0, shutdowns = 0, reads = 0;
  // Called with every model presented, when set.
  std::function<void(const ScreenModel&, bool force)> on_present;
  ScreenModel last_presented{};
  // The last few screens shown with force (those a user saw at a key wait).
  std::deque<ScreenModel> forced_frames;
  // Time the fake clock was moved on by waits.
  std::int64_t total_waited_us = 0;

 private:
  struct Chunk {
    std::int64_t at_us;
    std::string bytes;
    InputEnd end = InputEnd::kNone;
  };
  std::int64_t LastTime() const;
  FakeClock* clock_;
  std::deque<Chunk> script_;
};

class FakeSpeaker : public Speaker {
 public:
  explicit FakeSpeaker(FakeClock* clock) : clock_(clock) {}
  struct Event {
    std::int64_t at_us;
    unsigned hz;  // 0: off
  };
  std::vector<Event> events;
  void ToneOn(unsigned hz) override { events.push_back({clock_->now_us, hz}); }
  void ToneOff() override { events.push_back({clock_->now_us, 0}); }

  struct Tone {
    unsigned hz;
    std::int64_t ms;
  };
  // The tones played, each with its length up to the next event.
  std::vector<Tone> Tones() const;

 private:
  FakeClock* clock_;
};

// Returns the scripted values in order, then a fixed pseudo-random sequence.
// Below takes one value (modulo n); a week's drawing (Next64) takes the next
// six numbers and gets the word that draws them, or a queued word as it is.
class ScriptedRandom : public RandomSource {
 public:
  // A number n queued is the value n - 1 (what Below(49) gives for it); a
  // word is for Next64 alone.
  struct Entry {
    std::uint64_t value;
    bool word = false;
  };
  std::deque<Entry> script;
  std::uint64_t state = 12345;
  int seeds = 0;
  std::uint32_t Below(std::uint32_t n) override;
  // The word whose drawing (game/drawing.h) gives the next six numbers queued,
  // drawn in this order: its indices are each number's rank among those not
  // yet drawn, cut back into the word (game/week_cut.h). A number
  // already in the drawing is passed over, as drawing one number at a time
  // draws again; past the queue the numbers come from the fixed sequence as
  // Below(49) takes them, so that its drawings stay those of drawing one
  // number at a time.
  std::uint64_t Next64() override;
  void SeedFromClock() override { ++seeds; }
  // Queues numbers to be drawn or picked: PickOneNumber, DrawOneNumber and a
  // week's drawing give these numbers in this order.
  void QueueNumbers(std::initializer_list<int> numbers);
  // Queues words for the drawing to cut as they are (a word in the biased zone, say).
  void QueueWords(std::initializer_list<std::uint64_t> words);

 private:
  std::uint64_t Step();
};

// Everything a test needs. Start() puts the toolkit on it, fresh: the start
// of the toolkit's tests; the layers above reset their own state as well
// (sim/program_state.h lists the order). A platform that dies while the
// toolkit runs on it leaves the toolkit on none.
struct FakePlatform {
  FakeClock clock;
  FakeTerminal terminal{&clock};
  FakeSpeaker speaker{&clock};
  ScriptedRandom random;
  FakePlatform() = default;
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;
  ~FakePlatform();
  Platform platform() { return Platform{&terminal, &speaker, &clock, &random}; }
  // InitToolkit on the fakes.
  void Start();
};

// The screen as 25 lines of code page 437 bytes turned into UTF-8 glyphs,
// and as 25 lines of two hex digits per cell for the attributes.
std::string ScreenGlyphs(const ScreenModel& model);
std::string ScreenAttrs(const ScreenModel& model);
// The text of one row (1..25), code page 437 bytes as they are.
std::string RowText(const ScreenModel& model, int row);
std::string RowText(int row);  // of Screen()

// Cells as (column, row), for comparing which cells a write touched.
using CellPos = std::pair<int, int>;
// Every cell that differs between two models.
std::set<CellPos> ChangedCells(const ScreenModel& before, const ScreenModel& after);
// The cells of the rectangle from (x1, y1) to (x2, y2), and of its edges only.
std::set<CellPos> Rect(int x1, int y1, int x2, int y2);
std::set<CellPos> Border(int x1, int y1, int x2, int y2);

// Compares the screen with the golden file tests/<relative_path> (glyphs, a
// blank line, attributes). Empty when equal, else a readable diff. With
// KELBO_UPDATE_GOLDEN=1 in the environment the file is written instead.
std::string CompareWithGolden(const ScreenModel& model, const std::string& relative_path);

// The Unicode glyph used in golden files for a code page 437 byte.
std::string GoldenGlyph(std::uint8_t ch);

}  // namespace kelbo::testing
