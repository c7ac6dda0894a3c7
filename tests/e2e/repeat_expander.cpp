// The emulator's workaround: CSI n b written out as the characters it repeats.
#include "tests/e2e/repeat_expander.h"

namespace kelbo::e2e {

// Copies terminal output through a state machine that holds back each escape sequence or
// multi-byte character until it is complete, then passes it on whole or, for a repeat, writes the
// last graphic character again. The held bytes, the state and that character survive between
// calls, so input may be cut anywhere, but one object must see one stream in order.
std::string RepeatExpander::Filter(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kGround:
        if (utf8_left_ > 0) {
          if ((b & 0xC0) == 0x80) {
            pending_ += c;
            if (--utf8_left_ == 0) {
              out += pending_;
              last_ = pending_;
              pending_.clear();
            }
            continue;
          }
          out += pending_;  // a broken character: passed on as it came
          pending_.clear();
          utf8_left_ = 0;
        }
        if (b == 0x1B) {
          pending_ = c;
          state_ = State::kEsc;
        } else if (b >= 0xC2 && b <= 0xF4) {
          pending_ = c;
          utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        } else {
          out += c;
          // Control characters and DEL leave last_ alone, so a repeat after a newline still
          // repeats the character before it.
          if (b >= 0x20 && b != 0x7F) last_ = std::string(1, c);
        }
        break;
      case State::kEsc:
        pending_ += c;
        if (b == '[') {
          state_ = State::kCsi;
        } else if (b == ']' || b == 'P' || b == '_' || b == '^') {
          // String sequences are held up to BEL or Esc \, so their text never becomes the
          // character to repeat.
          state_ = State::kString;
        } else if (b < 0x20 || b > 0x2F) {  // anything but an intermediate ends it
          out += pending_;
          pending_.clear();
          state_ = State::kGround;
        }
        break;
      case State::kCsi:
        pending_ += c;
        if (b >= 0x40 && b <= 0x7E) {
          // Drops Esc and [ in front and the final byte: for Esc [ 1 2 b the length is 5, leaving
          // the 2 characters "12".
          std::string_view params = std::string_view(pending_).substr(2, pending_.size() - 3);
          bool digits = params.find_first_not_of("0123456789") == std::string_view::npos;
          if (b == 'b' && digits && !last_.empty()) {
            // No number means one repeat; the cap of 10,000 bounds the output for a huge count.
            int n = params.empty() ? 1 : std::atoi(std::string(params).c_str());
            for (int i = 0; i < std::min(n, 10'000); ++i) out += last_;
          } else {
            out += pending_;
          }
          pending_.clear();
          state_ = State::kGround;
        }
        break;
      case State::kString:
        pending_ += c;
        if (b == 0x07) {
          out += pending_;
          pending_.clear();
          state_ = State::kGround;
        } else if (b == 0x1B) {
          state_ = State::kStringEsc;
        }
        break;
      case State::kStringEsc:
        pending_ += c;
        if (b == '\\') {
          out += pending_;
          pending_.clear();
          state_ = State::kGround;
        } else {
          state_ = State::kString;
        }
        break;
    }
  }
  return out;
}

}  // namespace kelbo::e2e
