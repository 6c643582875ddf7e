#pragma once

namespace tabulith {

// The program's exit statuses, the editor's and every command's: three
// levels, as diff(1) has them.
//
// 0: done. The editor quit by Esc; a command did what it was asked; diff
// found nothing different, check nothing to report.
inline constexpr int exitDone = 0;
// 1: refused, nothing written. The file cannot be opened or is not version
// 1.07, a patch or a value is refused.
inline constexpr int exitRefused = 1;
// 1 as diff and check give it: the files differ, some values were found.
inline constexpr int exitFound = exitRefused;
// 2: a usage error, or a file operation failed (diff and check: any
// trouble); a command that writes has put the file back as it was (or its
// report says which bytes it could not).
inline constexpr int exitFailed = 2;
// A command that writes, ended by a signal that came while it wrote: the
// write was undone first. The status is the one a shell gives a process
// that signal ends (130 for SIGINT), and the program ends by that signal.
inline constexpr int exitBySignal(int signal) { return 128 + signal; }

}  // namespace tabulith
