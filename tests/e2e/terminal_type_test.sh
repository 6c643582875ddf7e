#!/usr/bin/env bash
# The program follows the terminal type (TERM, through terminfo) and the
# locale's character set. Cases:
#   lang_c   LANG=C: only bytes below 0x80 reach the terminal; the frames
#            come from its line-drawing set and show as lines
#   latin1   the same in an ISO-8859-1 locale (made with localedef into the
#            test's directory, found through LOCPATH)
#   missing_locale       the same when LANG names a locale that is not
#                        installed (xx_XX.ISO-8859-1): the C locale's ASCII
#   missing_utf8_locale  the same for LC_ALL=xx_XX.UTF-8: a locale that
#                        cannot be loaded is never taken for UTF-8
#   vt100    TERM=vt100, which has no ECH, CHA or VPA: the screen is the
#            same, drawn with cursor addressing and blanks alone
#   dumb     TERM=dumb cannot place the cursor: refused, status 1, nothing drawn
#   unset    no TERM at all: the same

. "$(dirname "$0")/e2e_lib.sh"

# The first screen as it always shows: header, frames (as LINE and the
# characters that stand for the corner and the tees), lists.
expect_first_screen() {  # LINE CORNER TOP-TEE BOTTOM-TEE
  wait_screen "the first screen" screen_has "Hit points"
  row_has 1 "Tabulith v1.1" || fail "row 1 lacks the title"
  cell_is 1 1 "$1" || fail "row 1 does not start with $1"
  row_has 4 "Units" || fail "the section list lacks Units"
  cell_is 30 3 "$2" || fail "the field list frame does not start with $2"
  cell_is 56 3 "$3" || fail "no divider tee $3 at column 56 of row 3"
  cell_is 56 24 "$4" || fail "no divider tee $4 at column 56 of row 24"
}

expect_refused() {  # WHAT-THE-MESSAGE-SAYS
  wait_file status
  grab
  [ "$(cat "$WORK/status")" == 1 ] || fail "exit status $(cat "$WORK/status"), expected 1"
  screen_has "$1" || fail "no message saying \"$1\""
  if screen_has "Tabulith v1.1"; then fail "the program drew its screen"; fi
  cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "the terminal modes were changed"
}

make_demo
RECORD=1
case "$CASE" in
lang_c)
  RUN_SETUP="export LANG=C LC_ALL=C"
  ;;
latin1)
  # The locale is made here, into a directory of the test's own, from the
  # sources in Debian's locales package (which scripts/test installs).
  if [ ! -e /usr/share/i18n/locales/en_US ] || [ ! -e /usr/share/i18n/charmaps/ISO-8859-1.gz ]; then
    fail "no locale sources to make en_US.ISO-8859-1 from (install Debian's locales)"
  fi
  mkdir -p "$WORK/locale"
  localedef -i en_US -f ISO-8859-1 "$WORK/locale/en_US.ISO-8859-1" 2>"$WORK/localedef.log"
  [ -e "$WORK/locale/en_US.ISO-8859-1" ] ||
    fail "localedef made no en_US.ISO-8859-1: $(cat "$WORK/localedef.log")"
  # glibc's newlocale() never frees its copy of LOCPATH; tests/lsan.supp
  # names that one allocation for LeakSanitizer.
  RUN_SETUP="export LOCPATH='$WORK/locale' LANG=en_US.ISO-8859-1 LC_ALL=en_US.ISO-8859-1"
  RUN_SETUP+=" LSAN_OPTIONS='${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(realpath "$(dirname "$0")/../lsan.supp")'"
  ;;
missing_locale) RUN_SETUP="unset LC_ALL LC_CTYPE; export LANG=xx_XX.ISO-8859-1" ;;
missing_utf8_locale) RUN_SETUP="unset LC_CTYPE LANG; export LC_ALL=xx_XX.UTF-8" ;;
vt100) RUN_SETUP="export TERM=vt100" ;;
dumb) RUN_SETUP="export TERM=dumb" ;;
unset) RUN_SETUP="unset TERM" ;;
esac
start_program

case "$CASE" in
lang_c | latin1 | missing_locale | missing_utf8_locale)
  # tmux keeps a character of the line-drawing set as its VT100 letter, in
  # that set (shifted out, SO, in what capture-pane -e shows).
  expect_first_screen q l w v
  tmux_ capture-pane -e -p -t "$SESSION" | head -n 3 | tail -n 1 | grep -q $'^\016lq' ||
    fail "the frames are not in the terminal's line-drawing set"
  press Down
  wait_screen "the Structures section" cell_is 3 5 "["
  press Escape
  expect_exit 0
  [ "$(high_bytes)" == 0 ] || fail "$(high_bytes) bytes from 0x80 on reached an 8-bit terminal"
  ;;

vt100)
  expect_first_screen "═" "┌" "┬" "┴"
  press Right
  wait_screen "focus on the record list" cell_is 1 8 "╔"
  press Down
  wait_screen "the record cursor on the second unit" cell_is 3 10 "["
  cell_is 3 9 " " || fail "the old record marker was not cleared"
  press Escape
  expect_exit 0
  if LC_ALL=C grep -qaE $'\e\\[[0-9]*[XGd]' "$WORK/output"; then
    fail "ECH, CHA or VPA sent to a vt100"
  fi
  ;;

dumb) expect_refused "cannot place the cursor" ;;
unset) expect_refused "TERM is not set" ;;

*) fail "unknown case '$CASE'" ;;
esac
expect_same_bytes "$ORIGINAL" "$TARGET" "the file was changed"
echo "PASS"
