#include "cli/ascii_output.h"

#include <unistd.h>

#include "base/cp437.h"
#include "base/cp437_ascii.h"
#include "base/environment_locale.h"

namespace tabulith {

TextForm textFormFor(int fd) {
  // Output to a file or pipe stays UTF-8 whatever the locale.
  return ::isatty(fd) == 1 && !environmentLocaleIsUtf8() ? TextForm::ascii : TextForm::utf8;
}

// The base is built before buffer_, so it starts with none; rdbuf then attaches it and clears the
// badbit a null buffer sets.
AsciiOutput::AsciiOutput(std::ostream& target) : std::ostream(nullptr), buffer_(target) { rdbuf(&buffer_); }

AsciiOutput::~AsciiOutput() { buffer_.finish(); }

void AsciiOutput::finish() {
  buffer_.finish();
  if (buffer_.pubsync() != 0) setstate(std::ios::badbit);
}

void AsciiOutput::Buffer::finish() {
  endCharacter();
  send();
}

void AsciiOutput::Buffer::take(unsigned char byte) {
  if (missing_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      // For U+00E9, 0xC3 leaves 3 and 0xA9 adds 0x29, giving 0xE9, which is code 130 and comes out
      // as 'e'.
      codePoint_ = codePoint_ << 6 | (byte & 0x3F);
      if (--missing_ == 0) {
        const std::optional<uint8_t> code = unicodeToCp437(codePoint_);
        out_ += code ? cp437AsciiStandIn(*code) : '?';
      }
      return;
    }
    endCharacter();  // cut short: the byte starts something else
  }
  if (byte < 0x80) {
    out_ += static_cast<char>(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    codePoint_ = byte & 0x1F;
    missing_ = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    codePoint_ = byte & 0x0F;
    missing_ = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    codePoint_ = byte & 0x07;
    missing_ = 3;
  } else {
    out_ += '?';
  }
}

void AsciiOutput::Buffer::endCharacter() {
  if (missing_ == 0) return;
  missing_ = 0;
  out_ += '?';
}

bool AsciiOutput::Buffer::send() {
  if (out_.empty()) return true;
  target_.write(out_.data(), static_cast<std::streamsize>(out_.size()));
  out_.clear();
  return static_cast<bool>(target_);
}

AsciiOutput::Buffer::int_type AsciiOutput::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  take(static_cast<unsigned char>(traits_type::to_char_type(c)));
  if (out_.size() >= 4096 && !send()) return traits_type::eof();
  return c;
}

std::streamsize AsciiOutput::Buffer::xsputn(const char* bytes, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) take(static_cast<unsigned char>(bytes[i]));
  // A failed send reports zero bytes taken, so the ostream sets its badbit.
  if (out_.size() >= 4096 && !send()) return 0;
  return count;
}

int AsciiOutput::Buffer::sync() {
  if (!send()) return -1;
  target_.flush();
  return target_ ? 0 : -1;
}

}  // namespace tabulith
