#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace tabulith {

// How the commands' texts reach their reader. Inside the program they are
// UTF-8 (the glyphs of the file's bytes, code page 437); a terminal whose
// locale is not UTF-8 gets printable ASCII instead, each glyph as the
// closest ASCII character the editor's screen shows for it there, so that
// no byte from 0x80 on (which an 8-bit terminal may take for a C1 control
// code) reaches it. Files and pipes always get UTF-8.
enum class TextForm { utf8, ascii };

// The form for output descriptor `fd`: ascii when it is a terminal and the
// environment's locale is not UTF-8.
TextForm textFormFor(int fd);

// An output stream that passes ASCII (line ends included) on to
// `target` and writes each UTF-8 character as its ASCII stand-in: a glyph
// of code page 437 as the editor shows it in a locale that is not UTF-8,
// any other character (and any byte that is no part of a UTF-8 character)
// as '?'. A character may come in pieces over several writes; finish()
// ends one left incomplete.
class AsciiOutput : public std::ostream {
 public:
  explicit AsciiOutput(std::ostream& target);
  ~AsciiOutput() override;

  // Writes out what is held back and flushes the target.
  void finish();

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::ostream& target) : target_(target) {}
    void finish();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

   private:
    void take(unsigned char byte);
    void endCharacter();
    bool send();

    std::ostream& target_;
    std::string out_;
    char32_t codePoint_ = 0;
    int missing_ = 0;  // continuation bytes still to come
  };

  Buffer buffer_;
};

}  // namespace tabulith
