#!/usr/bin/env bash
# A program that is not tabulith holds an ordinary fcntl lock on DUNE2.EXE
# (python3's lockf, as any program may take one): the commands that write
# and the editor wait a bounded time for it, then refuse, naming the
# holder, and write nothing; SIGINT, SIGTERM and SIGHUP end that wait at
# once. Cases:
#   set apply import     the wait ends by itself: status 1, the report, the
#                        file as it was, after the wait's 3 seconds
#   set_sigint apply_sigterm import_sighup
#                        the signal sent during the wait: the run ends by it
#                        at once (130, 143, 129) with its report, nothing
#                        written
#   get                  a reader facing a write lock: the same, "nothing read"
#   editor               a confirmed value the lock refuses: the notice on the
#                        screen, nothing written, and once the lock is gone
#                        the same confirm writes
#   editor_esc           Esc typed during the wait ends it, and then closes
#                        the editor; nothing written
#   editor_ctrl_c        Ctrl-C typed during the wait ends the program (130)
#   editor_sigterm       SIGTERM sent during the wait ends the program (143),
#                        the terminal given back

. "$(dirname "$0")/e2e_lib.sh"

command -v python3 >/dev/null || { echo "SKIP: python3 is not installed" >&2; exit 77; }

readonly hitPointsAt=$((unitsBase + 16))
readonly waitSeconds=3

# Holds a lockf() lock of KIND (LOCK_SH: read, LOCK_EX: write) on the game
# file in a python3 of its own until killed; $holder is its pid.
hold_lock() {  # KIND
  local mode=rb
  [ "$1" == LOCK_EX ] && mode='r+b'
  python3 -c "
import fcntl, os, sys, time
f = open(sys.argv[1], '$mode')
fcntl.lockf(f, fcntl.$1)
open(sys.argv[2], 'w').close()
time.sleep(120)
" "$TARGET" "$WORK/locked" &
  holder=$!
  trap 'kill "$holder" 2>/dev/null; cleanup' EXIT
  local deadline=$((SECONDS + pollSeconds * 2))
  until [ -e "$WORK/locked" ]; do
    [ $SECONDS -ge $deadline ] && fail "python3 did not take the lock"
    sleep 0.02
  done
}
let_go() {
  kill "$holder"
  wait "$holder" 2>/dev/null
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The arguments of each command's case, run in $GAME.
command_args() {  # COMMAND
  case $1 in
  set) echo "set units 0 hit 300" ;;
  apply) echo "apply mod.json" ;;
  import) echo "import units.csv" ;;
  get) echo "get units 0 hit" ;;
  esac
}
prepare_inputs() {
  printf '%s' '{"tabulith-patch": 1, "changes": [{"section": "Units", "record": 0, "field": "Hit points",' \
    ' "offset": 195776, "old": "3200", "new": "2c01"}]}' >"$GAME/mod.json"
  (cd "$GAME" && "$TABULITH" dump --format csv --section units) |
    awk -F, -v OFS=, 'NR == 2 { $9 = 300 } { print }' >"$GAME/units.csv"
}

# Waits until process PID pauses in its wait for the lock, which waits for
# the signals it holds (rt_sigtimedwait, 128 in x86-64's numbering, first in
# /proc/PID/syscall): a signal sent earlier would find them not yet held.
# The editor pauses in poll (7) on its terminal instead, with a timeout of
# 50 ms at most (its key loop's poll has none).
wait_pausing() {  # PID [SYSCALL]
  local deadline=$((SECONDS + pollSeconds * 2)) number timeout
  while :; do
    number=
    read -r number _ _ timeout _ <"/proc/$1/syscall" 2>/dev/null
    if [ "$number" == "${2:-128}" ]; then
      [ "$number" != 7 ] && return 0
      ((timeout <= 50)) && return 0
    fi
    [ $SECONDS -ge $deadline ] && fail "the command never paused in its wait"
    sleep 0.01
  done
}

expect_unchanged() { expect_same_bytes "$ORIGINAL" "$TARGET" "$1"; }
expect_err() {  # TEXT
  [ "$(cat "$WORK/err")" == "$1" ] || fail "standard error:
$(cat "$WORK/err")
expected
$1"
}

make_demo
prepare_inputs
case "$CASE" in
set | apply | import | get)
  kind=LOCK_SH what="nothing written"
  [ "$CASE" == get ] && kind=LOCK_EX what="nothing read"
  hold_lock $kind
  start=$(now_ms)
  status=0
  # shellcheck disable=SC2046  # the arguments are words
  (cd "$GAME" && exec "$TABULITH" $(command_args "$CASE") >"$WORK/out" 2>"$WORK/err") || status=$?
  took=$(($(now_ms) - start))
  [ $status == 1 ] || fail "status $status (stderr: $(cat "$WORK/err"))"
  expect_err "tabulith: DUNE2.EXE is locked by another program (process $holder, \"python3\"): gave up after $waitSeconds seconds; $what"
  [ ! -s "$WORK/out" ] || fail "standard output: $(cat "$WORK/out")"
  ((took >= waitSeconds * 1000 - 100)) || fail "it gave up after $took ms"
  ((took < 30000)) || fail "it waited $took ms"
  expect_unchanged "the locked file was written"
  let_go
  ;;

set_sigint | apply_sigterm | import_sighup)
  command=${CASE%_*} signal=${CASE#*_}
  case $signal in
  sigint) name=SIGINT number=2 ;;
  sigterm) name=SIGTERM number=15 ;;
  sighup) name=SIGHUP number=1 ;;
  esac
  hold_lock LOCK_SH
  # shellcheck disable=SC2046
  (cd "$GAME" && exec "$TABULITH" $(command_args "$command") >"$WORK/out" 2>"$WORK/err") &
  program=$!
  wait_pausing $program
  start=$(now_ms)
  kill -s "${name#SIG}" $program
  status=0
  wait $program || status=$?
  took=$(($(now_ms) - start))
  [ $status == $((128 + number)) ] || fail "status $status (stderr: $(cat "$WORK/err"))"
  expect_err "tabulith: DUNE2.EXE: $name came while another program held a lock on it (process $holder, \"python3\"); nothing written"
  # At once: well before the wait would have ended by itself.
  ((took < waitSeconds * 1000 - 500)) || fail "it ended $took ms after the signal"
  expect_unchanged "the file was written"
  let_go
  ;;

editor | editor_esc | editor_ctrl_c | editor_sigterm)
  start_program
  wait_screen "the first screen" screen_has "Hit points"
  press Right
  wait_screen "focus on the record list" focus_is record
  press Right
  wait_screen "focus on the field list" focus_is field
  for ((k = 0; k < 6; ++k)); do press_and_wait_change Down; done
  wait_screen "the field cursor on Hit points" field_cursor_on 10 "Hit points"
  press Enter
  wait_screen "the number editor" text_at 17 12 "[ "
  press BSpace BSpace BSpace BSpace BSpace BSpace
  type_text 1234
  wait_screen "1234 on the entry line" text_at 17 12 "[ 1234______________ ]"
  hold_lock LOCK_SH
  notice="Not written: locked by process $holder (python3)"
  start=$(now_ms)
  press Enter
  case $CASE in
  editor)
    wait_screen "the notice" text_at 17 11 "$notice"
    took=$(($(now_ms) - start))
    ((took >= waitSeconds * 1000 - 100)) || fail "the notice came after $took ms"
    text_at 17 12 "[ 1234______________ ]" || fail "the entry line changed"
    focus_is edit || fail "the editor closed"
    expect_unchanged "the refused value was written"
    let_go
    press Enter
    wait_screen "the editor closed" focus_is field
    row_has 11 "Not written" && fail "the notice stayed"
    press Escape
    expect_exit 0
    patch_bytes "$ORIGINAL" "$hitPointsAt" D2 04
    expect_unchanged "the file does not hold the value confirmed again"
    ;;
  editor_esc)
    press Escape
    wait_screen "the editor closed" focus_is field
    took=$(($(now_ms) - start))
    ((took < waitSeconds * 1000 - 500)) || fail "Esc closed the editor after $took ms"
    expect_unchanged "the value was written"
    press Escape
    expect_exit 0
    expect_unchanged "the value was written"
    let_go
    ;;
  editor_sigterm)
    wait_pausing "$(program_pid)" 7
    kill -TERM "$(program_pid)"
    expect_exit 143
    expect_unchanged "the value was written"
    let_go
    ;;
  editor_ctrl_c)
    press C-c
    expect_exit 130
    took=$(($(now_ms) - start))
    ((took < waitSeconds * 1000 - 500)) || fail "Ctrl-C ended the program after $took ms"
    expect_unchanged "the value was written"
    let_go
    ;;
  esac
  ;;

*)
  fail "unknown case '$CASE'"
  ;;
esac
echo "PASS"
