#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace tabulith {

// Appends bytes to a string through a plain pointer: the string is grown
// ahead of the bytes (room()) and cut back to what was written by finish().
// Nothing else may change the string in between.
//
// It exists for the encoder's inner loops (TerminalOutput), which write a
// frame's glyphs and cursor moves a few bytes at a time and take nearly
// 40 % of a key's instructions: std::string's own append checks the
// capacity and writes a terminating zero for every piece; here one room()
// covers a whole run of glyphs, each copied as a fixed four bytes that may
// reach past its own length into room already reserved (GlyphSet::Glyph).
class ByteSink {
 public:
  explicit ByteSink(std::string& out) : out_(out), used_(out.size()) {}
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Where the next `count` bytes (at most) go; done() tells where they
  // ended.
  char* room(size_t count) {
    if (out_.size() - used_ < count) out_.resize(std::max(used_ + count, 2 * out_.size()));
    return out_.data() + used_;
  }
  void done(const char* end) { used_ = static_cast<size_t>(end - out_.data()); }

  void append(std::string_view bytes) {
    if (bytes.empty()) return;
    char* next = room(bytes.size());
    std::memcpy(next, bytes.data(), bytes.size());
    done(next + bytes.size());
  }
  void append(char byte) {
    char* next = room(1);
    *next = byte;
    done(next + 1);
  }

  // Cuts the string to the bytes written.
  void finish() { out_.resize(used_); }

 private:
  std::string& out_;
  size_t used_;
};

}  // namespace tabulith
