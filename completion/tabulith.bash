# Bash completion for tabulith: its commands, their options and the values
# of --format and --section, SECTION for get and set, and file names where a
# file goes (-f PATH, diff's OLD and NEW, apply's PATCHes). Needs nothing but
# bash itself.

_tabulith() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" positionals=0 i word

  # The command is the first word that is neither an option nor -f's value;
  # count the positional words after it.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -f || $word == --format || $word == --section || $word == --title || $word == --author ||
      $word == --description ]]; then
      ((i++))
    elif [[ $word != -* ]]; then
      if [[ -z $command ]]; then command=$word; else ((positionals++)); fi
    fi
  done

  local -a words=()
  case $prev in
  -f)
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return
    ;;
  --format)
    if [[ $command == diff ]]; then words=(text json); else words=(text json csv); fi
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

  local files=0
  case $command in
  "") words=(dump diff apply get set -f --help --version) ;;
  dump) words=(-f --format --section --help) ;;
  diff)
    words=(--format --title --author --description --help)
    ((positionals < 2)) && files=1
    ;;
  apply)
    words=(-f --dry-run --force --reverse --help)
    files=1  # one patch or several
    ;;
  get | set)
    words=(-f --help)
    ((positionals == 0)) && words+=(units structures)
    ;;
  esac
  if [[ $cur == -* ]]; then
    files=0
  fi
  mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
  if ((files)); then
    local -a names
    mapfile -t names < <(compgen -f -- "$cur")
    COMPREPLY+=("${names[@]}")
  fi
}

complete -o filenames -o bashdefault -F _tabulith tabulith
