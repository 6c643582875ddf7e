#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabulith {

// A text of at most 255 single-byte characters, as code page 437 bytes.
// Every operation that would make it longer cuts it at 255. Held in place,
// never on the heap, so copying one is a small memcpy.
class Text {
 public:
  static constexpr int capacity = 255;

  constexpr Text() = default;
  constexpr Text(const char* literal) {  // NOLINT: literals read as texts
    while (literal[length_] != '\0' && length_ < capacity) {
      chars_[length_] = literal[length_];
      ++length_;
    }
  }
  constexpr explicit Text(std::string_view bytes) {
    for (char c : bytes) {
      if (length_ == capacity) break;
      chars_[length_++] = c;
    }
  }

  constexpr int length() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr uint8_t operator[](int index) const { return static_cast<uint8_t>(chars_[index]); }
  std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }

  // Appends one character; ignored once the text is full.
  constexpr void append(uint8_t ch) {
    if (length_ < capacity) chars_[length_++] = static_cast<char>(ch);
  }
  constexpr Text& operator+=(const Text& other) {
    for (int i = 0; i < other.length_; ++i) append(other[i]);
    return *this;
  }
  friend constexpr Text operator+(Text left, const Text& right) {
    left += right;
    return left;
  }
  // The first `count` characters (the whole text if it is shorter).
  constexpr Text prefix(int count) const {
    Text result = *this;
    if (count < 0) count = 0;
    if (count < result.length_) result.length_ = static_cast<uint8_t>(count);
    return result;
  }
  constexpr void dropLast() {
    if (length_ > 0) --length_;
  }
  // The text followed by blanks up to `width` characters.
  constexpr Text paddedTo(int width) const {
    Text result = *this;
    while (result.length_ < width && result.length_ < capacity) result.append(' ');
    return result;
  }

  friend constexpr bool operator==(const Text& a, const Text& b) {
    if (a.length_ != b.length_) return false;
    for (int i = 0; i < a.length_; ++i) {
      if (a.chars_[i] != b.chars_[i]) return false;
    }
    return true;
  }

 private:
  uint8_t length_ = 0;
  std::array<char, capacity> chars_{};
};

// A text of `count` copies of `ch`.
Text repeated(uint8_t ch, int count);

// The decimal text of a signed 32-bit number: no blanks, no leading zeros,
// "-" first when negative.
Text intToText(int32_t value);

// Copies with only the ASCII letters changed; bytes 128 to 255 stay as they are.
Text upperCase(const Text& text);
Text lowerCase(const Text& text);

}  // namespace tabulith
