#!/usr/bin/env bash
# The commands that write (set, apply) in a hostile world, each case a real
# fault on a real run: the fault, the command, the exit status, standard
# error word for word, and the file byte for byte afterwards (as it was, or
# with the change). Cases:
#   fsize_apply    a file size limit inside the changed span (ulimit -f): the
#                  write stops short, SIGXFSZ does not end the run, the bytes
#                  that reached the file are written back
#   fsize_set      the same in the middle of one field (prlimit)
#   synced         every pwrite of set and apply is followed by an fdatasync
#                  (fsync where the build has none: TABULITH_SYNC_CALL)
#                  of the same descriptor before anything else is written
#                  (strace)
#   replaced       the file renamed and another put under its name while the
#                  write is under way (strace stops the program at its
#                  pwrite): the renamed file gets its old bytes back, the new
#                  one is not touched, and the report says where the change
#                  went
#   full_output    standard output on /dev/full after the change is written:
#                  a warning, status 0, the change stays
#   closed_pipe    standard output a pipe with no reader: the same, and no
#                  death by SIGPIPE
#   sigint sigterm sighup
#                  the signal sent while the program stands at its pwrite or
#                  fdatasync (strace stops it there): the write is undone,
#                  and the run ends by that signal (130, 143, 129)

. "$(dirname "$0")/e2e_lib.sh"

# The call that syncs a write: fdatasync, or fsync in a build without it.
readonly syncCall=${TABULITH_SYNC_CALL:-fdatasync}
readonly unit0HitPoints=$((unitsBase + 16))
readonly unit10HitPoints=$((unitsBase + 10 * unitRecordSize + 16))

# Runs tabulith ARGS in $GAME through the shell text PREFIX (which ends
# where the program's command line goes), standard output to OUT (a file
# name, or a redirection's target); status in $status, standard error in
# $WORK/err.
run_with() {  # PREFIX OUT ARGS...
  local prefix=$1 out=$2
  shift 2
  status=0
  (cd "$GAME" && eval "$prefix \"\$TABULITH\" \"\$@\"" >"$out" 2>"$WORK/err") || status=$?
}
expect() {  # STATUS ERRORS FILE-EXPECTED WHAT
  [ "$status" == "$1" ] || fail "$4: status $status, expected $1 (stderr: $(cat "$WORK/err"))"
  [ "$(cat "$WORK/err")" == "$2" ] || fail "$4: standard error
$(cat "$WORK/err")
expected
$2"
  expect_same_bytes "$3" "$GAME/FRESH.EXE" "$4: the file"
}
# LeakSanitizer cannot run under a tracer: a sanitized build's runs under
# strace leave the leak check out.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

need() {  # TOOL
  command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed" >&2; exit 77; }
  if [ "$1" == strace ] && ! strace -qq -o /dev/null true 2>/dev/null; then
    echo "SKIP: strace cannot trace here" >&2
    exit 77
  fi
}

# Starts tabulith ARGS in $GAME under strace, which stops it (SIGSTOP) at
# its first call of SYSCALL, and waits until it is stopped there: $program
# is its pid. go_on lets it go on and waits for its end ($status).
stop_at() {  # SYSCALL ARGS...
  need strace
  local call=$1
  shift
  # strace takes the subshell's place: $! is strace, the program its child.
  (cd "$GAME" && exec strace -qq -o /dev/null -e trace="$call" -e inject="$call":signal=SIGSTOP:when=1 \
    "$TABULITH" "$@" >"$WORK/out" 2>"$WORK/err") &
  tracer=$!
  # A traced program stops briefly at every system call it makes on its
  # way there; only a stop inside SYSCALL (its number first in
  # /proc/PID/syscall) that lasts is the stop strace makes, after the
  # program has begun its write. The number is the one of the program's
  # architecture: TABULITH_SYSCALL_NUMBER names the helper that knows it.
  local number
  number=$("${TABULITH_SYSCALL_NUMBER:?the system call number helper}" "$call") ||
    fail "no system call number for $call"
  local deadline=$((SECONDS + 4 * pollSeconds)) steady=0
  program=""
  until ((steady == 3)); do
    [ $SECONDS -ge $deadline ] && fail "the program did not stop at its $call"
    program=$(tr -d ' ' <"/proc/$tracer/task/$tracer/children" 2>/dev/null)
    if [ -n "$program" ] && grep -q '^State:.*[tT] (' "/proc/$program/status" 2>/dev/null &&
       [ "$(cut -d ' ' -f 1 "/proc/$program/syscall" 2>/dev/null)" == "$number" ]; then
      ((steady += 1))
    else
      steady=0
    fi
    sleep 0.02
  done
}
go_on() {
  kill -CONT "$program"
  status=0
  wait "$tracer" || status=$?
}

make_demo
cp "$TARGET" "$GAME/ORIG.EXE"
cp "$TARGET" "$GAME/MOD.EXE"
(cd "$GAME" && "$TABULITH" set -f MOD.EXE units 0 hit 513 >/dev/null && "$TABULITH" set -f MOD.EXE units 10 hit 513 >/dev/null) ||
  fail "cannot make the mod"
(cd "$GAME" && "$TABULITH" diff ORIG.EXE MOD.EXE --format json >mod.json)
[ $? == 1 ] || fail "cannot make the patch"
cp "$TARGET" "$GAME/FRESH.EXE"
# The file with only the first unit's change, as set writes it.
cp "$TARGET" "$WORK/set.exe"
patch_bytes "$WORK/set.exe" "$unit0HitPoints" 01 02
putBack="tabulith: FRESH.EXE: nothing changed: the old bytes were written back"

case "$CASE" in
fsize_apply)
  # 192 KiB ends inside the span from Units 0 to Units 10 Hit points.
  ((unit0HitPoints < 192 * 1024 && 192 * 1024 < unit10HitPoints)) || fail "the limit is not inside the span"
  run_with "ulimit -f 192;" "$WORK/out" apply mod.json -f FRESH.EXE
  expect 2 "tabulith: write failed at offset $unit0HitPoints of FRESH.EXE: File too large ($((192 * 1024 - unit0HitPoints)) of $((unit10HitPoints + 2 - unit0HitPoints)) bytes written)
$putBack" "$GAME/ORIG.EXE" "apply past the size limit"
  [ ! -s "$WORK/out" ] || fail "apply printed: $(cat "$WORK/out")"
  ;;

fsize_set)
  need prlimit
  run_with "prlimit --fsize=$((unit0HitPoints + 1))" "$WORK/out" set -f FRESH.EXE units 0 hit 513
  expect 2 "tabulith: write failed at offset $unit0HitPoints of FRESH.EXE: File too large (1 of 2 bytes written)
$putBack" "$GAME/ORIG.EXE" "set past the size limit"
  ;;

synced)
  need strace
  for args in "set -f FRESH.EXE units 0 hit 513" "apply mod.json -f FRESH.EXE"; do
    cp "$GAME/ORIG.EXE" "$GAME/FRESH.EXE"
    # shellcheck disable=SC2086
    run_with "strace -f -qq -o '$WORK/trace' -e trace=openat,pwrite64,$syncCall" "$WORK/out" $args
    [ "$status" == 0 ] || fail "$args: status $status: $(cat "$WORK/err")"
    # Every pwrite on the game file's descriptor is followed by a
    # successful sync of it before the next pwrite, and the run ends
    # with none pending.
    verdict=$(awk -v sync="$syncCall" '
      /openat\(.*"FRESH.EXE"/ { split($0, parts, "= "); fd = parts[2] + 0 }
      fd != "" && $0 ~ "pwrite64\\(" fd "," { if (pending) { print "a pwrite before the last one was synced"; exit }
                                              pending = 1; writes++ }
      fd != "" && $0 ~ sync "\\(" fd "\\) += 0" { pending = 0 }
      END { if (writes == 0) print "no pwrite"; else if (pending) print "the last pwrite was not synced"; else print "ok" }
    ' "$WORK/trace")
    [ "$verdict" == ok ] || fail "$args: $verdict: $(cat "$WORK/trace")"
  done
  expect_same_bytes "$GAME/MOD.EXE" "$GAME/FRESH.EXE" "the applied patch"
  ;;

replaced)
  stop_at pwrite64 set -f FRESH.EXE units 0 hit 513
  mv "$GAME/FRESH.EXE" "$GAME/FRESH.BAK"
  cp "$GAME/ORIG.EXE" "$GAME/FRESH.EXE"
  patch_bytes "$GAME/FRESH.EXE" 0 4E 45 57  # another file: NEW at the start
  cp "$GAME/FRESH.EXE" "$WORK/new.exe"
  go_on
  expect 2 "tabulith: FRESH.EXE was replaced by another program during a write
tabulith: the write went to the file that had the name, now at $GAME/FRESH.BAK; FRESH.EXE was not written
tabulith: that file: nothing changed: the old bytes were written back" "$WORK/new.exe" "a file replaced during the write"
  expect_same_bytes "$GAME/ORIG.EXE" "$GAME/FRESH.BAK" "the file that took the write"
  ;;

full_output)
  run_with "" /dev/full set -f FRESH.EXE units 0 hit 513
  expect 0 "tabulith: warning: standard output could not be written; the changes are written to FRESH.EXE" \
    "$WORK/set.exe" "set into /dev/full"
  ;;

closed_pipe)
  # A pipe whose one reader is closed before the program starts.
  mkfifo "$WORK/pipe"
  exec 4<>"$WORK/pipe" 5>"$WORK/pipe"
  exec 4<&-
  status=0
  (cd "$GAME" && "$TABULITH" set -f FRESH.EXE units 0 hit 513 >&5 2>"$WORK/err") || status=$?
  exec 5>&-
  expect 0 "tabulith: warning: standard output could not be written; the changes are written to FRESH.EXE" \
    "$WORK/set.exe" "set into a closed pipe"
  ;;

sigint | sigterm | sighup)
  case "$CASE" in
  sigint) signal=INT call=pwrite64 code=130 ;;
  sigterm) signal=TERM call=$syncCall code=143 ;;
  sighup) signal=HUP call=$syncCall code=129 ;;
  esac
  stop_at $call apply mod.json -f FRESH.EXE
  kill -$signal "$program"
  go_on
  expect "$code" "tabulith: FRESH.EXE: SIG$signal came during the write: nothing changed: the old bytes were written back" \
    "$GAME/ORIG.EXE" "SIG$signal at the $call"
  [ ! -s "$WORK/out" ] || fail "apply printed: $(cat "$WORK/out")"
  ;;

*)
  fail "unknown case '$CASE'"
  ;;
esac
echo "PASS"
