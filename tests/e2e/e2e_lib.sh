# Helpers for the end-to-end tests: the built tabulith in a real terminal.
# Each test sources this file with the paths of tabulith and tabulith-mkdemo
# as its first two arguments. It gets a temporary directory, a tmux server of
# its own on a socket inside it, and an 80 x 25 pane that runs the program
# through a wrapper recording the terminal modes before and after, the exit
# status and the program's pid.
#
# Screen checks poll `tmux capture-pane` until the expected text shows or a
# few seconds pass; nothing waits a fixed time.

set -u

export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX TMUX_PANE

if [ $# -lt 2 ]; then
  echo "usage: $0 TABULITH TABULITH-MKDEMO [CASE]" >&2
  exit 2
fi
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed" >&2
  exit 77
fi

TABULITH=$(realpath "$1")
MKDEMO=$(realpath "$2")
CASE=${3:-}

# Table positions in DUNE2.EXE and the signature the program checks.
readonly unitsBase=195760 unitRecordSize=90
readonly structuresBase=193930
readonly signatureOffset=228274
# A stored reference is the file offset plus this base.
readonly referenceBase=$((0x32EC8500))
# How long a screen or a file may take to show what a check waits for.
readonly pollSeconds=5

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tabulith-e2e.XXXXXX")
GAME=$WORK/game            # the current directory of the program
TARGET=$GAME/DUNE2.EXE
ORIGINAL=$WORK/original.exe  # the target as it was before the run
SESSION=e2e
mkdir -p "$GAME"

cleanup() {
  tmux_ kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

tmux_() { tmux -u -f /dev/null -S "$WORK/tmux.sock" "$@"; }

# ---------------------------------------------------------------- failures

SCREEN=()

dump_screen() {
  echo "---- screen (${#SCREEN[@]} rows) ----" >&2
  local i
  for i in "${!SCREEN[@]}"; do printf '%2d|%s\n' $((i + 1)) "${SCREEN[$i]}" >&2; done
  echo "--------------------------" >&2
}

fail() {
  echo "FAIL${CASE:+ [$CASE]}: $*" >&2
  if tmux_ has-session -t "$SESSION" 2>/dev/null; then
    grab
    dump_screen
  fi
  exit 1
}

# ---------------------------------------------------------------- the target

make_demo() {
  "$MKDEMO" "$GAME" >/dev/null || fail "tabulith-mkdemo could not write $TARGET"
  [ -f "$TARGET" ] || fail "tabulith-mkdemo wrote no $TARGET"
  cp "$TARGET" "$ORIGINAL"
}

# The unsigned decimal bytes of FILE from OFFSET on, separated by blanks.
file_bytes() {  # FILE OFFSET COUNT
  od -An -v -tu1 -j "$2" -N "$3" "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}

# The little-endian value of COUNT bytes of FILE at OFFSET.
file_le() {  # FILE OFFSET COUNT
  local value=0 shift_=0 byte
  for byte in $(file_bytes "$1" "$2" "$3"); do
    value=$((value | byte << shift_))
    shift_=$((shift_ + 8))
  done
  echo "$value"
}

# The zero-terminated text at OFFSET of FILE, at most 18 characters.
file_text() {  # FILE OFFSET
  tail -c +$(($2 + 1)) "$1" | head -c 18 | tr '\0' '\n' | head -n 1
}

# The text that the reference stored at OFFSET points to.
referenced_text() {  # FILE OFFSET
  file_text "$1" $(($(file_le "$1" "$2" 4) - referenceBase))
}

# Overwrites bytes of FILE from OFFSET on with the given hexadecimal bytes.
patch_bytes() {  # FILE OFFSET HEX...
  local file=$1 offset=$2 hex
  shift 2
  for hex in "$@"; do
    printf "\\x$hex" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
    offset=$((offset + 1))
  done
}

# FILE must hold exactly the bytes of EXPECTED.
expect_same_bytes() {  # EXPECTED FILE WHAT
  if ! cmp -s "$1" "$2"; then
    echo "bytes that differ (1-based offset, expected, found; octal):" >&2
    cmp -l "$1" "$2" 2>&1 | head -n 20 >&2
    fail "$3"
  fi
}

# ---------------------------------------------------------------- the pane

# Starts the program in a fresh pane of COLUMNS x ROWS (80 x 25 unless
# given), its current directory $GAME. RUN_SETUP, when set, is run by the
# wrapper's shell just before the program (to set its environment, or a
# signal to be ignored).
start_program() {  # [COLUMNS ROWS]
  printf '%s\n' "${RUN_SETUP:-}" >"$WORK/setup.sh"
  if [ -n "${RECORD:-}" ]; then touch "$WORK/record"; fi
  cat >"$WORK/run.sh" <<'EOF'
# Runs tabulith ($3) in directory $1 and records into directory $2: the
# terminal modes before (stty.before) and after (stty.after), the program's
# pid (pid) and, last, its exit status (status). Then keeps the pane open,
# so the screen the program left can be read.
cd "$1" || exit 99
ulimit -c 0
. "$2/setup.sh"
# With RECORD set, the test starts recording what the pane receives first.
if [ -e "$2/record" ]; then
  while [ ! -e "$2/go" ]; do sleep 0.02; done
fi
stty -g >"$2/stty.before"
sh -c 'echo $$ >"$1/pid.tmp" && mv "$1/pid.tmp" "$1/pid" && exec "$2"' sh "$2" "$3"
echo $? >"$2/status.tmp"
stty -g >"$2/stty.after"
mv "$2/status.tmp" "$2/status"
exec sleep 60
EOF
  tmux_ new-session -d -s "$SESSION" -x "${1:-80}" -y "${2:-25}" \
    "sh '$WORK/run.sh' '$GAME' '$WORK' '$TABULITH'" \; set-option -g status off ||
    fail "tmux could not start a session"
  if [ -n "${RECORD:-}" ]; then
    tmux_ pipe-pane -o -t "$SESSION" "cat >>'$WORK/output'" || fail "tmux could not record the pane"
    touch "$WORK/go"
  fi
  wait_file pid
  PANE_TTY=$(tmux_ display-message -p -t "$SESSION" '#{pane_tty}')
}

grab() {
  mapfile -t SCREEN < <(tmux_ capture-pane -p -t "$SESSION")
}

row() { printf "%s\n" "${SCREEN[$(($1 - 1))]:-}"; }
# The character at COLUMN of ROW, both 1-based.
cell() {
  local line=${SCREEN[$(($2 - 1))]:-}
  printf "%s\n" "${line:$(($1 - 1)):1}"
}
# The text of ROW from column FIRST to column LAST, both included.
cells() {
  local line=${SCREEN[$(($1 - 1))]:-}
  printf "%s\n" "${line:$(($2 - 1)):$(($3 - $2 + 1))}"
}

row_has() { [[ "$(row "$1")" == *"$2"* ]]; }
row_starts() { [[ "$(row "$1")" == "$2"* ]]; }
cell_is() { [[ "$(cell "$1" "$2")" == "$3" ]]; }
# ROW holds TEXT from COLUMN on.
text_at() {  # COLUMN ROW TEXT
  local line=${SCREEN[$(($2 - 1))]:-}
  [[ "${line:$(($1 - 1)):${#3}}" == "$3" ]]
}
screen_has() {
  local line
  for line in "${SCREEN[@]}"; do [[ "$line" == *"$1"* ]] && return 0; done
  return 1
}

# Polls the screen until the command CHECK... succeeds on it and the screen
# then stays the same for one more capture (so a frame half drawn does not
# count); fails with WHAT after $pollSeconds.
wait_screen() {  # WHAT CHECK...
  local what=$1 deadline=$((SECONDS + pollSeconds + 1)) before
  shift
  while :; do
    grab
    if "$@"; then
      before=$(printf '%s\n' "${SCREEN[@]}")
      sleep 0.02
      grab
      [ "$before" == "$(printf '%s\n' "${SCREEN[@]}")" ] && "$@" && return 0
    fi
    [ $SECONDS -ge $deadline ] && fail "timed out waiting for: $what"
    sleep 0.02
  done
}

# Sends tmux key names (Down, Enter, BSpace, ...).
press() { tmux_ send-keys -t "$SESSION" "$@"; }
# Sends TEXT as typed characters.
type_text() { tmux_ send-keys -t "$SESSION" -l "$1"; }

# Types PIECEs into the pane, GAP_MS apart, each a run of bytes in
# hexadecimal ("1b 5b 42"): all from one process that stays running
# (slow_feeder.py, a tmux control client fed by python3), so that a busy
# machine, slow to start processes, does not stretch the pauses. Returns
# once the last piece is typed.
type_slowly() {  # GAP_MS PIECE...
  command -v python3 >/dev/null || fail "python3 is not installed"
  python3 "$(dirname "${BASH_SOURCE[0]}")/slow_feeder.py" "$WORK/tmux.sock" "$SESSION" "$@" ||
    fail "the slow typing failed"
}

# The bytes of TEXT in hexadecimal, blank-separated.
hex_bytes() { printf '%s' "$1" | od -An -v -tx1 | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'; }

# Sends one key and waits until the screen shows something else.
press_and_wait_change() {  # KEY
  grab
  local before deadline=$((SECONDS + pollSeconds + 1))
  before=$(printf '%s\n' "${SCREEN[@]}")
  press "$1"
  while :; do
    grab
    [ "$before" != "$(printf '%s\n' "${SCREEN[@]}")" ] && return 0
    [ $SECONDS -ge $deadline ] && fail "the screen did not change after $1"
    sleep 0.02
  done
}

# Waits until the wrapper has written $WORK/NAME.
wait_file() {  # NAME
  local deadline=$((SECONDS + pollSeconds + 1))
  while [ ! -e "$WORK/$1" ]; do
    [ $SECONDS -ge $deadline ] && fail "timed out waiting for the wrapper's $1 file"
    sleep 0.02
  done
}

program_pid() { cat "$WORK/pid"; }

# What the pane received (with RECORD set): the count of bytes from 0x80 on.
high_bytes() { LC_ALL=C tr -d '\000-\177' <"$WORK/output" | wc -c; }
program_ended() { [ -e "$WORK/status" ]; }

# Waits for the program to end; checks its exit status and that the terminal
# modes are those it found.
expect_exit() {  # STATUS
  wait_file status
  local status
  status=$(cat "$WORK/status")
  [ "$status" == "$1" ] || fail "exit status $status, expected $1"
  cmp -s "$WORK/stty.before" "$WORK/stty.after" ||
    fail "terminal modes not restored: before $(cat "$WORK/stty.before"), after $(cat "$WORK/stty.after")"
}

# While the program runs, its terminal must be in a mode of its own (so that
# giving the old one back means something) and on the normal screen.
expect_running_terminal() {
  program_ended && fail "the program has already ended"
  local now
  now=$(stty -g -F "$PANE_TTY") || fail "cannot read the modes of $PANE_TTY"
  [ "$now" != "$(cat "$WORK/stty.before")" ] || fail "the terminal modes were not changed while running"
  [ "$(tmux_ display-message -p -t "$SESSION" '#{alternate_on}')" == 0 ] ||
    fail "the program switched to the alternate screen"
}

# ------------------------------------------------------------ screen layout

# Frame corners: the top-left corner of the section, record, field and edit
# panels, double (╔) on the panel that has the keyboard, else single (┌).
sectionCorner=(1 3) recordCorner=(1 8) fieldCorner=(30 3) editCorner=(15 5)

focus_is() {  # section|record|field|edit
  local -n corner=${1}Corner
  cell_is "${corner[0]}" "${corner[1]}" "╔"
}

# The field list cursor ("[" in column 32) stands on row ROW and that row
# names FIELD.
field_cursor_on() {  # ROW FIELD
  cell_is 32 "$1" "[" && [[ "$(cells "$1" 34 53)" == "$2"* ]]
}

# The text of the value column of the field list, rows 4 to 23.
field_values() {
  local r
  for r in $(seq 4 23); do cells "$r" 59 78; done
}
