// All 256 code page bytes on one screen through the real terminal backend,
// rows 1 to 4 of 64 bytes each, until a key or a minute has passed: what the
// end-to-end round trip of the code page reads back.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/backend/terminal.h"
#include "toolkit/screen.h"

int main() {
  std::string error;
  std::unique_ptr<kelbo::CursesTerminal> terminal = kelbo::CursesTerminal::Open({}, &error);
  if (!terminal) {
    std::fprintf(stderr, "cp437_page: %s\n", error.c_str());
    return 1;
  }
  kelbo::ScreenModel model{};
  for (int b = 0; b < 256; ++b)
    model.At(1 + b % 64, 1 + b / 64) = kelbo::Cell{static_cast<std::uint8_t>(b), 0x07};
  model.shape = kelbo::kCursorHidden;
  terminal->Present(model, true);
  std::uint8_t key = 0;
  terminal->Read(&key, 1, 60'000'000);
  terminal->Shutdown();
  return 0;
}
