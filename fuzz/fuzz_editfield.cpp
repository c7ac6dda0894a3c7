// EditField fed by the fuzz input as terminal bytes, edit after edit, until
// the input runs out and the terminal hangs up.
//
// Input: col, row, width, exit-key choice, length of the starting text, the
// text, then chunks of terminal input, each a control byte (low nibble: 1..16
// bytes follow; high nibble: arrives 0..150 ms after the one before) and its
// bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolkit/field.h"
#include "toolkit/keys.h"
#include "toolkit/platform.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

class FuzzClock : public kelbo::Clock {
 public:
  std::int64_t now_us = 1'000'000;
  std::int64_t NowUs() override { return now_us; }
  kelbo::TimeOfDay LocalTime() override { return {}; }
};

class FuzzTerminal : public kelbo::Terminal {
 public:
  FuzzTerminal(FuzzClock* clock, const std::uint8_t* data, std::size_t size)
      : clock_(clock), data_(data), size_(size) {
    NextChunk();
  }

  void Present(const kelbo::ScreenModel&, bool) override {}

  kelbo::ReadResult Read(std::uint8_t* buf, std::size_t cap, std::int64_t timeout_us) override {
    kelbo::ReadResult r;
    if (left_ == 0) {
      if (timeout_us < 0) {
        r.end = kelbo::InputEnd::kHangup;
      } else {
        clock_->now_us += timeout_us;
      }
      return r;
    }
    if (arrives_us_ > clock_->now_us) {
      if (timeout_us >= 0 && arrives_us_ - clock_->now_us > timeout_us) {
        clock_->now_us += timeout_us;
        return r;
      }
      clock_->now_us = arrives_us_;
    }
    const std::size_t n = std::min(cap, left_);
    std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    left_ -= n;
    r.count = n;
    if (left_ == 0) NextChunk();
    return r;
  }

 private:
  void NextChunk() {
    if (pos_ >= size_) return;
    const std::uint8_t ctl = data_[pos_++];
    left_ = std::min<std::size_t>((ctl & 15u) + 1u, size_ - pos_);
    arrives_us_ = clock_->now_us + (ctl >> 4) * 10'000;
  }

  FuzzClock* clock_;
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0, left_ = 0;
  std::int64_t arrives_us_ = 0;
};

class FuzzSpeaker : public kelbo::Speaker {
 public:
  void ToneOn(unsigned) override {}
  void ToneOff() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t col = data[0], row = data[1], width = data[2], exits = data[3];
  const std::size_t text_len = std::min<std::size_t>(data[4] % 64, size - 5);
  kelbo::Text text(std::string_view(reinterpret_cast<const char*>(data + 5), text_len));
  const std::size_t head = 5 + text_len;

  FuzzClock clock;
  FuzzTerminal terminal(&clock, data + head, size - head);
  FuzzSpeaker speaker;
  kelbo::InitToolkit(kelbo::Platform{&terminal, &speaker, &clock, nullptr});
  if (exits & 1) {
    kelbo::FieldExitKeys.reset();
    for (int k : {9, 196, 200, 208}) kelbo::FieldExitKeys.set(static_cast<std::size_t>(k));
  }
  kelbo::FieldErrorBeep = (exits & 2) != 0;
  kelbo::GotoXY(5, 5);

  try {
    for (;;) {
      const kelbo::Text before = text;
      kelbo::EditField(col, row, width, "", 0, text);
      const std::uint8_t k = kelbo::LastExitKey;
      if (k == 27 || k == 132) {
        Check(text == before);
      } else {
        Check(k == 13 || k == 133 || kelbo::FieldExitKeys.test(k));
        Check(text.size() <= width);
      }
      // The cursor is back where it was.
      Check(kelbo::CursorCol() == 5 && kelbo::CursorRow() == 5);
    }
  } catch (const kelbo::ProgramExit& e) {
    Check(e.code == 129 || e.code == 255);
  }
  return 0;
}
