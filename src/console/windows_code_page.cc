/*
 * Switches the console's output to UTF-8 and keeps the code page it replaced in one atomic, where
 * 0 means there is nothing to put back.
 */
#include "console/windows_code_page.h"

#include <windows.h>

#include <atomic>

namespace tabulith {

namespace {

std::atomic<UINT> savedCodePage{0};

}  // namespace

void useUtf8ConsoleOutput() {
  const UINT current = ::GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8) return;  // no console, or nothing to change
  if (::SetConsoleOutputCP(CP_UTF8)) savedCodePage.store(current);
}

void restoreConsoleOutput() {
  if (const UINT saved = savedCodePage.exchange(0)) ::SetConsoleOutputCP(saved);
}

}  // namespace tabulith
