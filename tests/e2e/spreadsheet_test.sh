#!/usr/bin/env bash
# The spreadsheet round trip with a real spreadsheet program: LibreOffice
# (Debian's libreoffice-calc-nogui) opens a CSV dump and saves it as CSV
# again. Cases:
#   unchanged  both tables of a file whose record names a spreadsheet would
#              take for formulas, numbers, dates and truth values: import
#              finds every cell as it was and writes nothing
#   edited     the table LibreOffice saved, edited with Python's csv module
#              in each dialect (Excel's CRLF, semicolons, every cell quoted
#              with LF, a byte-order mark, rows in another order): import
#              writes exactly the edited cells, the bytes set writes for them
# LibreOffice is not optional here: without it the test fails.

. "$(dirname "$0")/e2e_lib.sh"

command -v soffice >/dev/null || fail "soffice is not installed (Debian: libreoffice-calc-nogui)"
command -v python3 >/dev/null || fail "python3 is not installed"

run() {  # ARGS...: tabulith in $GAME; output in $WORK/out, $WORK/err, status in $status
  status=0
  (cd "$GAME" && "$TABULITH" "$@" >"$WORK/out" 2>"$WORK/err") || status=$?
}
expect_status() {  # STATUS WHAT
  [ "$status" = "$1" ] || fail "$2: exit status $status, expected $1 (stderr: $(cat "$WORK/err"))"
}

# Names a spreadsheet reads as something else, each put past the end of the
# file and given to a record.
name_record() {  # SECTION RECORD TEXT
  local offset
  offset=$(stat -c %s "$TARGET")
  printf '%s\0' "$3" >>"$TARGET"
  run set "$1" "$2" "name code ref." "$offset"
  expect_status 0 "naming $1 $2 $3"
}
make_unusual() {
  make_demo
  name_record units 4 "=1+41"
  name_record units 5 "-1+2"
  name_record units 6 "@SUM(A1)"
  name_record units 7 "007"
  name_record units 8 "Jan 2"
  name_record units 9 "TRUE"
  name_record units 10 "'Keep"
  name_record units 11 "1/2"
  name_record units 12 "+5"
  name_record structures 11 "Spice Press"
  name_record structures 12 "Spice Press"
  name_record structures 5 "3"
  name_record structures 6 "Watch, Dome"
  name_record structures 7 "1e5"
  cp "$TARGET" "$ORIGINAL"
}

# LibreOffice opens FILE.csv (comma, double quotes, UTF-8, from line 1) and
# saves it as FILE.ods, then that as OUT.csv in the same dialect; one
# soffice run each, on a profile of its own.
soffice_() {
  soffice -env:UserInstallation="file://$WORK/profile" --headless "$@" >>"$WORK/soffice.log" 2>&1 ||
    fail "soffice $*: $(cat "$WORK/soffice.log")"
}
spreadsheet_round_trip() {  # DIRECTORY NAMES...: DIRECTORY/NAME.csv -> DIRECTORY/saved/NAME.csv
  local dir=$1 name files=() sheets=()
  shift
  for name in "$@"; do files+=("$dir/$name.csv"); sheets+=("$dir/ods/$name.ods"); done
  soffice_ --infilter=CSV:44,34,76,1 --convert-to ods --outdir "$dir/ods" "${files[@]}"
  soffice_ --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir "$dir/saved" "${sheets[@]}"
  for name in "$@"; do [ -s "$dir/saved/$name.csv" ] || fail "LibreOffice saved no $name.csv"; done
}

case "$CASE" in
unchanged)
  make_unusual
  mkdir -p "$WORK/sheets"
  for section in units structures; do
    run dump --format csv --section "$section"
    expect_status 0 "dump of $section"
    cp "$WORK/out" "$WORK/sheets/$section.csv"
  done
  spreadsheet_round_trip "$WORK/sheets" units structures
  # LibreOffice reads the names as texts: none of them became a number.
  grep -q "^4,\"'=1+41\"," "$WORK/sheets/saved/units.csv" ||
    fail "the name =1+41 came back as: $(sed -n 6p "$WORK/sheets/saved/units.csv")"
  for section in units structures; do
    run import "$WORK/sheets/saved/$section.csv"
    expect_status 0 "import of the $section LibreOffice saved"
    grep -q "every cell matches DUNE2.EXE; nothing written" "$WORK/out" || fail "import of $section said: $(cat "$WORK/out")"
  done
  expect_same_bytes "$ORIGINAL" "$TARGET" "the file changed"
  ;;

edited)
  make_unusual
  mkdir -p "$WORK/sheets"
  run dump --format csv --section units
  cp "$WORK/out" "$WORK/sheets/units.csv"
  spreadsheet_round_trip "$WORK/sheets" units
  # The same edits made with set on a copy: the bytes import must write.
  cp "$ORIGINAL" "$GAME/EXPECTED.EXE"
  while IFS='|' read -r record field value; do
    run set -f EXPECTED.EXE units "$record" "$field" "$value"
    expect_status 0 "set $record $field $value"
  done <<'CHANGES'
2|Hit points|200
0|Owner|Harkonnen,Fremen
3|Weapon type|=1+41
14|Prerequisites|11,12
1|Name code ref.|228274
26|Speed|99
CHANGES
  for dialect in excel semicolon quoted bom reversed; do
    python3 - "$WORK/sheets/saved/units.csv" "$WORK/$dialect.csv" "$dialect" <<'PYTHON' || fail "python could not edit the table ($dialect)"
import csv, sys
source, target, dialect = sys.argv[1:]
with open(source, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
header = rows[0]
def edit(record, column, value):
    rows[record + 1][header.index(column)] = value
edit(2, "Hit points", "200")
edit(0, "Owner", "Harkonnen,Fremen")
edit(3, "Weapon type", "'=1+41")      # a unit's name, guarded as dump guards it
edit(14, "Prerequisites", "11,12")
edit(1, "Name code ref.", "228274")
edit(1, "Name", "DUNE2.EXE")         # the new name the reference leads to
edit(26, "Speed", "99")
body = rows[1:]
if dialect == "reversed":
    body.reverse()
options = {"excel": dict(dialect="excel"),
           "semicolon": dict(dialect="excel", delimiter=";"),
           "quoted": dict(dialect="unix"),
           "bom": dict(dialect="excel"),
           "reversed": dict(dialect="excel")}[dialect]
with open(target, "w", newline="", encoding="utf-8-sig" if dialect == "bom" else "utf-8") as f:
    csv.writer(f, **options).writerows([header] + body)
PYTHON
    cp "$ORIGINAL" "$TARGET"
    run import "$WORK/$dialect.csv"
    expect_status 0 "import of the $dialect table"
    grep -q "^6 changes written to DUNE2.EXE$" "$WORK/out" || fail "import of $dialect said: $(cat "$WORK/out")"
    expect_same_bytes "$GAME/EXPECTED.EXE" "$TARGET" "import of $dialect did not write exactly the edited cells"
  done
  ;;

*)
  fail "unknown case $CASE"
  ;;
esac
exit 0
