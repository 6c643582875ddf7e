#!/usr/bin/env bash
# Stopping and going on, from an interactive bash with job control: half way
# through typing a number the program is stopped, bash gets the terminal in
# the modes it had, and after fg the program has the terminal again, shows
# its whole screen and goes on with the number (Backspace and the keys
# reach it, not a line editor). Cases:
#   ctrl_z   Ctrl-Z typed
#   sigtstp  kill -TSTP from outside
#   bg       Ctrl-Z typed, then bg: the program goes on in the background,
#            leaves the shell's terminal modes alone and stops at its next
#            read (SIGTTIN) until fg

. "$(dirname "$0")/e2e_lib.sh"

readonly hitPointsAt=16
make_demo
offset=$((unitsBase + hitPointsAt))

tmux_ new-session -d -s "$SESSION" -x 80 -y 25 \
  "cd '$GAME' && PS1='$ ' exec bash --norc --noprofile -i" \; set-option -g status off ||
  fail "tmux could not start a session"
PANE_TTY=$(tmux_ display-message -p -t "$SESSION" '#{pane_tty}')
shell_pid=$(tmux_ display-message -p -t "$SESSION" '#{pane_pid}')

# Runs a command line in the shell and waits for it to be done.
shell_line() {  # COMMAND
  rm -f "$WORK/done"
  type_text "$1; touch '$WORK/done'"
  press Enter
  wait_file done
}

wait_screen "the shell's prompt" row_starts 1 '$'
shell_line "stty -g >'$WORK/stty.before'"
type_text "$TABULITH"
press Enter
wait_screen "the first screen" screen_has "Hit points"
press Right
press Right
for _ in 1 2 3 4 5 6; do press Down; done
wait_screen "the field cursor on Hit points" field_cursor_on 10 "Hit points"
press Enter
wait_screen "the number entry" text_at 17 12 "[ 50_"
press BSpace BSpace
type_text 7
wait_screen "7 typed" text_at 17 12 "[ 7_"

case "$CASE" in
ctrl_z | bg) press C-z ;;
sigtstp)
  pid=$(ps -o pid= --ppid "$shell_pid" | tr -d ' ')
  [ -n "$pid" ] || fail "no program under the shell"
  kill -TSTP "$pid"
  ;;
*) fail "unknown case '$CASE'" ;;
esac
wait_screen "bash's report of the stop" screen_has "Stopped"
shell_line "stty -g >'$WORK/stty.stopped'"
cmp -s "$WORK/stty.before" "$WORK/stty.stopped" ||
  fail "the terminal modes were not given back: before $(cat "$WORK/stty.before"), stopped $(cat "$WORK/stty.stopped")"
expect_same_bytes "$ORIGINAL" "$TARGET" "the stop wrote the half-typed number"

if [ "$CASE" == bg ]; then
  pid=$(ps -o pid= --ppid "$shell_pid" | tr -d ' ')
  [ -n "$pid" ] || fail "no program under the shell"
  shell_line bg
  # Going on in the background, the program reads the terminal and is
  # stopped again (SIGTTIN); bg made it run, so a stop now is that one.
  deadline=$((SECONDS + pollSeconds + 1))
  until [ "$(ps -o stat= -p "$pid" | cut -c1)" == T ]; do
    [ $SECONDS -ge $deadline ] && fail "the program did not stop at its read in the background"
    sleep 0.02
  done
  # A line first, so that the shell's line editor starts the next one from
  # the modes the terminal has now.
  shell_line ":"
  shell_line "stty -g >'$WORK/stty.background'"
  cmp -s "$WORK/stty.before" "$WORK/stty.background" ||
    fail "the program in the background took the terminal: before $(cat "$WORK/stty.before"), now $(cat "$WORK/stty.background")"
  expect_same_bytes "$ORIGINAL" "$TARGET" "going on in the background wrote the half-typed number"
fi

type_text fg
press Enter
wait_screen "the whole screen again, the number as it was" text_at 17 12 "[ 7_"
row_has 1 "Tabulith v1.1" || fail "row 1 lacks the title after fg"
screen_has "Stopped" && fail "bash's report is still on the screen"
row_has 20 "Sidebar command #2" || fail "the field list was not drawn again"
press BSpace
type_text 42
wait_screen "42 typed" text_at 17 12 "[ 42_"
press Enter
wait_screen "the edit panel closed" focus_is field
patch_bytes "$ORIGINAL" "$offset" 2A 00
expect_same_bytes "$ORIGINAL" "$TARGET" "the number was not stored as 42"
press Escape
wait_screen "the shell's prompt again, below the screen" row_starts 25 '$'
shell_line "echo \$? >'$WORK/status'; stty -g >'$WORK/stty.after'"
[ "$(cat "$WORK/status")" == 0 ] || fail "exit status $(cat "$WORK/status"), expected 0"
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "the terminal modes were not restored at the end"
echo "PASS"
