#!/usr/bin/env bash
# The static tabulith (-DTABULITH_STATIC=ON) alone in a root of its own: a
# directory that holds the program and a demo DUNE2.EXE and nothing else (no
# library, no terminfo database, no locale), entered with chroot. Each
# command's standard output, standard error, status and the file's bytes
# afterwards are compared with those of the normal build run on a copy of
# the same file; then the editor, in an 80 x 25 tmux pane with
# TERM=xterm-256color, is driven through a browse and an edit in both, and
# every screen (with its attributes), the cursor and the file compared.
# The editor runs twice: outside UTF-8 (LANG=C, the line-drawing set), and
# with glibc's C.UTF-8 locale copied into the root (the one file beside the
# program then), in UTF-8.
#
# Usage: static_binary_test.sh STATIC-TABULITH TABULITH TABULITH-MKDEMO
# Runs as root (chroot). Exits 0 when every output matches.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 STATIC-TABULITH TABULITH TABULITH-MKDEMO" >&2
  exit 2
fi
static=$(realpath "$1")
normal=$(realpath "$2")
mkdemo=$(realpath "$3")
chroot=$(command -v chroot) || { echo "FAIL: no chroot" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tabulith-static.XXXXXX")
root=$work/root  # the static program's whole world
here=$work/here  # the normal build's directory
tmux_() { tmux -u -f /dev/null -S "$work/tmux.sock" "$@"; }
cleanup() {
  tmux_ kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# ---------------------------------------------------------------- the root

if readelf -lW "$static" | grep -q 'program interpreter' || readelf -dW "$static" | grep -q NEEDED; then
  fail "$static is not statically linked: $(readelf -dW "$static" | grep NEEDED | tr -s ' ')"
fi
mkdir "$root" "$here"
cp "$static" "$root/tabulith"
"$mkdemo" "$root" >/dev/null
cp "$root/DUNE2.EXE" "$root/ORIG.EXE"
cp "$root/DUNE2.EXE" "$root/ORIG.EXE" "$here/"
[ "$(cd "$root" && find . | sort | tr '\n' ' ')" == ". ./DUNE2.EXE ./ORIG.EXE ./tabulith " ] ||
  fail "the root holds more than the program and its files: $(cd "$root" && find .)"

# Runs ARGS in both, with only LANG set: the static program inside the root
# (its current directory is the root's /), the normal one in $here.
run_both() {  # NAME ARGS...
  local name=$1
  shift
  local where
  for where in root here; do
    local status=0
    if [ "$where" == root ]; then
      env -i LANG=C.UTF-8 "$chroot" "$root" /tabulith "$@" >"$work/$name.$where.out" 2>"$work/$name.$where.err" ||
        status=$?
    else
      (cd "$here" && env -i LANG=C.UTF-8 "$normal" "$@") >"$work/$name.$where.out" 2>"$work/$name.$where.err" ||
        status=$?
    fi
    echo "$status" >"$work/$name.$where.status"
  done
  local part
  for part in out err status; do
    cmp -s "$work/$name.root.$part" "$work/$name.here.$part" ||
      fail "tabulith $*: the static program's $part differs:
$(diff "$work/$name.here.$part" "$work/$name.root.$part" | head -n 20)"
  done
  cmp -s "$root/DUNE2.EXE" "$here/DUNE2.EXE" || fail "tabulith $*: the files differ afterwards"
  [ -s "$work/$name.here.out" ] || [ -s "$work/$name.here.err" ] || fail "tabulith $*: no output at all"
}

# ---------------------------------------------------------------- the commands

run_both version --version
run_both help --help
run_both dump dump
run_both json dump --format json
run_both csv_units dump --format csv --section units
run_both csv_structures dump --format csv --section structures
run_both check check
run_both check_json check --format json
run_both get get units 2 hit
run_both get_value get --value structures 3 owner
run_both set set units 0 hit 513
run_both refused set units 0 hit 99999
run_both missing dump -f NO-SUCH.EXE
run_both diff diff ORIG.EXE DUNE2.EXE
run_both patch diff ORIG.EXE DUNE2.EXE --format json --title "Static test"
cp "$work/patch.here.out" "$root/mod.json"
cp "$work/patch.here.out" "$here/mod.json"
run_both reverse apply --reverse mod.json
cmp -s "$root/DUNE2.EXE" "$root/ORIG.EXE" || fail "apply --reverse did not undo the set"
run_both apply apply mod.json
cp "$work/csv_units.here.out" "$root/units.csv"
cp "$work/csv_units.here.out" "$here/units.csv"
run_both import import units.csv --dry-run
echo "the command line: the same bytes, statuses and files"

# ---------------------------------------------------------------- the editor

# The screen as tmux shows it, attributes included, and the cursor.
screen_of() { tmux_ capture-pane -e -p -t "$1" && tmux_ display-message -p -t "$1" 'cursor #{cursor_x},#{cursor_y}'; }

# Starts COMMAND in an 80 x 25 pane of its own, session NAME; its status
# goes to $work/NAME.status.
start_pane() {  # NAME COMMAND
  tmux_ new-session -d -s "$1" -x 80 -y 25 "$2; echo \$? >'$work/$1.status'; exec sleep 60" \; \
    set-option -g status off
}

# The screen of session NAME once it has stayed the same for 0.2 s, from
# 0.3 s on (a key that changes nothing shown, such as Right outside UTF-8
# where the panel that has the keyboard looks like the others, leaves it
# as it was).
settled_screen() {  # NAME
  local deadline=$((SECONDS + 10)) last="" now
  sleep 0.3
  while [ $SECONDS -lt $deadline ]; do
    now=$(screen_of "$1")
    if [ "$now" == "$last" ]; then
      printf '%s\n' "$now"
      return 0
    fi
    last=$now
    sleep 0.2
  done
  fail "the screen of $1 did not settle: $now"
}

# Waits until the screen of session NAME is EXPECTED; fails, showing both,
# if it is not within 10 s.
wait_for_screen() {  # NAME EXPECTED WHAT
  local deadline=$((SECONDS + 10)) now
  while [ $SECONDS -lt $deadline ]; do
    now=$(screen_of "$1")
    [ "$now" == "$2" ] && return 0
    sleep 0.05
  done
  fail "$3: the static program's screen differs:
$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$now") | cat -v | head -n 30)"
}

wait_status() {  # NAME
  local deadline=$((SECONDS + 10))
  until [ -e "$work/$1.status" ]; do
    [ $SECONDS -lt $deadline ] || fail "$1 did not end after Esc"
    sleep 0.05
  done
}

# To the field list, down to Hit points, its number edited (one digit
# taken off, a 7 typed) and written, the next record, and Esc.
readonly keys=(Right Right Down Down Down Down Down Down Enter BSpace 7 Enter Left Down)

# Drives the normal build, then the static one, through the keys, with
# LANG set to LANG; the screens after each key must be the same.
compare_editor() {  # LANG
  local lang=$1 i screen
  cp "$here/ORIG.EXE" "$here/DUNE2.EXE"
  cp "$root/ORIG.EXE" "$root/DUNE2.EXE"
  rm -f "$work"/*.status
  local screens=()
  start_pane here "cd '$here' && env -i TERM=xterm-256color LANG=$lang '$normal'"
  screen=$(settled_screen here)
  screens+=("$screen")
  for i in "${!keys[@]}"; do
    tmux_ send-keys -t here "${keys[$i]}"
    screen=$(settled_screen here)
    screens+=("$screen")
  done
  tmux_ send-keys -t here Escape
  wait_status here

  start_pane root "env -i TERM=xterm-256color LANG=$lang '$chroot' '$root' /tabulith"
  wait_for_screen root "${screens[0]}" "$lang, the first screen"
  for i in "${!keys[@]}"; do
    tmux_ send-keys -t root "${keys[$i]}"
    wait_for_screen root "${screens[$((i + 1))]}" "$lang, after ${keys[*]:0:$((i + 1))}"
  done
  tmux_ send-keys -t root Escape
  wait_status root
  cmp -s "$work/here.status" "$work/root.status" ||
    fail "$lang: the editors' statuses differ: $(cat "$work/here.status") and $(cat "$work/root.status")"
  cmp -s "$here/DUNE2.EXE" "$root/DUNE2.EXE" || fail "$lang: the edited files differ"
  cmp -s "$here/DUNE2.EXE" "$here/ORIG.EXE" && fail "$lang: the edit changed no byte"
  tmux_ kill-server >/dev/null 2>&1 || true
  echo "the editor, LANG=$lang: the same $((${#keys[@]} + 1)) screens, cursor and file"
}

command -v tmux >/dev/null || fail "tmux is not installed"
compare_editor C
# glibc's own C.UTF-8, as a system with no other locale has it.
mkdir -p "$root/usr/lib/locale"
cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
compare_editor C.UTF-8
echo "static_binary_test: ALL PASSED"
