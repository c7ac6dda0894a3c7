// The emulator's workaround: repeats of the last character (CSI n b) written out before libvterm sees them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelbo::e2e {

// Rewrites "repeat the last character" (CSI n b) as the characters
// themselves. libvterm 0.1.4 gets a repeat that ends in the next-to-last
// column wrong (it starts a pending wrap there), which shifts everything after
// it; real terminals do not. Keeps its state between chunks.
class RepeatExpander {
 public:
  std::string Filter(std::string_view in);

 private:
  enum class State : std::uint8_t { kGround, kEsc, kCsi, kString, kStringEsc };
  State state_ = State::kGround;
  std::string last_;     // the bytes of the last graphic character
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
  int utf8_left_ = 0;
};

}  // namespace kelbo::e2e
