#!/usr/bin/env bash
# The command line of the built program, as a shell script uses it. Cases:
#   round_trip  a mod made with set, diffed into a patch, applied to a fresh
#               copy (byte for byte the mod), and undone through a pipe
#   statuses    exit statuses and where the words go: usage errors, diff's
#               0/1/2, a refused value, a locked file (refused to set, read
#               by get), a full standard output, standard input that is
#               a directory or closed
#   completion  the bash completion's answers
#   locale      texts on a terminal (a pseudo-terminal from script(1)) under
#               LANG=C come out as ASCII; into a pipe, as UTF-8
#   memory      a 4 MB patch under a 12 MB address-space limit: out of
#               memory is a message and status 2, the file as it was
#   lookups     the game file -f names is looked up by its name once before
#               it is opened, by each command that reads or writes it
#               (strace)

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
  # The patch alone undoes itself, and says what it is.
  run diff ORIG.EXE MOD.EXE --format json --title "Tough Sandrunners" --author e2e
  cp "$WORK/out" "$GAME/mod.json"
  run apply mod.json -f FRESH.EXE
  expect_status 0 "apply of the described patch"
  grep -q '^mod.json: title: Tough Sandrunners$' "$WORK/out" || fail "apply said: $(cat "$WORK/out")"
  grep -q '^mod.json: made from exactly the tables FRESH.EXE holds$' "$WORK/out" || fail "apply said: $(cat "$WORK/out")"
  run apply --reverse mod.json -f FRESH.EXE
  expect_status 0 "apply --reverse"
  expect_same_bytes "$ORIGINAL" "$GAME/FRESH.EXE" "the reversed copy is not the original"
  # The digest is SHA-256 of the tables' bytes, 193930 to 198189.
  digest=$(tail -c +193931 "$GAME/ORIG.EXE" | head -c 4260 | sha256sum | cut -d' ' -f1)
  grep -q "\"old_tables_sha256\": \"$digest\"" "$GAME/mod.json" || fail "the patch's digest is not sha256sum's $digest"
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
  # Standard input that is a directory or closed is named as such.
  mkdir -p "$WORK/dir"
  for command in import apply; do
    status=0
    (cd "$GAME" && "$TABULITH" "$command" - <"$WORK/dir" >"$WORK/out" 2>"$WORK/err") || status=$?
    expect_status 1 "$command - < DIR"
    [ "$(cat "$WORK/err")" = "tabulith: standard input: it is a directory" ] ||
      fail "$command - < DIR said: $(cat "$WORK/err")"
    status=0
    (cd "$GAME" && "$TABULITH" "$command" - <&- >"$WORK/out" 2>"$WORK/err") || status=$?
    expect_status 1 "$command - <&-"
    [ "$(cat "$WORK/err")" = "tabulith: standard input: it is closed (nothing to read)" ] ||
      fail "$command - <&- said: $(cat "$WORK/err")"
  done
  expect_same_bytes "$ORIGINAL" "$TARGET" "a command without its input changed the file"
  ;;

completion)
  # shellcheck source=/dev/null
  . "$(dirname "$0")/../../completion/tabulith.bash"
  mkdir -p "$WORK/files" && touch "$WORK/files/mod.json"
  cd "$WORK/files" || fail "no directory"
  # As readline calls it: the line up to the cursor, and the text to
  # replace, of words without quotes.
  complete_words() {  # WORDS...: the answers for the last word
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=${COMP_WORDS[*]}
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    # Readline completes the text after the word's last "=" or ":".
    _tabulith tabulith "${COMP_WORDS[COMP_CWORD]##*[=:]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  }
  [ "$(complete_words tabulith '')" = "apply check diff dump fields get import set " ] ||
    fail "commands: $(complete_words tabulith '')"
  [ "$(complete_words tabulith -)" = "--help --read-only --version -f -h -r " ] || fail "options: $(complete_words tabulith -)"
  [ "$(complete_words tabulith d)" = "diff dump " ] || fail "d: $(complete_words tabulith d)"
  [ "$(complete_words tabulith dump --format '')" = "csv json text " ] || fail "dump --format"
  [ "$(complete_words tabulith diff --format '')" = "json markdown text " ] || fail "diff --format"
  [ "$(complete_words tabulith dump --section s)" = "structures " ] || fail "--section"
  [ "$(complete_words tabulith fields '')" = "structures units " ] || fail "fields: $(complete_words tabulith fields '')"
  [ "$(complete_words tabulith fields units '')" = " " ] || fail "fields units: $(complete_words tabulith fields units '')"
  [ "$(complete_words tabulith fields --format '')" = "json text " ] || fail "fields --format"
  [ "$(complete_words tabulith dump --)" = "--format --help --section " ] || fail "dump --"
  [ "$(complete_words tabulith set -f x.exe '')" = "structures units " ] ||
    fail "set: $(complete_words tabulith set -f x.exe '')"
  [ "$(complete_words tabulith set -f x.exe -)" = "--help -f -h " ] || fail "set -: $(complete_words tabulith set -f x.exe -)"
  [ "$(complete_words tabulith dump --format=c)" = "csv " ] || fail "--format=: $(complete_words tabulith dump --format=c)"
  [ "$(complete_words tabulith apply m)" = "mod.json " ] || fail "apply's PATCH: $(complete_words tabulith apply m)"
  [ "$(complete_words tabulith apply --dry-run --)" = "--dry-run --force --help --reverse " ] || fail "apply --"
  [ "$(complete_words tabulith apply mod.json m)" = "mod.json " ] || fail "apply's second PATCH"
  [ "$(complete_words tabulith diff --)" = "--author --description --format --help --title " ] || fail "diff --"
  [ "$(complete_words tabulith diff --title '')" = " " ] || fail "diff --title: $(complete_words tabulith diff --title '')"
  [ "$(complete_words tabulith get -f m)" = "mod.json " ] || fail "-f PATH"
  [ "$(complete_words tabulith get --)" = "--format --help --value " ] || fail "get --: $(complete_words tabulith get --)"
  [ "$(complete_words tabulith get --format '')" = "json text " ] || fail "get --format"
  [ "$(complete_words tabulith import m)" = "mod.json " ] || fail "import's CSV: $(complete_words tabulith import m)"
  [ "$(complete_words tabulith import --)" = "--dry-run --help " ] || fail "import --"
  [ "$(complete_words tabulith check --format '')" = "json text " ] || fail "check --format"
  ;;

locale)
  command -v script >/dev/null 2>&1 || { echo "SKIP: script(1) is not installed" >&2; exit 77; }
  make_demo
  # Units 0's name: 0xBE is "╛" (E2 95 9B, an 8-bit CSI last), 0xBC "╝"
  # ends in OSC, 0xBD "╜" in ST.
  name=$(($(file_le "$TARGET" $((unitsBase + 2)) 4) - referenceBase))
  patch_bytes "$TARGET" "$name" be 33 31 6d 58 bc bd 00
  (cd "$GAME" && LANG=C LC_ALL=C script -qec "$TABULITH get units 0 name" /dev/null) >"$WORK/out" 2>&1 ||
    fail "get on a terminal: $(cat "$WORK/out")"
  [ "$(LC_ALL=C tr -d '\000-\177' <"$WORK/out" | wc -c)" = 0 ] || fail "bytes from 0x80 on reached the terminal: $(od -c "$WORK/out")"
  [ "$(tr -d '\r' <"$WORK/out")" = "+31mX++" ] || fail "the terminal got $(od -c "$WORK/out")"
  (cd "$GAME" && LANG=C LC_ALL=C "$TABULITH" get units 0 name) >"$WORK/out" || fail "get into a pipe"
  [ "$(cat "$WORK/out")" = "╛31mX╝╜" ] || fail "a pipe got $(od -c "$WORK/out")"
  (cd "$GAME" && LANG=C.UTF-8 LC_ALL=C.UTF-8 script -qec "$TABULITH get units 0 name" /dev/null) >"$WORK/out" 2>&1
  [ "$(tr -d '\r' <"$WORK/out")" = "╛31mX╝╜" ] || fail "a UTF-8 terminal got $(od -c "$WORK/out")"
  ;;

memory)
  make_demo
  if ! (ulimit -v 12000 && "$TABULITH" --version) >/dev/null 2>&1; then
    echo "SKIP: this build does not start in 12 MB of address space (a sanitizer build)" >&2
    exit 77
  fi
  change='{"section": "Units", "record": 0, "field": "Hit points", "offset": 195776, "old": "3200", "new": "3c00"}'
  { printf '{"tabulith-patch": 1, "changes": ['
    yes "$change," | head -n 38000
    printf '%s]}\n' "$change"
  } >"$GAME/big.json"
  size=$(wc -c <"$GAME/big.json")
  [ "$size" -gt 4000000 ] && [ "$size" -lt 4194304 ] || fail "the patch is $size bytes"
  status=0
  (cd "$GAME" && ulimit -v 12000 && "$TABULITH" apply big.json >"$WORK/out" 2>"$WORK/err") || status=$?
  expect_status 2 "apply out of memory"
  grep -q "^tabulith: out of memory$" "$WORK/err" || fail "apply said: $(head -c 300 "$WORK/err")"
  expect_same_bytes "$ORIGINAL" "$TARGET" "apply out of memory changed the file"
  ;;

lookups)
  make_demo
  command -v strace >/dev/null || { echo "SKIP: strace is not installed" >&2; exit 77; }
  if ! strace -qq -o /dev/null true 2>/dev/null; then
    echo "SKIP: strace cannot trace here" >&2
    exit 77
  fi
  # LeakSanitizer cannot run under a tracer.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  cp "$TARGET" "$GAME/GAME.EXE"
  (cd "$GAME" && "$TABULITH" dump --format csv --section units >units.csv)
  for command in "get -f GAME.EXE units 0 cost" "set -f GAME.EXE units 0 cost 61" "dump -f GAME.EXE" \
                 "check -f GAME.EXE" "import units.csv -f GAME.EXE --dry-run" "diff GAME.EXE DUNE2.EXE"; do
    # shellcheck disable=SC2086
    (cd "$GAME" && strace -qq -f -e trace=stat,lstat,newfstatat,statx,access,faccessat,faccessat2,open,openat \
      -o "$WORK/trace" "$TABULITH" $command >/dev/null 2>&1) || true
    # A writer looks the name up again around its write, after the open.
    looks=$(grep '"GAME.EXE"' "$WORK/trace" | awk '/open/ { exit } { n++ } END { print n + 0 }')
    [ "$looks" = 1 ] || fail "$command looked GAME.EXE up $looks times before the open: $(grep GAME.EXE "$WORK/trace")"
  done
  ;;

*)
  fail "unknown case $CASE"
  ;;
esac
exit 0
