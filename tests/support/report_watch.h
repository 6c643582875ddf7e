#pragma once

#include <functional>
#include <sstream>
#include <utility>

namespace tabulith {

// A stream buffer for a program's error stream that keeps what is written
// and notes how often the console had been finished, as `finishes` tells,
// when the first character arrived: a report must come after the terminal
// is given back.
class ReportWatch : public std::stringbuf {
 public:
  explicit ReportWatch(std::function<int()> finishes) : finishes_(std::move(finishes)) {}
  // -1 while nothing has been written.
  int finishesBeforeReport() const { return finishesAtFirstOutput_; }

 protected:
  std::streamsize xsputn(const char* chars, std::streamsize count) override {
    note();
    return std::stringbuf::xsputn(chars, count);
  }
  int_type overflow(int_type ch) override {
    note();
    return std::stringbuf::overflow(ch);
  }

 private:
  void note() {
    if (finishesAtFirstOutput_ < 0) finishesAtFirstOutput_ = finishes_();
  }
  std::function<int()> finishes_;
  int finishesAtFirstOutput_ = -1;
};

}  // namespace tabulith
