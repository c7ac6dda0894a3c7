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
#include <string_view>

#include "tests/support/fakes.h"
#include "toolkit/field.h"
#include "toolkit/keys.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The chunks of terminal input, each after its delay, on the tests' own
// scripted terminal.
void Script(kelbo::testing::FakeTerminal& terminal, const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  while (pos < size) {
    const std::uint8_t ctl = data[pos++];
    const std::size_t n = std::min<std::size_t>((ctl & 15u) + 1u, size - pos);
    if (n == 0) break;
    terminal.SendAfter((ctl >> 4) * 10'000,
                       std::string_view(reinterpret_cast<const char*>(data + pos), n));
    pos += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t col = data[0], row = data[1], width = data[2], exits = data[3];
  const std::size_t text_len = std::min<std::size_t>(data[4] % 64, size - 5);
  kelbo::Text text(std::string_view(reinterpret_cast<const char*>(data + 5), text_len));
  const std::size_t head = 5 + text_len;

  kelbo::testing::FakePlatform fp;
  Script(fp.terminal, data + head, size - head);
  fp.Start();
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
