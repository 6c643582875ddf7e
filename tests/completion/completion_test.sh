#!/usr/bin/env bash
# The shells' completion of tabulith, on a demo file whose record names
# hold a quote, a comma, blanks, a letter outside ASCII, a name twice, a
# name of digits, one with a blank before it, and names a shell would act
# on: $(...), ${x:-$(...)}, backticks, $HOME, ~/, *, ;, !, = and :, the
# name of a directory here, and one that starts with "-". Cases:
#   bash  completion/tabulith.bash, its function called as readline calls it
#   zsh   completion/_tabulith, in an interactive zsh under compinit
#   fish  completion/tabulith.fish, through fish's complete -C
# Each case checks that the commands and options offered are those the
# program's help lists; the candidates against the file's own bytes and the
# golden CSV headers, and that every name offered picks its record; then,
# in the shell itself in a tmux pane, what one Tab inserts: the word as the
# shell reads it back, quoted as the shell quotes file names, and what the
# completed command prints when it runs. The names that hold commands
# would touch the file "p": it never appears.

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
# Names the shell would expand or run, written past the demo's texts
# (zeros there) and given to records whose names no other case needs.
hostile_names=(
  'Z${x:-$(touch p)}' 'Q$(touch p)' 'B`touch p`x' 'X$HOME' '~/Mod' 'Star*' 'Semi;touch p'
  'mods' '-x Raider' 'Bang!Tank' 'Ratio=1:2' "It's \"it\""
)
hostile_records=(2 3 4 5 6 7 9 10 11 12 15 16)
for i in "${!hostile_names[@]}"; do
  offset=$((221000 + 20 * i))
  printf '%s\0' "${hostile_names[i]}" | dd of="$TARGET" bs=1 seek=$offset conv=notrunc status=none
  "$TABULITH" set -f "$TARGET" units "${hostile_records[i]}" "Name code ref." $offset >/dev/null ||
    fail "record ${hostile_records[i]} cannot be named ${hostile_names[i]}"
done
# An unquoted Star* would be this file, mods/ the directory's name.
touch "$GAME/StarFile"
mkdir "$GAME/mods"
# What the names would do if run: touch p, here.
marker=$GAME/p
nothing_ran() {  # WHEN
  [ ! -e "$marker" ] || fail "a name ran as a command: $marker appeared $1"
}

# The names as the file holds them, in UTF-8, that can be given as they
# are (not empty, no blank at either end, not all digits), each once; one
# that starts with "-" only after a "--".
unit_count=$(($(wc -l <"$SOURCE/tests/golden/dump_units.csv") - 1))
expected_dashed_records=$(
  for ((i = 0; i < unit_count; i++)); do
    file_text "$TARGET" "$(name_text_offset "$i")" | iconv -f CP437 -t UTF-8
  done | grep -v -e '^$' -e '^ ' -e ' $' -e '^[0-9]*$' | awk '!seen[$0]++' | sort
)
expected_records=$(grep -v '^-' <<<"$expected_dashed_records")
# The fields, from the header of the golden CSV dump of each table.
golden_fields() {  # SECTION
  head -n 1 "$SOURCE/tests/golden/dump_$1.csv" | tr -d '\r' | cut -d, -f3- | tr , '\n' | awk '!seen[$0]++' | sort
}
expected_unit_fields=$(golden_fields units)
expected_structure_fields=$(golden_fields structures)
[ "$(echo "$expected_records" | wc -l)" = $((unit_count - 4)) ] || fail "the expected names: $expected_records"
[[ $expected_structure_fields == *"(building graphics)"* ]] || fail "no structure fields: $expected_structure_fields"

# ---------------------------------------------------------------- candidates

# The value the shell reads in WORD, printed; fails unless WORD is inert:
# nothing in it expanded, substituted, globbed or taken as a command's end.
inert_value() {  # WORD
  local word=$1 value="" quote="" c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [ "$quote" = "'" ]; then
      if [ "$c" = "'" ]; then quote=""; else value+=$c; fi
    elif [ "$quote" = '"' ]; then
      case $c in
      '"') quote="" ;;
      '\')
        ((i++))
        c=${word:i:1}
        [[ $c == [\$\`\"\\] ]] || value+='\'
        value+=$c
        ;;
      '$' | '`' | '!') return 1 ;;
      *) value+=$c ;;
      esac
    else
      case $c in
      "'" | '"') quote=$c ;;
      '\')
        ((i++))
        value+=${word:i:1}
        ;;
      [[:space:]] | '$' | '`' | '!' | '*' | '?' | '[' | ';' | '&' | '|' | '<' | '>' | '(' | ')' | '{' | '}') return 1 ;;
      '~' | '#')
        ((i == 0)) && return 1
        value+=$c
        ;;
      *) value+=$c ;;
      esac
    fi
  done
  [ -z "$quote" ] && printf '%s\n' "$value"
}

# The candidates the shell offers for the last of WORDS (as typed, after
# "tabulith", none of them holding a quote), sorted, one a line.
# The shell runs in $GAME. bash's must each be an inert word.
candidates() {  # WORDS...
  case "$CASE" in
  bash)
    local found word
    found=$(
      cd "$GAME" || exit 1
      # shellcheck source=/dev/null
      . "$COMPLETION/tabulith.bash"
      COMP_WORDS=(tabulith "$@")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE=${COMP_WORDS[*]}
      COMP_POINT=${#COMP_LINE}
      COMPREPLY=()
      # Readline completes the text after the word's last "=" or ":".
      _tabulith tabulith "${COMP_WORDS[COMP_CWORD]##*[=:]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}"
    ) || true
    nothing_ran "on completing tabulith $*"
    [ -n "$found" ] || return 0
    local values="" value
    while IFS= read -r word; do
      value=$(inert_value "$word") || fail "tabulith $*: the candidate $word is not inert"
      values+=$value$'\n'
    done <<<"$found"
    printf '%s' "$values" | sort
    ;;
  zsh)
    rm -f "$WORK/matches" "$WORK/line"
    type_text "tabulith $*"
    press Tab C-x C-w
    wait_file line
    clear_line
    [ -e "$WORK/matches" ] && sort -u "$WORK/matches"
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

# ---------------------------------------------------------------- commands and options

# The commands that tabulith --help lists, sorted, one a line: the first
# word of each line indented under its "Commands:" heading.
help_commands() {
  local line listing=0
  while IFS= read -r line; do
    if [[ $line =~ [Cc]ommands:$ ]]; then
      listing=1
    elif [[ $line != " "* ]]; then
      listing=0
    elif ((listing)) && [[ $line =~ ^\ {1,4}([a-z][a-z0-9-]*) ]]; then
      echo "${BASH_REMATCH[1]}"
    fi
  done < <("$TABULITH" --help) | sort
}
# The options that tabulith [COMMAND] --help lists, sorted, one a line:
# the names on each line that starts, indented, with an option ("-h,--help",
# "-f PATH", "--format FORMAT:{text,json}").
help_options() {  # [COMMAND]
  local line name
  local -a names
  while IFS= read -r line; do
    [[ $line =~ ^\ {1,4}(-[^ ]*) ]] || continue
    IFS=, read -ra names <<<"${BASH_REMATCH[1]}"
    for name in "${names[@]}"; do
      [[ $name =~ ^(--?[A-Za-z0-9][A-Za-z0-9-]*) ]] && echo "${BASH_REMATCH[1]}"
    done
  done < <("$TABULITH" "$@" --help) | sort
}

commands=$(help_commands)
[[ $'\n'$commands$'\n' == *$'\nget\n'* ]] || fail "no commands read from tabulith --help: $commands"
expect_candidates "$commands" ''
# zsh offers --format= for an option that takes its value after an "=".
expect_options() {  # COMMAND...
  local expected found
  expected=$(help_options "$@")
  [[ $'\n'$expected$'\n' == *$'\n--help\n'* ]] || fail "no options read from tabulith $* --help: $expected"
  found=$(candidates "$@" - | sed 's/=$//' | sort -u)
  [ "$found" = "$expected" ] || fail "tabulith $* -: the options offered are
$found
tabulith $* --help lists
$expected"
}
expect_options
while IFS= read -r command; do
  expect_options "$command"
done <<<"$commands"

# ---------------------------------------------------------------- names

expect_candidates "$expected_records" get units ''
expect_candidates "$expected_dashed_records" get units -- ''
expect_candidates "-x Raider" get units -- -
expect_candidates "$expected_unit_fields" get units -- '-x\ Raider' ''
expect_candidates "$(help_options get)" get units -
expect_candidates "$expected_records" get -f DUNE2.EXE units ''
expect_candidates 'Z${x:-$(touch p)}' get units Z
expect_candidates "Star*" get units St
expect_candidates "mods" get units mo
expect_candidates "~/Mod" get units '\~'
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
# What one Tab inserts, run with the field Name after it: the name the
# record holds, and nothing in it ran (on Tab or on Enter).
while IFS='|' read -r typed expected; do
  rm -f "$WORK/line" "$WORK/run"
  type_text "tabulith $typed"
  press Tab C-x C-w
  wait_file line
  nothing_ran "on tabulith $typed<Tab>"
  mapfile -t words <"$WORK/line"
  [[ ${words[0]} == *" " ]] || fail "tabulith $typed<Tab> gives the line '${words[0]}'"
  type_text "Name >$WORK/run.tmp 2>&1; mv $WORK/run.tmp $WORK/run"
  press Enter
  wait_file run
  press C-l
  nothing_ran "on running '${words[0]}Name'"
  [ "$(cat "$WORK/run")" = "$expected" ] || fail "'${words[0]}Name' printed: $(cat "$WORK/run")"
done <<'EOF'
get units Z|Z${x:-$(touch p)}
get units "Z|Z${x:-$(touch p)}
get units 'Z|Z${x:-$(touch p)}
get units Q\$|Q$(touch p)
get units B\`|B`touch p`x
get units X|X$HOME
get units \~|~/Mod
get units St|Star*
get units Se|Semi;touch p
get units mo|mods
get units -- -|-x Raider
get units Ban|Bang!Tank
get units "Ban|Bang!Tank
get units Ra|Ratio=1:2
get units It|It's "it"
get units "It|It's "it"
get units 'It|It's "it"
get units D"une S|Dune Skiff
get -f DUNE2.EXE units Z|Z${x:-$(touch p)}
EOF

keys=(Tab)
[ "$CASE" = bash ] && keys=(Tab Tab)
for typed in "get units " "get units 0 Hit\\ points "; do
  complete_line "tabulith $typed" "${keys[@]}"
  [ "$line" = "tabulith $typed" ] || fail "tabulith $typed<Tab> changed the line to '$line'"
done
nothing_ran "at the end"
exit 0
