#!/usr/bin/env bash
# The game file in a hostile world: a closed standard error, a write that
# fails, and another program that moves, removes, replaces or truncates the
# file while the editor runs. Each case edits "Hit points" of the first unit
# (type 1234, Enter), and that write must not happen. Cases:
#   closed_stderr  `tabulith 2>&-` with a file size limit below the field's
#                  offset (SIGXFSZ ignored, as a caller may leave it): the
#                  write fails, the status is 2 and nothing, the report
#                  least of all, reaches the file: no descriptor of the
#                  program's standard three may be the game file. While it
#                  runs, its standard error is /dev/null and the game file
#                  is open on a descriptor above 2
#   write_report   the same with standard error open: the report names the
#                  failed write
#   short_write    a file size limit between the field's two bytes
#                  (prlimit): the first reaches the file and is written back,
#                  the report says so, and the file is as it was
#   replaced       another file moved over DUNE2.EXE: nothing written to
#                  either, status 2, the report says it was replaced
#   moved_away     DUNE2.EXE renamed: nothing written, nothing created under
#                  the old name, the report says it was removed
#   removed        DUNE2.EXE deleted: the same
#   truncated      DUNE2.EXE cut to 0 bytes: it stays empty (no write fills
#                  it up with zeros), the report says its size changed
#   locked         another program (flock(1)) holds the file: the open error
#                  on the screen, and once a key ends the program, standard
#                  error names that program
#   readers        while the editor has the file, get and dump read it (and
#                  see the value just written), set is refused naming the
#                  editor as the holder; nothing else changes in the file

. "$(dirname "$0")/e2e_lib.sh"

readonly hitPointsAt=$((unitsBase + 16))
# A file size limit, in 1024-byte blocks, that ends before the field.
readonly sizeLimitBlocks=150
((sizeLimitBlocks * 1024 < hitPointsAt)) || fail "the size limit does not keep the write out"

# Starts the program in an 80 x 25 pane as start_program does, but from a
# script of its own: PREPARE runs in the shell that then becomes tabulith
# with the redirections REDIRECT.
start_program_as() {  # PREPARE REDIRECT
  start_pane "$@"
  wait_screen "the first screen" screen_has "Hit points"
  expect_running_terminal
}

start_pane() {  # PREPARE REDIRECT
  cat >"$WORK/inner.sh" <<EOF
$1
echo \$\$ >"$WORK/pid.tmp" && mv "$WORK/pid.tmp" "$WORK/pid"
exec "$TABULITH" $2
EOF
  cat >"$WORK/run.sh" <<EOF
cd "$GAME" || exit 99
stty -g >"$WORK/stty.before"
sh "$WORK/inner.sh"
echo \$? >"$WORK/status.tmp"
stty -g >"$WORK/stty.after"
mv "$WORK/status.tmp" "$WORK/status"
exec sleep 60
EOF
  tmux_ new-session -d -s "$SESSION" -x 80 -y 25 "sh '$WORK/run.sh'" \; set-option -g status off ||
    fail "tmux could not start a session"
  wait_file pid
  PANE_TTY=$(tmux_ display-message -p -t "$SESSION" '#{pane_tty}')
}

# Opens "Hit points" of the first unit and types 1234, not yet confirmed.
type_hit_points() {
  press Right
  wait_screen "focus on the record list" focus_is record
  press Right
  wait_screen "focus on the field list" focus_is field
  local k
  for ((k = 0; k < 6; ++k)); do press_and_wait_change Down; done
  wait_screen "the field cursor on Hit points" field_cursor_on 10 "Hit points"
  press Enter
  wait_screen "the number editor" text_at 17 12 "[ "
  press BSpace BSpace BSpace BSpace BSpace BSpace
  wait_screen "the emptied entry line" text_at 17 12 "[ __________________ ]"
  type_text 1234
  wait_screen "1234 on the entry line" text_at 17 12 "[ 1234______________ ]"
}

# Standard error of the program must be exactly the line TEXT.
expect_report() {  # TEXT
  [ "$(cat "$WORK/stderr")" == "$1" ] || fail "standard error: '$(cat "$WORK/stderr")', expected '$1'"
}

make_demo
case "$CASE" in
closed_stderr | write_report)
  redirect="2>&-"
  [ "$CASE" == write_report ] && redirect="2>'$WORK/stderr'"
  start_program_as "ulimit -f $sizeLimitBlocks; trap '' XFSZ" "$redirect"
  if [ "$CASE" == closed_stderr ]; then
    fds=/proc/$(program_pid)/fd
    [ "$(readlink "$fds/2")" == /dev/null ] ||
      fail "standard error is '$(readlink "$fds/2")', not /dev/null in place of the closed one"
    game=$(realpath "$TARGET")
    on=()
    for fd in "$fds"/*; do [ "$(readlink "$fd")" == "$game" ] && on+=("${fd##*/}"); done
    [ "${#on[@]}" == 1 ] || fail "the game file is open on descriptors (${on[*]}), not on one"
    ((on[0] > 2)) || fail "the game file is open on descriptor ${on[0]}"
  fi
  type_hit_points
  press Enter
  expect_exit 2
  [ "$(file_bytes "$TARGET" 0 78)" == "$(file_bytes "$ORIGINAL" 0 78)" ] ||
    fail "the file's first 78 bytes were overwritten: $(head -c 78 "$TARGET" | od -c | head -n 3)"
  expect_same_bytes "$ORIGINAL" "$TARGET" "the failed write changed the file"
  if [ "$CASE" == write_report ]; then
    expect_report "tabulith: write failed at offset $hitPointsAt of DUNE2.EXE: File too large"
  fi
  ;;

short_write)
  command -v prlimit >/dev/null || { echo "SKIP: prlimit(1) is not installed" >&2; exit 77; }
  start_program_as "prlimit --pid \$\$ --fsize=$((hitPointsAt + 1))" "2>'$WORK/stderr'"
  type_hit_points
  press Enter
  expect_exit 2
  expect_report "tabulith: write failed at offset $hitPointsAt of DUNE2.EXE: File too large (1 of 2 bytes written)
tabulith: DUNE2.EXE: nothing changed: the old bytes were written back"
  expect_same_bytes "$ORIGINAL" "$TARGET" "the short write was left in the file"
  ;;

replaced | moved_away | removed | truncated)
  KEPT=$WORK/kept.exe  # a second name of the file the program opened
  ln "$TARGET" "$KEPT" || fail "cannot link $TARGET"
  start_program_as "" "2>'$WORK/stderr'"
  type_hit_points
  case "$CASE" in
  replaced)
    cp "$ORIGINAL" "$GAME/new.exe"
    patch_bytes "$GAME/new.exe" 0 4E 45 57  # another file: NEW at the start
    cp "$GAME/new.exe" "$WORK/new.copy"
    mv "$GAME/new.exe" "$TARGET"
    what="replaced"
    ;;
  moved_away)
    mv "$TARGET" "$GAME/moved.exe"
    what="removed"
    ;;
  removed)
    rm "$TARGET"
    what="removed"
    ;;
  truncated)
    truncate -s 0 "$TARGET"
    what="changed in size"
    ;;
  esac
  press Enter
  expect_exit 2
  expect_report "tabulith: DUNE2.EXE was $what by another program; nothing written"
  case "$CASE" in
  replaced)
    expect_same_bytes "$ORIGINAL" "$KEPT" "the replaced file was written"
    expect_same_bytes "$WORK/new.copy" "$TARGET" "the file that took its name was written"
    ;;
  moved_away | removed)
    expect_same_bytes "$ORIGINAL" "$KEPT" "the removed file was written"
    [ ! -e "$TARGET" ] || fail "a new DUNE2.EXE was created"
    ;;
  truncated)
    [ "$(stat -c %s "$TARGET")" == 0 ] || fail "the truncated file is $(stat -c %s "$TARGET") bytes long now"
    ;;
  esac
  ;;

locked)
  for tool in flock setsid; do
    command -v $tool >/dev/null || { echo "SKIP: $tool(1) is not installed" >&2; exit 77; }
  done
  # A process group of its own, so that the flock process and its sleep go
  # together; flock's pid is the one that holds the lock.
  setsid flock --exclusive "$TARGET" sleep 60 </dev/null >/dev/null 2>&1 &
  holder=$!
  trap 'kill -- "-$holder" 2>/dev/null; cleanup' EXIT
  deadline=$((SECONDS + pollSeconds + 1))
  until grep -q "FLOCK .* $holder .*:$(stat -c %i "$TARGET") " /proc/locks 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && fail "flock(1) did not take the lock"
    sleep 0.02
  done
  start_pane "" "2>'$WORK/stderr'"
  wait_screen "the open error" row_starts 3 'Error opening "DUNE2.EXE".'
  expect_running_terminal
  press x
  expect_exit 1
  kill -- "-$holder"
  expect_report "tabulith: cannot open DUNE2.EXE: it is locked by another program (process $holder, \"flock\")"
  expect_same_bytes "$ORIGINAL" "$TARGET" "the locked file was changed"
  ;;

readers)
  start_program_as "" "2>'$WORK/stderr'"
  type_hit_points
  press Enter
  wait_screen "the number editor closed" focus_is field
  editor=$(cat "$WORK/pid")
  (cd "$GAME" && "$TABULITH" get units 0 "hit points" >"$WORK/out" 2>"$WORK/err") ||
    fail "get while the editor runs: $(cat "$WORK/err")"
  [ "$(cat "$WORK/out")" == 1234 ] || fail "get printed '$(cat "$WORK/out")'"
  (cd "$GAME" && "$TABULITH" dump --format json --section units >"$WORK/out" 2>"$WORK/err") ||
    fail "dump while the editor runs: $(cat "$WORK/err")"
  grep -q '"offset": 195776, "size": 2, "raw": "d204", "text": "1234"' "$WORK/out" ||
    fail "dump does not show the value written"
  status=0
  (cd "$GAME" && "$TABULITH" set units 0 cost 1 >"$WORK/out" 2>"$WORK/err") || status=$?
  [ $status == 1 ] || fail "set while the editor runs: status $status"
  [ "$(cat "$WORK/err")" == "tabulith: cannot open DUNE2.EXE: it is locked by another program (process $editor, \"tabulith\")" ] ||
    fail "set while the editor runs said: $(cat "$WORK/err")"
  press Escape
  expect_exit 0
  patch_bytes "$ORIGINAL" "$hitPointsAt" D2 04
  expect_same_bytes "$ORIGINAL" "$TARGET" "the file holds more than the edit"
  ;;

*)
  fail "unknown case '$CASE'"
  ;;
esac
echo "PASS"
