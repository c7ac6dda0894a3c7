// The terminal: renders the screen model through the terminfo entry's strings
// into a buffer that a non-blocking writer sends, so that no wait or write
// outlasts a signal. Input is read raw from the terminal's file descriptor
// (toolkit/keys.cpp decodes it). The signals (terminal_signals.*), the input
// reader (terminal_input.*) and the rendering (terminal_render.*) live apart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/backend/look.h"
#include "toolkit/backend/terminal_render.h"
#include "toolkit/platform.h"
#include "toolkit/screen.h"

namespace kelbo {

class CursesTerminal : public Terminal {
 public:
  struct Options {
    int in_fd = 0;
    int out_fd = 1;
    const char* term = nullptr;  // terminal type; nullptr: $TERM
    // Whether the close-down releases the terminal entry, for another Open
    // in the same process. A program that ends right after leaves it: the
    // library's release trips over what a failed allocation inside it left.
    bool release_entry = true;
  };
  // Enters full-screen mode; nothing and *error on failure. One at a time.
  static std::unique_ptr<CursesTerminal> Open(const Options& options, std::string* error);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // While the terminal is too small for the screen it shows the size notice
  // and TooSmall says so; Read returns when the notice goes up or down.
  void Present(const ScreenModel& model, bool force) override;
  ReadResult Read(std::uint8_t* buf, std::size_t cap, std::int64_t timeout_us) override;
  bool TooSmall() const override;
  void Suspend() override;
  // Restores the terminal without waiting for output that does not go.
  void Shutdown() override;
  // The unsent frame dropped, the mode resets and then the farewell written
  // as the terminal takes them, up to one deadline; then the terminal is
  // restored as by Shutdown.
  void Leave(std::string_view farewell) override;
  // Shutdown for a way out cut short by a failure: the terminal restored at
  // once, with nothing that could fail again.
  void ShutdownAfterFailure();

  backend::ColorMode color_mode() const;
  bool utf8() const;
  // The terminal's own key strings from its terminfo entry, read at Open,
  // for the key decoder to take alongside its tables.
  const std::vector<backend::TerminfoKey>& key_strings() const;

  struct State;

 private:
  explicit CursesTerminal(std::unique_ptr<State> state);
  static void PutTerminalBack(bool unload);
  std::unique_ptr<State> s_;
};

}  // namespace kelbo
