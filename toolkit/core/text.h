// A length-prefixed text of at most 255 one-byte characters (code page 437).
// Storing a longer text cuts it. Fixed storage, so texts never allocate.
// The first three bytes of the storage are always defined (0 until written),
// so that Head may read them whatever the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelbo {

class Text {
 public:
  static constexpr std::size_t kMax = 255;

  Text() { ClearHead(); }
  Text(std::string_view s) {  // NOLINT: implicit on purpose
    ClearHead();
    Assign(s);
  }
  Text(const char* s) : Text(std::string_view(s)) {}  // NOLINT
  Text(const Text& o) : len_(o.len_) { std::memcpy(buf_, o.buf_, len_ < kHead ? kHead : len_); }
  Text& operator=(const Text& o) {
    len_ = o.len_;
    std::memmove(buf_, o.buf_, len_ < kHead ? kHead : len_);
    return *this;
  }

  void Assign(std::string_view s) {
    len_ = static_cast<std::uint8_t>(s.size() > kMax ? kMax : s.size());
    std::memmove(buf_, s.data(), len_);
  }
  void Clear() { len_ = 0; }

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return buf_; }
  char* data() { return buf_; }
  // 0-based access.
  char operator[](std::size_t i) const { return buf_[i]; }
  char& operator[](std::size_t i) { return buf_[i]; }
  std::uint8_t Byte(std::size_t i) const { return static_cast<std::uint8_t>(buf_[i]); }

  // The length and the first three storage bytes, read whatever the length,
  // as len | c0 << 8 | c1 << 16 | c2 << 24: texts of up to three characters
  // with equal heads are equal. One load where the compiler sees it.
  std::uint32_t Head() const {
    const auto* p = reinterpret_cast<const unsigned char*>(this);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  }

  std::string_view view() const { return {buf_, len_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(buf_, len_); }

  // Keeps the first n characters.
  void Truncate(std::size_t n) {
    if (n < len_) len_ = static_cast<std::uint8_t>(n);
  }
  // Sets the length; characters beyond the old length must be written before
  // they are read.
  void Resize(std::size_t n) { len_ = static_cast<std::uint8_t>(n > kMax ? kMax : n); }

  Text& operator+=(std::string_view s) {
    std::size_t n = s.size();
    if (n > kMax - len_) n = kMax - len_;
    std::memcpy(buf_ + len_, s.data(), n);
    len_ = static_cast<std::uint8_t>(len_ + n);
    return *this;
  }
  Text& operator+=(char c) {
    if (len_ < kMax) buf_[len_++] = c;
    return *this;
  }

  friend bool operator==(const Text& a, const Text& b) {
    return a.len_ == b.len_ && std::memcmp(a.buf_, b.buf_, a.len_) == 0;
  }
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Text& a, const char* b) { return a.view() == std::string_view(b); }

 private:
  static constexpr std::size_t kHead = 3;  // the storage bytes Head reads
  void ClearHead() { std::memset(buf_, 0, kHead); }

  std::uint8_t len_ = 0;
  // Not cleared as a whole: a text is made on every write to the screen.
  char buf_[kMax];
};
// Head sees the length byte followed by the characters.
static_assert(std::is_standard_layout_v<Text> && sizeof(Text) == Text::kMax + 1);

inline Text operator+(Text a, std::string_view b) {
  a += b;
  return a;
}

// The one-character text of a code page 437 byte.
inline Text CharText(std::uint8_t c) {
  char ch = static_cast<char>(c);
  return Text(std::string_view(&ch, 1));
}

}  // namespace kelbo
