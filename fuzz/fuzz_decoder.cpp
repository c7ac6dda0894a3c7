// DecodeInput over arbitrary bytes: it always moves on when told nothing more
// comes, never reads past the input, waits only on a short unfinished tail,
// and a decision made without the end is the one made with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "toolkit/keys.h"

namespace {

// The input buffer of the key layer holds more than this.
constexpr std::size_t kLongestWait = 512;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Same(const kelbo::DecodeResult& a, const kelbo::DecodeResult& b) {
  return a.consumed == b.consumed && a.event.kind == b.event.kind && a.event.value == b.event.value &&
         a.event.button == b.event.button && a.event.press == b.event.press &&
         a.event.motion == b.event.motion && a.event.col == b.event.col && a.event.row == b.event.row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> all(data, size);
  std::size_t pos = 0;
  while (pos < size) {
    const auto rest = all.subspan(pos);
    const kelbo::DecodeResult fin = kelbo::DecodeInput(rest, true);
    Check(fin.consumed > 0 && fin.consumed <= rest.size());
    if (fin.event.kind == kelbo::InputKind::kChar) Check(fin.event.value != 0);

    const kelbo::DecodeResult more = kelbo::DecodeInput(rest, false);
    Check(more.consumed <= rest.size());
    if (more.consumed == 0) {
      Check(rest.size() < kLongestWait);
    } else {
      Check(Same(more, fin));
      // Once a short prefix decides, the bytes after it change nothing.
      for (std::size_t k = 1; k <= rest.size() && k <= 16; ++k) {
        const kelbo::DecodeResult early = kelbo::DecodeInput(rest.first(k), false);
        if (early.consumed == 0) continue;
        Check(Same(early, more));
        break;
      }
    }
    pos += fin.consumed;
  }
  return 0;
}
