# Bash completion for tabulith: its commands, their options and the values
# of --format and --section; for get and set the section, then the record
# and field names of the game file (-f PATH, or DUNE2.EXE here), read from
# the program's own CSV dump of that table; file names where a file goes
# (-f PATH, diff's OLD and NEW, apply's PATCHes, import's CSV). Needs
# nothing but bash itself.
#
# A record's name is whatever the game file holds, and game files are
# shared: a name may hold $(...), backticks, quotes, globs or a ~. Names
# are offered as data, quoted here so that the shell reads each back as
# it is, and never under -o filenames, where readline would expand a
# unique candidate (running what it holds) to see whether it names a
# directory. Only real file names are completed as file names.

# Splits TEXT into the words the shell reads in it: their values (quotes
# and backslashes taken off, a leading ~/ made the home directory) into
# _tabulith_words, the words as typed into _tabulith_raws. The last word
# is the one TEXT ends in (empty after a blank); _tabulith_state is the
# quote still open at TEXT's end: ', ", $' or none.
_tabulith_scan() {  # TEXT
  local text=$1 quote="" raw="" value="" c i
  _tabulith_words=() _tabulith_raws=()
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    raw+=$c
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else value+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=""
      elif [[ $c == '\' ]] && ((i + 1 < ${#text})); then
        ((i++))
        c=${text:i:1}
        raw+=$c
        # Inside "...", a backslash quotes only $ ` " \ and the line end.
        [[ $c == [\$\`\"\\] ]] || value+='\'
        value+=$c
      else
        value+=$c
      fi
    elif [[ $quote == "\$'" ]]; then
      if [[ $c == "'" ]]; then
        quote=""
      elif [[ $c == '\' ]] && ((i + 1 < ${#text})); then
        ((i++))
        c=${text:i:1}
        raw+=$c
        case $c in
        n) value+=$'\n' ;;
        t) value+=$'\t' ;;
        *) value+=$c ;;
        esac
      else
        value+=$c
      fi
    elif [[ $c == [$' \t\n'] ]]; then
      raw=${raw%?}
      [[ -n $raw ]] && _tabulith_push
      raw="" value=""
    elif [[ $c == '\' ]]; then
      if ((i + 1 < ${#text})); then
        ((i++))
        c=${text:i:1}
        raw+=$c value+=$c
      fi
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    elif [[ $c == '$' && ${text:i+1:1} == "'" ]]; then
      quote="\$'"
      raw+="'"
      ((i++))
    else
      value+=$c
    fi
  done
  _tabulith_push
  _tabulith_state=$quote
}

# Adds $raw and $value to the words of _tabulith_scan.
_tabulith_push() {
  [[ $raw == "~" || $raw == "~/"* ]] && value=$HOME${value:1}
  _tabulith_words+=("$value")
  _tabulith_raws+=("$raw")
}

# TEXT quoted for the shell to read back as it is, where the word typed so
# far ends in $state (see _tabulith_scan): inside quotes it goes on in
# them and closes them, so that readline adds no quote of its own; outside
# them every ASCII character but letters, digits and _ . / , + - gets a
# backslash. The result is in _tabulith_quoted.
_tabulith_quote() {  # TEXT
  local text=$1 out="" c i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $state in
    "'") [[ $c == "'" ]] && c="'\\''" ;;
    # A "!" would be history expansion even inside "...".
    '"') if [[ $c == [\$\`\"\\] ]]; then c=\\$c; elif [[ $c == '!' ]]; then c='"\!"'; fi ;;
    "\$'") [[ $c == [\'\\] ]] && c=\\$c ;;
    *) [[ $c == [[:ascii:]] && $c != [[:alnum:]_./,+-] ]] && c=\\$c ;;
    esac
    out+=$c
  done
  [[ -n $state ]] && out+=${state: -1}
  _tabulith_quoted=$out
}

# COMPREPLY: each WORD that starts with the word being completed ($cur),
# in its case or else in any case, quoted as the rest of what is typed.
# Readline replaces the text after the word's last opening quote (or
# break character such as "=" or ":"): $before is what comes ahead of
# that, $typed its value.
_tabulith_offer() {  # WORD...
  local word _tabulith_quoted
  local -a found=()
  for word; do
    [[ $word == "$cur"* ]] && found+=("$word")
  done
  if ((${#found[@]} == 0)); then
    for word; do
      [[ ${word,,} == "${cur,,}"* ]] && found+=("$word")
    done
  fi
  for word in "${found[@]}"; do
    _tabulith_quote "${word:${#typed}}"
    COMPREPLY+=("$_tabulith_quoted")
  done
}

# COMPREPLY: the file names that start with the word being completed,
# quoted by readline as file names.
_tabulith_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

# The names of SECTION's records (KIND records) or fields (KIND fields) in
# the game file, each once, into _tabulith_names; how many records or
# fields there are into _tabulith_count. PROGRAM is tabulith as the
# command line names it, PATH the game file (empty: DUNE2.EXE here). A
# name that cannot be given as it is (empty, with blanks around it, or all
# digits, which would be an index) is left out, and so is one that starts
# with "-" unless DASHES is 1 (a "--" came before: it is no option then).
_tabulith_read_names() {  # PROGRAM KIND SECTION PATH DASHES
  local program=$1 kind=$2 section=$3 path=$4 dashes=$5 line name header=1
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
  [[ $name == -* ]] && ((!dashes)) && return
  [[ -n ${seen[$name]+set} ]] && return
  seen[$name]=1
  _tabulith_names+=("$name")
}

# COMPREPLY: the names of KIND (records or fields) of SECTION that start
# with the word being completed; for a word of digits, the indexes that
# start with it.
_tabulith_complete_names() {  # KIND SECTION
  local _tabulith_names _tabulith_count i
  _tabulith_read_names "$program" "$1" "$2" "$path" "$dashes"
  if [[ $cur =~ ^[0-9]+$ ]]; then
    local -a indexes=()
    for ((i = 0; i < _tabulith_count; i++)); do indexes+=("$i"); done
    _tabulith_offer "${indexes[@]}"
    return
  fi
  _tabulith_offer "${_tabulith_names[@]}"
}

# The options of COMMAND (none: tabulith's own) into _tabulith_options.
_tabulith_options_of() {  # COMMAND
  case $1 in
  "") _tabulith_options=(-h --help --version -f -r --read-only) ;;
  dump) _tabulith_options=(-h --help -f --format --section) ;;
  diff) _tabulith_options=(-h --help --format --title --author --description) ;;
  apply) _tabulith_options=(-h --help -f --dry-run --force --reverse) ;;
  get) _tabulith_options=(-h --help -f --value --format) ;;
  set) _tabulith_options=(-h --help -f) ;;
  import) _tabulith_options=(-h --help -f --dry-run) ;;
  check) _tabulith_options=(-h --help -f --format) ;;
  fields) _tabulith_options=(-h --help --format) ;;
  *) _tabulith_options=() ;;
  esac
}

# The values OPTION of COMMAND takes, into _tabulith_values; none for a
# free text.
_tabulith_values_of() {  # OPTION COMMAND
  case $1 in
  --format)
    case $2 in
    dump) _tabulith_values=(text json csv) ;;
    diff) _tabulith_values=(text json markdown) ;;
    *) _tabulith_values=(text json) ;;
    esac
    ;;
  --section) _tabulith_values=(units structures) ;;
  *) _tabulith_values=() ;;
  esac
}

_tabulith() {
  local _tabulith_words _tabulith_raws _tabulith_state _tabulith_options _tabulith_values
  _tabulith_scan "${COMP_LINE:0:COMP_POINT}"
  local -a values=("${_tabulith_words[@]}")
  local last=$((${#values[@]} - 1))
  local program=${values[0]} cur=${values[last]} raw=${_tabulith_raws[last]}
  # Readline replaces $2, the end of the word: ahead of it, $before (an
  # opening quote, or text up to a break character) stays as typed.
  local text=$2
  COMPREPLY=()
  [[ ${raw:${#raw}-${#text}} == "$text" ]] || return
  _tabulith_scan "${raw:0:${#raw}-${#text}}"
  local typed=${_tabulith_words[0]} state=$_tabulith_state

  # The command is the first word that is neither an option nor an option's
  # value; the positional words after it are SECTION RECORD FIELD... . The
  # game file is -f's value anywhere on the line. After "--" every word is
  # positional.
  local command="" path="" word option="" dashes=0 i
  local -a positionals=()
  for ((i = 1; i < last; i++)); do
    word=${values[i]}
    if [[ -n $option ]]; then
      [[ $option == -f ]] && path=$word
      option=""
    elif ((!dashes)) && [[ $word == -* ]]; then
      case $word in
      --) dashes=1 ;;
      -f | --format | --section | --title | --author | --description) option=$word ;;
      -f?*) path=${word#-f} ;;
      esac
    elif [[ -z $command ]]; then
      command=$word
    else
      positionals+=("$word")
    fi
  done

  if [[ -n $option ]]; then
    if [[ $option == -f ]]; then
      _tabulith_files
    else
      _tabulith_values_of "$option" "$command"
      _tabulith_offer "${_tabulith_values[@]}"
    fi
    return
  fi
  if ((!dashes)) && [[ $cur == -* ]]; then
    if [[ $cur == --?*=* ]]; then
      local -a choices=()
      _tabulith_values_of "${cur%%=*}" "$command"
      for word in "${_tabulith_values[@]}"; do choices+=("${cur%%=*}=$word"); done
      _tabulith_offer "${choices[@]}"
    else
      _tabulith_options_of "$command"
      _tabulith_offer "${_tabulith_options[@]}"
    fi
    return
  fi

  case $command in
  "") _tabulith_offer dump diff apply get set import check fields ;;
  diff) ((${#positionals[@]} < 2)) && _tabulith_files ;;
  apply) _tabulith_files ;;  # one patch or several
  import) ((${#positionals[@]} < 1)) && _tabulith_files ;;
  fields) ((${#positionals[@]} < 1)) && _tabulith_offer units structures ;;
  get | set)
    case ${#positionals[@]} in
    0) _tabulith_offer units structures ;;
    1) _tabulith_complete_names records "${positionals[0]}" ;;
    2) _tabulith_complete_names fields "${positionals[0]}" ;;
    esac
    ;;
  esac
}

complete -F _tabulith tabulith
