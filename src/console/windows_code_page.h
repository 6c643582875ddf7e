#pragma once

namespace tabulith {

// The console's output code page: UTF-8 while the program runs, so that
// what it prints (the commands' UTF-8, the reports) shows as written; the
// one the console had comes back on every way out. Nothing happens where
// there is no console.
void useUtf8ConsoleOutput();
// Puts the saved code page back; later calls do nothing.
void restoreConsoleOutput();

}  // namespace tabulith
