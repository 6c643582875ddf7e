#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "console/screen_console.h"

namespace tabulith {

// Thrown by ScriptedConsole::readKey when the script has no key left, so a
// test run that never reaches its final Esc ends instead of waiting forever.
struct KeysExhausted {};

// A console on a virtual screen whose keys come from a script: the whole
// program can run on it in a test.
class ScriptedConsole : public ScreenConsole {
 public:
  ScriptedConsole() = default;

  void addKeys(std::initializer_list<uint8_t> codes) { keys_.insert(keys_.end(), codes); }
  void addKeys(std::string_view typed) { keys_.insert(keys_.end(), typed.begin(), typed.end()); }
  void addKey(uint8_t code) { keys_.push_back(code); }
  size_t keysLeft() const { return keys_.size(); }

  // Called with the screen before each key is handed out: lets a test check
  // what the program shows whenever it waits.
  void onKeyWait(std::function<void(const VirtualScreen&)> observer) { observer_ = std::move(observer); }

  uint8_t readKey() override {
    if (observer_) observer_(screen_);
    if (keys_.empty()) throw KeysExhausted{};
    uint8_t code = keys_.front();
    keys_.pop_front();
    ++keysRead_;
    return code;
  }
  void finish() override { ++finishCount_; }

  int keysRead() const { return keysRead_; }
  int finishCount() const { return finishCount_; }

 private:
  std::deque<uint8_t> keys_;
  std::function<void(const VirtualScreen&)> observer_;
  int keysRead_ = 0;
  int finishCount_ = 0;
};

}  // namespace tabulith
