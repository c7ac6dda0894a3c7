// The terminal on ncursesw: renders the screen model and nothing else. Input
// is read raw from the terminal's file descriptor (toolkit/keys.cpp decodes
// it); signals arrive through a self-pipe so that a wait wakes for them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/backend/look.h"
#include "toolkit/platform.h"
#include "toolkit/screen.h"

namespace kelbo {

class CursesTerminal : public Terminal {
 public:
  struct Options {
    int in_fd = 0;
    int out_fd = 1;
    const char* term = nullptr;  // terminal type; nullptr: $TERM
  };
  // Enters full-screen mode; nothing and *error on failure. One at a time.
  static std::unique_ptr<CursesTerminal> Open(const Options& options, std::string* error);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void Present(const ScreenModel& model, bool force) override;
  ReadResult Read(std::uint8_t* buf, std::size_t cap, std::int64_t timeout_us) override;
  void Suspend() override;
  void Shutdown() override;

  backend::ColorMode color_mode() const;
  bool utf8() const;

  // Frames a second at most for Present without force.
  static constexpr std::int64_t kFrameUs = 1'000'000 / 60;

  struct State;

 private:
  explicit CursesTerminal(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
  // Kept here so that the calls that have nothing to do cost one clock read.
  std::int64_t next_frame_us_ = 0;
};

}  // namespace kelbo
