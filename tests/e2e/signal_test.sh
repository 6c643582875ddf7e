#!/usr/bin/env bash
# Signals, and the keys that raise them on a cooked terminal, while the
# program waits for a key. Every signal that ends a process by default gives
# the terminal its modes back and ends the program with the signal's usual
# status (128 + its number), the file untouched. Cases:
#   sigterm, sighup, sigint, sigquit, sigusr1, sigusr2, sigalrm, sigvtalrm,
#   sigprof, sigxcpu, sigpipe, sigsegv, sigbus, sigill, sigfpe, sigabrt,
#   sigio, sigtrap, sigsys, sigpwr, sigstkflt, sigrtmin, sigrtmin_5, sigrtmax
#            that signal, sent by kill (sigrtmin_5 is SIGRTMIN+5)
#   ctrl_c   Ctrl-C typed: as SIGINT, status 130
#   nohup    SIGHUP sent to a program started with it ignored: it stays
#            ignored, the program goes on and Esc ends it with status 0
#   hangup   the pane closed under a program that ignores SIGHUP: the
#            terminal is lost and the program ends with status 129

. "$(dirname "$0")/e2e_lib.sh"

# A sanitizer build handles the faults itself; here the default action is
# what is tested.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"

case "$CASE" in
nohup | hangup) RUN_SETUP="trap '' HUP" ;;
esac

make_demo
start_program
wait_screen "the first screen" screen_has "Hit points"
expect_running_terminal

case "$CASE" in
sig*)
  signal=${CASE#sig}
  signal=${signal//_/+}
  number=$(kill -l "${signal^^}") || fail "no signal ${signal^^} here"
  kill -s "${signal^^}" "$(program_pid)" || fail "cannot signal the program"
  expect_exit $((128 + number))
  ;;

ctrl_c)
  press C-c
  expect_exit 130
  ;;

nohup)
  kill -HUP "$(program_pid)" || fail "cannot signal the program"
  press Down
  wait_screen "the section cursor on Structures" cell_is 3 5 "["
  program_ended && fail "SIGHUP ended the program with status $(cat "$WORK/status")"
  press Escape
  expect_exit 0
  ;;

hangup)
  pid=$(program_pid)
  tmux_ kill-pane -t "$SESSION"
  # The wrapper goes with the pane; the program's own end is what counts.
  deadline=$((SECONDS + pollSeconds + 1))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && fail "the program outlived its terminal"
    sleep 0.02
  done
  wait_file status
  [ "$(cat "$WORK/status")" == 129 ] || fail "exit status $(cat "$WORK/status"), expected 129"
  ;;

*)
  fail "unknown case '$CASE'"
  ;;
esac
expect_same_bytes "$ORIGINAL" "$TARGET" "the file was changed"
echo "PASS"
