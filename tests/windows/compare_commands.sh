#!/usr/bin/env bash
# Runs the command line of the Linux build and of tabulith.exe (under Wine)
# on the same demo files, one copy each, and compares what each command
# prints (standard output and error), its status and the bytes of every
# file after it, byte for byte; where the golden files (tests/golden) have
# the output, both must give it.
#
# Usage: compare_commands.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
# Wine comes from WINE (default: wine64 on the PATH, or Debian's
# /usr/lib/wine/wine64), with the caller's WINEPREFIX.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
golden=$here/../golden
linux=$(cd "$1" && pwd)/tabulith
exe=$(cd "$2" && pwd)/tabulith.exe
mkdemo=$(cd "$1" && pwd)/tabulith-mkdemo
wine=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
export WINEDEBUG=-all
# Wine reads the arguments in the locale's character set, and the editor on
# Linux and tmux draw by it: UTF-8 for all, whatever the caller's.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
(cd "$work/linux" && "$mkdemo" >/dev/null && mv DUNE2.EXE ORIG.EXE)
cp "$work/linux/ORIG.EXE" "$work/linux/FRESH.EXE"
cp "$work/linux/ORIG.EXE" "$work/linux/DUNE2.EXE"
cp "$work/linux/ORIG.EXE" "$work/linux/MOD.EXE"
"$linux" apply "$golden/diff.json" -f "$work/linux/MOD.EXE" >/dev/null
cp "$golden/diff.json" "$work/linux/mod.json"
# A folder whose name is not ASCII: UTF-8 arguments and file names.
folder=$'D\xc3\xbcne \xe2\x82\xac'  # Düne €
mkdir "$work/linux/$folder" "$work/windows/$folder"
cp "$work/linux/ORIG.EXE" "$work/linux/$folder/DUNE2.EXE"
cp "$work/linux/ORIG.EXE" "$work/windows/$folder/DUNE2.EXE"
cp "$work/linux/"*.EXE "$work/linux/"*.json "$work/windows/"

failures=0
compared=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run_windows ARGS...: tabulith.exe under Wine in the Windows directory.
# Wine 8's loader now and then fails its own assertion in _dl_fini as the
# process ends ("Inconsistency detected by ld.so", status 127), after the
# program has done its work: the run is then made again on the directory as
# it was before, at most twice, so that a fault of Wine's is not taken for
# one of the program's.
run_windows() {
  local try status
  rm -rf "$work/windows.before" && cp -a "$work/windows" "$work/windows.before"
  for try in 1 2 3; do
    status=0
    (cd "$work/windows" && timeout 60 "$wine" "$exe" "$@" <"$work/stdin" >"$work/out.windows" 2>"$work/err.windows") ||
      status=$?
    ((status == 127)) && grep -q '^Inconsistency detected by ld.so' "$work/err.windows" || return "$status"
    echo "note: Wine's loader failed at the exit of try $try; running it again" >&2
    rm -rf "$work/windows" && cp -a "$work/windows.before" "$work/windows"
  done
  return "$status"
}

# run NAME GOLDEN ARGS...: the command in both directories; GOLDEN is the
# golden file its standard output must equal, or -.
run() {
  local name=$1 expected=$2
  shift 2
  local status_linux=0 status_windows=0
  (cd "$work/linux" && "$linux" "$@" <"$work/stdin" >"$work/out.linux" 2>"$work/err.linux") || status_linux=$?
  run_windows "$@" || status_windows=$?
  compared=$((compared + 1))
  [[ $status_linux == "$status_windows" ]] || fail "$name: status $status_linux on Linux, $status_windows on Windows"
  cmp -s "$work/out.linux" "$work/out.windows" ||
    fail "$name: standard output differs: $(diff <(od -c "$work/out.linux") <(od -c "$work/out.windows") | head -5)"
  cmp -s "$work/err.linux" "$work/err.windows" ||
    fail "$name: standard error differs: $(diff "$work/err.linux" "$work/err.windows" | head -5)"
  if [[ $expected != - ]]; then
    cmp -s "$golden/$expected" "$work/out.windows" || fail "$name: tabulith.exe's output is not $expected"
  fi
  local file
  for file in "$work/linux/"* "$work/linux/$folder/DUNE2.EXE"; do
    [[ -f $file ]] || continue
    cmp -s "$file" "$work/windows/${file#"$work/linux/"}" || fail "$name: ${file#"$work/linux/"} differs after it"
  done
  printf '%-44s status %s, %6d bytes out, %4d bytes err: %s\n' "$name" "$status_windows" \
    "$(wc -c <"$work/out.windows")" "$(wc -c <"$work/err.windows")" \
    "$( ((failures)) && echo "(failures so far: $failures)" || echo same)"
}
: >"$work/stdin"

run "dump" dump.txt dump
run "dump --format json" dump.json dump --format json
run "dump --format csv --section units" dump_units.csv dump --format csv --section units
run "dump --format csv --section Structures" dump_structures.csv dump --format csv --section Structures
run "diff ORIG MOD" diff.txt diff ORIG.EXE MOD.EXE
run "diff ORIG MOD --format json" diff.json diff ORIG.EXE MOD.EXE --format json
run "diff ORIG MOD --format markdown" diff.md diff ORIG.EXE MOD.EXE --format markdown --title "Tough troopers" \
  --author Ann
run "diff ORIG FRESH" - diff ORIG.EXE FRESH.EXE
run "apply --dry-run" - apply mod.json -f FRESH.EXE --dry-run
run "apply" apply.txt apply mod.json -f FRESH.EXE
run "diff FRESH MOD after apply" - diff FRESH.EXE MOD.EXE
run "apply --reverse" - apply --reverse mod.json -f FRESH.EXE
run "apply refused (applied twice)" - apply mod.json -f MOD.EXE
run "get" - get units 0 hit
run "get --value, names shortened" - get --value units sand prereq
run "get a structure's set" - get structures 3 "Prerequisites"
run "set" - set units 0 hit 200
run "set refused" - set units 0 hit 99999
run "set houses by name" - set units 2 owner "Atreides,Ordos"
(cd "$work/linux" && "$linux" dump --format csv --section units | sed 's/^0,\([^,]*\),40,/0,\1,41,/' >units.csv)
cp "$work/linux/units.csv" "$work/windows/units.csv"
run "import --dry-run" - import units.csv --dry-run
run "import" - import units.csv
# As a spreadsheet on Windows saves it: CR LF line ends.
sed 's/^0,\([^,]*\),41,/0,\1,42,/; s/$/\r/' "$work/linux/units.csv" >"$work/linux/crlf.csv"
cp "$work/linux/crlf.csv" "$work/windows/crlf.csv"
run "import of a CRLF table" - import crlf.csv
run "check" - check
run "check --format json" - check --format json
run "check -f MOD.EXE" - check -f MOD.EXE
cp "$golden/diff.json" "$work/stdin"
run "apply from standard input" - apply - -f ORIG.EXE --dry-run
: >"$work/stdin"
run "a folder named in UTF-8" - dump -f "$folder" --section units
run "set in a folder named in UTF-8" - set -f "$folder" units 1 cost 999
run "a missing file" - dump -f NONE.EXE
run "a usage error" - dump --format xml
run "an unknown command" - frobnicate
run "--help" - --help
run "apply --help" - apply --help
run "--version" - --version

echo "$compared commands compared; $failures differences"
((failures == 0))
