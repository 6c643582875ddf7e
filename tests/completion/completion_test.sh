#!/usr/bin/env bash
# The shells' completion of tabulith's record and field names, on a demo
# file whose names hold a quote, a comma, blanks, a letter outside ASCII, a
# name twice, a name of digits and one with a blank before it. Cases:
#   bash  completion/tabulith.bash, its function called as readline calls it
#   zsh   completion/_tabulith, in an interactive zsh under compinit
#   fish  completion/tabulith.fish, through fish's complete -C
# Each case checks the candidates against the file's own bytes and the
# golden CSV headers, that every name offered picks its record, and then,
# in the shell itself in a tmux pane, what one Tab inserts: the word as the
# shell reads it back, quoted as the shell quotes file names.

. "$(dirname "$0")/../e2e/e2e_lib.sh"

SOURCE=$(realpath "$(dirname "$0")/../..")
COMPLETION=$SOURCE/completion
case "$CASE" in
bash) ;;
zsh | fish)
  command -v "$CASE" >/dev/null || { echo "SKIP: $CASE is not installed" >&2; exit 77; }
  ;;
*) fail "unknown case $CASE" ;;
esac

# ---------------------------------------------------------------- the file

# The file offset of the text record RECORD's name reference points to.
name_text_offset() {  # RECORD
  echo $(($(file_le "$TARGET" $((unitsBase + $1 * unitRecordSize + 2)) 4) - referenceBase))
}
# Writes TEXT (a printf format) and its terminating zero at OFFSET.
put_text() {  # OFFSET TEXT
  # shellcheck disable=SC2059
  printf "$2\\0" | dd of="$TARGET" bs=1 seek="$1" conv=notrunc status=none
}

make_demo
put_text "$(name_text_offset 8)" 'Thu"mp, Rig'     # was Thumper Rig
put_text "$(name_text_offset 17)" 'H\x82ze Drone'  # é in code page 437
put_text "$(name_text_offset 22)" '2022'           # digits: an index
put_text "$(name_text_offset 23)" ' Glass Roun'    # a blank first
# Record 26 points at record 14's name: "Sky Barge" twice.
dd if="$TARGET" of="$TARGET" bs=1 skip=$((unitsBase + 14 * unitRecordSize + 2)) \
  seek=$((unitsBase + 26 * unitRecordSize + 2)) count=4 conv=notrunc status=none
"$TABULITH" get -f "$TARGET" units 26 0 >/dev/null || fail "the changed demo file is refused"

# The names as the file holds them, in UTF-8, that can be given as they
# are (not empty, no blank at either end, not all digits), each once.
unit_count=$(($(wc -l <"$SOURCE/tests/golden/dump_units.csv") - 1))
expected_records=$(
  for ((i = 0; i < unit_count; i++)); do
    file_text "$TARGET" "$(name_text_offset "$i")" | iconv -f CP437 -t UTF-8
  done | grep -v -e '^$' -e '^ ' -e ' $' -e '^[0-9]*$' | awk '!seen[$0]++' | sort
)
# The fields, from the header of the golden CSV dump of each table.
golden_fields() {  # SECTION
  head -n 1 "$SOURCE/tests/golden/dump_$1.csv" | tr -d '\r' | cut -d, -f3- | tr , '\n' | awk '!seen[$0]++' | sort
}
expected_unit_fields=$(golden_fields units)
expected_structure_fields=$(golden_fields structures)
[ "$(echo "$expected_records" | wc -l)" = $((unit_count - 3)) ] || fail "the expected names: $expected_records"
[[ $expected_structure_fields == *"(building graphics)"* ]] || fail "no structure fields: $expected_structure_fields"

# ---------------------------------------------------------------- candidates

# The candidates the shell offers for the last of WORDS (as typed, after
# "tabulith"), sorted, one a line. The shell runs in $GAME.
candidates() {  # WORDS...
  case "$CASE" in
  bash)
    (
      cd "$GAME" || exit 1
      # shellcheck source=/dev/null
      . "$COMPLETION/tabulith.bash"
      COMP_WORDS=(tabulith "$@")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMPREPLY=()
      _tabulith
      ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}"
    ) | sort
    ;;
  zsh)
    rm -f "$WORK/matches" "$WORK/line"
    type_text "tabulith $*"
    press Tab C-x C-w
    wait_file line
    clear_line
    [ -e "$WORK/matches" ] && sort "$WORK/matches"
    ;;
  fish)
    (cd "$GAME" && fish --no-config -c "source '$COMPLETION/tabulith.fish'; complete -C \$argv[1]" "tabulith $*") |
      cut -f 1 | sort
    ;;
  esac
}

# ---------------------------------------------------------------- the shell

PATH=$(dirname "$TABULITH"):$PATH
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache INPUTRC=/dev/null
mkdir -p "$WORK/config" "$WORK/data" "$WORK/cache" "$WORK/zsh"

# Each shell binds Ctrl-X Ctrl-W to write its line to $WORK/line: the line
# as it stands, then its words as the shell reads them.
cat >"$WORK/bashrc" <<EOF
PS1='$ '
. '$COMPLETION/tabulith.bash'
__line() {
  { printf '%s\n' "\$READLINE_LINE"; eval "__words=(\$READLINE_LINE)" && printf '%s\n' "\${__words[@]}"; } >'$WORK/line.tmp'
  mv '$WORK/line.tmp' '$WORK/line'
}
bind -x '"\C-x\C-w": __line'
EOF
# zsh also writes the words each compadd adds that match the word typed.
cat >"$WORK/zsh/.zshrc" <<EOF
fpath=('$COMPLETION' \$fpath)
autoload -U compinit && compinit -u -D
PS1='$ '
__line() {
  { print -r -- "\$BUFFER"; print -rl -- "\${(Q@)\${(z)BUFFER}}" } >|'$WORK/line.tmp'
  mv '$WORK/line.tmp' '$WORK/line'
}
zle -N __line
bindkey '^X^W' __line
compadd() {
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then
    builtin compadd "\$@"
    return
  fi
  local -a __added
  builtin compadd -O __added "\$@"
  (( \$#__added )) && print -rl -- \$__added >>'$WORK/matches'
  builtin compadd "\$@"
}
EOF
cat >"$WORK/init.fish" <<EOF
source '$COMPLETION/tabulith.fish'
function fish_prompt; echo '$ '; end
function fish_greeting; end
bind \\cx\\cw 'begin; commandline; commandline -o; end >$WORK/line.tmp; mv $WORK/line.tmp $WORK/line'
EOF

start_shell() {
  local shell
  case "$CASE" in
  bash) shell="bash --rcfile '$WORK/bashrc' -i" ;;
  zsh) shell="env ZDOTDIR='$WORK/zsh' zsh -i" ;;
  fish) shell="fish --no-config -C 'source $WORK/init.fish'" ;;
  esac
  tmux_ new-session -d -s "$SESSION" -x 200 -y 50 "cd '$GAME' && exec $shell" \; set-option -g status off ||
    fail "tmux could not start $CASE"
  wait_screen "the prompt of $CASE" screen_has '$'
}
clear_line() {
  press C-e C-u C-l
}

# The line after typing TEXT and then KEYS; $line holds it, $words what
# the shell reads in it.
complete_line() {  # TEXT KEYS...
  local text=$1
  shift
  rm -f "$WORK/line"
  type_text "$text"
  press "$@" C-x C-w
  wait_file line
  clear_line
  mapfile -t words <"$WORK/line"
  line=${words[0]}
  words=("${words[@]:1}")
}

# ---------------------------------------------------------------- checks

[ "$CASE" = zsh ] && start_shell

expect_candidates() {  # EXPECTED WORDS...
  local expected=$1 found
  shift
  found=$(candidates "$@")
  [ "$found" = "$expected" ] || fail "tabulith $*: the candidates are
$found
expected
$expected"
}

expect_candidates "$expected_records" get units ''
expect_candidates "$expected_unit_fields" get units 0 ''
expect_candidates "$expected_structure_fields" get structures 0 ''
expect_candidates "Sky Barge" get units Sky
expect_candidates "Sandrunner" get UNITS Sand
expect_candidates "$(printf '%s\n' 2 20 21 22 23 24 25 26)" get units 2
expect_candidates "$(printf '%s\n' "Dune Ranger" "Dune Skiff" "Dune Wyrm")" get units dune
expect_candidates 'Thu"mp, Rig' set units Thu
expect_candidates "Héze Drone" get units H
expect_candidates "Thumper Rig" set -f ../original.exe units Thu
expect_candidates "Hit points" get units 0 'Hit\ p'
expect_candidates "Is repair facility?" get structures 0 Is
expect_candidates "" get -f missing.exe units ''
expect_candidates "" get units 0 'Hit\ points' ''
expect_candidates "" set units 0 Cost ''

# Every name offered picks its record; the one two records share is
# refused with their numbers.
while IFS= read -r name; do
  status=0
  got=$(cd "$GAME" && "$TABULITH" get units "$name" "Name code ref." 2>&1) || status=$?
  if [ "$name" = "Sky Barge" ]; then
    [ "$status" = 1 ] && [[ $got == *"give the number of one: 14, 26"* ]] || fail "get units \"$name\" said: $got"
  else
    [ "$status" = 0 ] && [ "$got" = "$name" ] || fail "get units \"$name\" gave status $status: $got"
  fi
done < <(candidates get units '')

# What one Tab inserts (Tab twice where bash would list), read back by the
# shell. Repeated field names go by their CSV columns' names, so Tab on
# their start inserts what those share.
[ "$CASE" = zsh ] || start_shell
while IFS='|' read -r typed expected; do
  complete_line "tabulith $typed" Tab
  [ "${words[-1]}" = "$expected" ] && [[ $line == *" " ]] ||
    fail "tabulith $typed<Tab> gives the line '$line', read as: $(printf '[%s] ' "${words[@]}"), not [$expected]"
done <<'EOF'
get units Dune\ S|Dune Skiff
get units "Dune S|Dune Skiff
get units Thu|Thu"mp, Rig
set units H|Héze Drone
get structures 0 \(b|(building graphics) 
get structures 0 Is\ r|Is repair facility?
get -f ../original.exe units Thu|Thumper Rig
set units Sky\ B|Sky Barge
EOF
keys=(Tab)
[ "$CASE" = bash ] && keys=(Tab Tab)
for typed in "get units " "get units 0 Hit\\ points "; do
  complete_line "tabulith $typed" "${keys[@]}"
  [ "$line" = "tabulith $typed" ] || fail "tabulith $typed<Tab> changed the line to '$line'"
done
exit 0
