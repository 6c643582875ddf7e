#!/usr/bin/env bash
# Runs the editor of the Linux build and tabulith.exe (under Wine) side by
# side in two 80x25 tmux panes, each on its own copy of the same demo file,
# types the same keys into both and compares, after each step, the screens
# (tmux capture-pane) and the cursor, and at the end the exit status and the
# file bytes. A browsing session, an editing session, and Ctrl-C. First,
# in a pane of its own, the console backend's tests
# (tests/windows/console), which need a console window.
#
# Usage: editor_session.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR [SCREEN_LOG]
# SCREEN_LOG, if given, gets tabulith.exe's screens. Wine comes from WINE
# (default: wine64 on the PATH, or Debian's /usr/lib/wine/wine64), with the
# caller's WINEPREFIX. Needs no display.
set -euo pipefail

linux=$(cd "$1" && pwd)/tabulith
mkdemo=$(cd "$1" && pwd)/tabulith-mkdemo
exe=$(cd "$2" && pwd)/tabulith.exe
console_tests=$(cd "$2" && pwd)/tests/windows/tabulith_windows_console_tests.exe
log=${3:-/dev/null}
wine=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
# How long tabulith.exe may take to catch up with one step, and to start.
step_limit=${TABULITH_WINE_STEP_SECONDS:-20}
start_limit=${TABULITH_WINE_START_SECONDS:-90}
# Wine reads the arguments in the locale's character set, and the editor on
# Linux and tmux draw by it: UTF-8 for all, whatever the caller's.
export LC_ALL=C.UTF-8 WINEDEBUG=-all

work=$(mktemp -d)
socket="tabulith-windows-$$"
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf 'set -g status off\nset -sg escape-time 10\n' >"$work/tmux.conf"
: >"$log"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

screen_of() {  # PANE: its text and its cursor
  tmux_ capture-pane -p -t "$1"
  tmux_ display -p -t "$1" 'cursor #{cursor_x},#{cursor_y} #{?cursor_flag,shown,hidden}'
}

# Waits until the Linux pane stays the same for a moment, then until the
# Windows pane shows the same; fails the step when it does not in time.
compare() {  # STEP
  local step=$1 before now i
  before=$(screen_of linux)
  for ((i = 0; i < 50; ++i)); do
    sleep 0.2
    now=$(screen_of linux)
    [[ $now == "$before" ]] && break
    before=$now
  done
  local deadline=$((SECONDS + step_limit)) windows
  while :; do
    windows=$(screen_of windows)
    [[ $windows == "$now" ]] && break
    if ((SECONDS >= deadline)); then
      fail "$step: the screens differ"
      diff <(echo "$now") <(echo "$windows") | head -20 >&2
      break
    fi
    sleep 0.2
  done
  printf '=== %s\n%s\n' "$step" "$windows" >>"$log"
  echo "same screen: $step"
}

keys() {  # KEY...: typed into both panes
  tmux_ send-keys -t linux "$@"
  tmux_ send-keys -t windows "$@"
}

# start NAME: a fresh demo file in each pane's directory, the editor on it.
start() {
  local name=$1 side
  for side in linux windows; do
    rm -rf "${work:?}/$side"
    mkdir "$work/$side"
  done
  (cd "$work/linux" && "$mkdemo" >/dev/null)
  cp "$work/linux/DUNE2.EXE" "$work/windows/DUNE2.EXE"
  tmux_ new-session -d -x 80 -y 25 -s linux -c "$work/linux" "'$linux'; echo EXIT=\$?; sleep 600"
  tmux_ new-session -d -x 80 -y 25 -s windows -c "$work/windows" \
    "env WINEDEBUG=-all '$wine' '$exe'; echo EXIT=\$?; sleep 600"
  local deadline=$((SECONDS + start_limit))
  until tmux_ capture-pane -p -t windows | grep -q 'table editor'; do
    if ((SECONDS >= deadline)); then
      fail "$name: tabulith.exe did not start within $start_limit s"
      tmux_ capture-pane -p -t windows >&2
      return 1
    fi
    sleep 0.5
  done
  compare "$name: the first screen"
}

# finish NAME STATUS: both ended with STATUS and the files hold the same bytes.
finish() {
  local name=$1 status=$2 side deadline
  for side in linux windows; do
    deadline=$((SECONDS + step_limit))
    until tmux_ capture-pane -p -t "$side" | grep -q "EXIT=$status"; do
      if ((SECONDS >= deadline)); then
        fail "$name: the $side editor did not end with status $status"
        tmux_ capture-pane -p -t "$side" >&2
        break
      fi
      sleep 0.2
    done
  done
  compare "$name: after the end"
  cmp "$work/linux/DUNE2.EXE" "$work/windows/DUNE2.EXE" || fail "$name: the files differ"
  tmux_ kill-session -t linux
  tmux_ kill-session -t windows
}

# The console backend's own tests, in a pane of their own: they need a
# console and draw on it, so their results go to a file.
mkdir "$work/console"
tmux_ new-session -d -x 80 -y 25 -s console -c "$work/console" \
  "env WINEDEBUG=-all '$wine' '$console_tests' --gtest_output=xml:results.xml; echo EXIT=\$? >status"
deadline=$((SECONDS + start_limit))
until [[ -s $work/console/status ]] || ((SECONDS >= deadline)); do sleep 0.5; done
# Passed only with a status of 0 and a results file that says so: a
# process that a Ctrl-C ended may leave neither.
results=$work/console/results.xml
if [[ $(cat "$work/console/status" 2>/dev/null) != EXIT=0 ]] || ! grep -q '<testsuites tests="[1-9][0-9]*" failures="0"' "$results" 2>/dev/null; then
  fail "the console backend's tests: $(cat "$work/console/status" 2>/dev/null || echo "no end within $start_limit s")"
  grep -o 'failure message="[^"]*"' "$results" >&2 || echo "(no results from them)" >&2
else
  echo "the console backend's tests: $(grep -o '<testsuites tests="[0-9]*"' "$results" | grep -o '[0-9]*') passed"
fi

# Browsing: the three lists, a page down and up, the letter keys that act
# as cursor keys, the other section, an editor opened and left with Esc.
start "browsing"
keys Down
compare "browsing: Structures"
keys Right Down Down Down
compare "browsing: the fourth structure"
keys PageDown
compare "browsing: a page down"
keys PageUp Up
compare "browsing: a page up and one up"
keys Right Down Down Down Down Down Down Down Down
compare "browsing: the fields"
keys P P I
compare "browsing: P and I act as Down and PgUp"
keys Left Left Up
compare "browsing: back to Units"
keys Right Right Down Down Down Down Down Down Enter
compare "browsing: the number entry opened"
keys Escape
compare "browsing: the entry left with Esc"
keys Escape
finish "browsing" 0

# Editing: a number typed, a typing mistake taken back, a flag of a set
# toggled in its choice list. While each editor holds its file, a command
# that writes is refused and one that reads reads it.
start "editing"
held() {  # SIDE COMMAND...: the command's status and output beside the editor
  local side=$1
  shift
  if [[ $side == linux ]]; then
    (cd "$work/linux" && "$linux" "$@" 2>&1) || echo "status $?"
  else
    (cd "$work/windows" && timeout 60 "$wine" "$exe" "$@" 2>&1) || echo "status $?"
  fi
}
for side in linux windows; do
  refusal=$(held "$side" set units 1 cost 5)
  [[ $refusal == "tabulith: cannot open DUNE2.EXE: it is locked by another program"*"status 1" ]] ||
    fail "editing: $side's set beside the editor: $refusal"
  [[ $(held "$side" get units 0 hit) == 50 ]] || fail "editing: $side's get beside the editor"
done
echo "beside both editors: a set and a get run"
keys Right Right Down Down Down Down Down Down Enter
compare "editing: Hit points opened"
keys 9 8 BSpace 7
compare "editing: 97 typed"
keys Enter
compare "editing: 97 written"
keys Down Down Down Down Down Down Enter
compare "editing: Prerequisites opened"
keys Down Space
compare "editing: a structure toggled"
keys Enter
compare "editing: the choice list closed"
keys Escape
finish "editing" 0

# Ctrl-C with a number half typed: the program ends at once, the number
# dropped. (A window resized is left out: Wine 8's console on a terminal
# keeps the size it started with and reports no change.)
start "Ctrl-C"
keys Right Right Down Down Down Down Down Down Enter 5 5
compare "Ctrl-C: 55 typed"
keys C-c
finish "Ctrl-C" 130

echo "editor sessions: $failures differences"
((failures == 0))
