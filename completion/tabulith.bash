# Bash completion for tabulith: its commands, their options and the values
# of --format and --section; for get and set the section, then the record
# and field names of the game file (-f PATH, or DUNE2.EXE here), read from
# the program's own CSV dump of that table; file names where a file goes
# (-f PATH, diff's OLD and NEW, apply's PATCHes, import's CSV). Needs
# nothing but bash itself. Names hold blanks and quotes: readline quotes
# them as it quotes file names.

# The word as the shell will pass it: backslashes, '...' and "..." taken
# off, a quote still open taken as closed. A leading ~/ is the home
# directory.
_tabulith_dequote() {  # WORD; sets _tabulith_word
  local word=$1 out="" quote="" c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else out+=$c; fi
    elif [[ $c == '\' ]]; then
      ((i++))
      c=${word:i:1}
      # Inside "...", a backslash quotes only $ ` " \ and the line end.
      if [[ $quote == '"' && $c != [\$\`\"\\] ]]; then out+='\'; fi
      out+=$c
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then quote=""; else out+=$c; fi
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    else
      out+=$c
    fi
  done
  [[ $out == "~/"* ]] && out=$HOME/${out#"~/"}
  _tabulith_word=$out
}

# The names of SECTION's records (KIND records) or fields (KIND fields) in
# the game file, each once, into _tabulith_names; how many records or
# fields there are into _tabulith_count. PROGRAM is tabulith as the
# command line names it, PATH the game file (empty: DUNE2.EXE here). A
# name that cannot be given as it is (empty, with blanks around it, or all
# digits, which would be an index) is left out.
_tabulith_read_names() {  # PROGRAM KIND SECTION PATH
  local program=$1 kind=$2 section=$3 path=$4 line name header=1
  local -a arguments=(dump --format csv --section "$section")
  [[ -n $path ]] && arguments+=(-f "$path")
  local -A seen=()
  _tabulith_names=() _tabulith_count=0
  # One CSV field at the start of a text: plain, or quoted with its quotes
  # doubled.
  local field='^("([^"]|"")*"|[^,]*)(,|$)'
  while IFS= read -r line; do
    line=${line%$'\r'}
    if ((header)); then
      header=0
      [[ $kind == fields ]] || continue
      # Index,Name, then the fields' names.
      line=${line#Index,Name,}
      while [[ -n $line && $line =~ $field ]]; do
        name=${BASH_REMATCH[1]}
        line=${line:${#BASH_REMATCH[0]}}
        _tabulith_add_name
      done
      return
    fi
    # INDEX,NAME,values...
    line=${line#*,}
    [[ $line =~ $field ]] || continue
    name=${BASH_REMATCH[1]}
    _tabulith_add_name
  done < <("$program" "${arguments[@]}" 2>/dev/null)
}

# Adds $name (still in its CSV quotes, if any) to _tabulith_names unless it
# is in $seen or cannot be given as it is; counts it in _tabulith_count.
_tabulith_add_name() {
  ((_tabulith_count++))
  if [[ $name == \"*\" ]]; then
    name=${name:1:${#name}-2}
    name=${name//\"\"/\"}
  fi
  # The apostrophe the dump puts before a name a spreadsheet would read as
  # a number or a formula is not part of it.
  name=${name#\'}
  [[ -z $name || $name == " "* || $name == *" " || $name =~ ^[0-9]+$ ]] && return
  [[ -n ${seen[$name]+set} ]] && return
  seen[$name]=1
  _tabulith_names+=("$name")
}

_tabulith() {
  local cword=$COMP_CWORD
  local cur=${COMP_WORDS[cword]}
  local prev=${COMP_WORDS[cword - 1]}
  # --format=json: readline splits at the "=".
  if [[ $cur == = ]]; then
    cur=""
  elif [[ $prev == = ]]; then
    prev=${COMP_WORDS[cword - 2]}
  fi
  local command="" path="" i word _tabulith_word
  local -a positionals=()

  # The command is the first word that is neither an option nor an option's
  # value; the positional words after it are SECTION RECORD FIELD... . The
  # game file is -f's value anywhere on the line.
  for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -f || $word == --format || $word == --section || $word == --title || $word == --author ||
      $word == --description ]]; then
      ((i + 1 < ${#COMP_WORDS[@]})) && [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))
      ((i++))
      if [[ $word == -f ]] && ((i != cword)); then
        _tabulith_dequote "${COMP_WORDS[i]}"
        path=$_tabulith_word
      fi
    elif ((i >= cword)); then
      continue
    elif [[ $word != -* ]]; then
      _tabulith_dequote "$word"
      if [[ -z $command ]]; then command=$_tabulith_word; else positionals+=("$_tabulith_word"); fi
    fi
  done

  local -a words=()
  case $prev in
  -f)
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return
    ;;
  --format)
    if [[ $command == diff || $command == check ]]; then words=(text json); else words=(text json csv); fi
    mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
    return
    ;;
  --section)
    mapfile -t COMPREPLY < <(compgen -W "units structures" -- "$cur")
    return
    ;;
  --title | --author | --description)
    return  # free text
    ;;
  esac

  local files=0 names=""
  case $command in
  "") words=(dump diff apply get set import check -f --help --version) ;;
  dump) words=(-f --format --section --help) ;;
  diff)
    words=(--format --title --author --description --help)
    ((${#positionals[@]} < 2)) && files=1
    ;;
  apply)
    words=(-f --dry-run --force --reverse --help)
    files=1  # one patch or several
    ;;
  get | set)
    words=(-f --help)
    [[ $command == get ]] && words+=(--value)
    case ${#positionals[@]} in
    0) words+=(units structures) ;;
    1) names=records ;;
    2) names=fields ;;
    esac
    ;;
  import)
    words=(-f --dry-run --help)
    ((${#positionals[@]} < 1)) && files=1
    ;;
  check) words=(-f --format --help) ;;
  esac
  COMPREPLY=()
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
    return
  fi
  if [[ -n $names ]]; then
    _tabulith_complete_names "$names" "${positionals[0]}" "$path"
    return
  fi
  [[ $command == get || $command == set ]] && ((${#positionals[@]} > 0)) && return
  mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
  if ((files)); then
    local -a found
    mapfile -t found < <(compgen -f -- "$cur")
    COMPREPLY+=("${found[@]}")
  fi
}

# COMPREPLY: the names of KIND (records or fields) that start with the
# word being completed, in its case or else in any case; or, for a word of
# digits, the indexes that start with it.
_tabulith_complete_names() {  # KIND SECTION PATH
  local _tabulith_word _tabulith_names _tabulith_count name
  _tabulith_dequote "${COMP_WORDS[0]}"
  local program=$_tabulith_word
  _tabulith_dequote "$cur"
  local typed=$_tabulith_word
  _tabulith_read_names "$program" "$1" "$2" "$3"
  if [[ $typed =~ ^[0-9]+$ ]]; then
    for ((name = 0; name < _tabulith_count; name++)); do
      [[ $name == "$typed"* ]] && COMPREPLY+=("$name")
    done
    return
  fi
  for name in "${_tabulith_names[@]}"; do
    [[ $name == "$typed"* ]] && COMPREPLY+=("$name")
  done
  if ((${#COMPREPLY[@]} == 0)); then
    for name in "${_tabulith_names[@]}"; do
      [[ ${name,,} == "${typed,,}"* ]] && COMPREPLY+=("$name")
    done
  fi
}

complete -o filenames -F _tabulith tabulith
