#!/usr/bin/env bash
# The command line of the built program, as a shell script uses it. Cases:
#   round_trip  a mod made with set, diffed into a patch, applied to a fresh
#               copy (byte for byte the mod), and undone through a pipe
#   statuses    exit statuses and where the words go: usage errors, diff's
#               0/1/2, a refused value, a locked file (refused to set, read
#               by get), a full standard output
#   completion  the bash completion's answers

. "$(dirname "$0")/e2e_lib.sh"

# Runs tabulith with ARGS in $GAME; its output in $WORK/out and $WORK/err,
# its exit status in $status.
run() {
  status=0
  (cd "$GAME" && "$TABULITH" "$@" >"$WORK/out" 2>"$WORK/err") || status=$?
}
expect_status() {  # STATUS WHAT
  [ "$status" = "$1" ] || fail "$2: exit status $status, expected $1 (stderr: $(cat "$WORK/err"))"
}

case "$CASE" in
round_trip)
  make_demo
  cp "$TARGET" "$GAME/ORIG.EXE"
  cp "$TARGET" "$GAME/MOD.EXE"
  for change in "units 2 hit 200" "units sandrunner owner Harkonnen,Fremen" \
                "structures 2 prerequisites none" "units 0 name 228274" "units 5 44 none"; do
    # shellcheck disable=SC2086
    run set -f MOD.EXE $change
    expect_status 0 "set $change"
  done
  run diff ORIG.EXE MOD.EXE --format json
  expect_status 1 "diff of the mod"
  cp "$WORK/out" "$GAME/mod.json"
  [ "$(grep -c '"section"' "$GAME/mod.json")" = 5 ] || fail "the patch holds $(grep -c '"section"' "$GAME/mod.json") changes"
  cp "$ORIGINAL" "$GAME/FRESH.EXE"
  run apply mod.json -f FRESH.EXE
  expect_status 0 "apply"
  grep -q '^5 changes written to FRESH.EXE$' "$WORK/out" || fail "apply said: $(cat "$WORK/out")"
  expect_same_bytes "$GAME/MOD.EXE" "$GAME/FRESH.EXE" "the applied copy is not the mod"
  status=0
  (cd "$GAME" && "$TABULITH" diff MOD.EXE ORIG.EXE --format json | "$TABULITH" apply - -f FRESH.EXE >/dev/null) ||
    status=$?
  expect_status 0 "the undo through a pipe"
  expect_same_bytes "$ORIGINAL" "$GAME/FRESH.EXE" "the undone copy is not the original"
  run diff ORIG.EXE FRESH.EXE
  expect_status 0 "diff of the undone copy"
  [ ! -s "$WORK/out" ] || fail "diff printed: $(cat "$WORK/out")"
  ;;

statuses)
  make_demo
  run --version
  expect_status 0 "--version"
  [ "$(cat "$WORK/out")" = "tabulith 1.1" ] || fail "--version printed $(cat "$WORK/out")"
  run frobnicate
  expect_status 2 "an unknown command"
  [ ! -s "$WORK/out" ] || fail "an unknown command printed on standard output"
  grep -q "Usage: tabulith" "$WORK/err" || fail "no usage for an unknown command"
  run diff DUNE2.EXE missing.exe
  expect_status 2 "diff with a missing file"
  grep -q "^tabulith: cannot open missing.exe: there is no such file in the current directory$" "$WORK/err" ||
    fail "diff said: $(cat "$WORK/err")"
  run set units 0 "Unknown 014" 300
  expect_status 1 "a value too large"
  grep -q "Value too large!" "$WORK/err" || fail "no editor's message: $(cat "$WORK/err")"
  expect_same_bytes "$ORIGINAL" "$TARGET" "a refused value changed the file"
  run get units 0 "Unknown 014"
  [ "$(cat "$WORK/out")" = 12 ] || fail "get printed $(cat "$WORK/out")"
  # A full standard output is a failure, not a silent loss.
  status=0
  (cd "$GAME" && "$TABULITH" dump >/dev/full 2>"$WORK/err") || status=$?
  expect_status 2 "dump to a full device"
  grep -q "standard output" "$WORK/err" || fail "dump to /dev/full said: $(cat "$WORK/err")"
  # An editor's lock (flock, exclusive) refuses the writers; the readers
  # read on.
  exec 9<"$TARGET"
  flock -x 9
  run set units 0 cost 1
  expect_status 1 "set on a locked file"
  grep -q "locked by another program" "$WORK/err" || fail "set on a locked file said: $(cat "$WORK/err")"
  run get units 0 cost
  expect_status 0 "get on a locked file"
  [ "$(cat "$WORK/out")" = 60 ] || fail "get on a locked file printed $(cat "$WORK/out")"
  exec 9<&-
  expect_same_bytes "$ORIGINAL" "$TARGET" "a refused command changed the file"
  ;;

completion)
  # shellcheck source=/dev/null
  . "$(dirname "$0")/../../completion/tabulith.bash"
  mkdir -p "$WORK/files" && touch "$WORK/files/mod.json"
  cd "$WORK/files" || fail "no directory"
  complete_words() {  # WORDS...: the answers for the last word
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tabulith
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  }
  [ "$(complete_words tabulith '')" = "--help --version -f apply diff dump get set " ] ||
    fail "commands: $(complete_words tabulith '')"
  [ "$(complete_words tabulith d)" = "diff dump " ] || fail "d: $(complete_words tabulith d)"
  [ "$(complete_words tabulith dump --format '')" = "csv json text " ] || fail "dump --format"
  [ "$(complete_words tabulith diff --format '')" = "json text " ] || fail "diff --format"
  [ "$(complete_words tabulith dump --section s)" = "structures " ] || fail "--section"
  [ "$(complete_words tabulith dump --)" = "--format --help --section " ] || fail "dump --"
  [ "$(complete_words tabulith set -f x.exe '')" = "--help -f structures units " ] ||
    fail "set: $(complete_words tabulith set -f x.exe '')"
  [ "$(complete_words tabulith apply m)" = "mod.json " ] || fail "apply's PATCH: $(complete_words tabulith apply m)"
  [ "$(complete_words tabulith apply --dry-run --)" = "--dry-run --force --help " ] || fail "apply --"
  [ "$(complete_words tabulith get -f m)" = "mod.json " ] || fail "-f PATH"
  ;;

*)
  fail "unknown case $CASE"
  ;;
esac
exit 0
