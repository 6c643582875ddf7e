#!/usr/bin/env bash
# The built manual pages as man(1) shows them in an 80-column terminal: no
# line is wider, and a synopsis form too long for one line goes on under
# its first argument, not from the margin.
set -euo pipefail
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
unset MAN_KEEP_FORMATTING

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "SKIP: man is not installed (Debian's man-db)" >&2; exit 77; }

for page in "$@"; do
  name=$(basename "$page")
  text=$(man -l "$page" 2>&1) || fail "man -l $page failed: $text"
  width=$(printf '%s\n' "$text" | wc -L)
  ((width <= 80)) || fail "$name is $width columns wide at MANWIDTH=80:
$(printf '%s\n' "$text" | awk 'length($0) > 80')"

  # The synopsis: each form starts in the section's margin with the command;
  # a continuation line starts exactly under the first argument of its form.
  margin="" indent="" forms=0 continued=0
  while IFS= read -r line; do
    [[ -z $line ]] && break
    if [[ -z $margin ]]; then
      margin=${line%%[! ]*}
      command=${line#"$margin"}
      command=${command%% *}
    fi
    if [[ $line == "$margin$command"* ]]; then
      ((++forms))
      # "tabulith dump [-f PATH]" goes on under "[-f": the command and its
      # subcommand, a word in small letters, make the form's name.
      [[ ${line#"$margin"} =~ ^[^\ ]+(\ [a-z]+)?\  ]] || fail "$name: a synopsis form without arguments: '$line'"
      indent=$((${#margin} + ${#BASH_REMATCH[0]}))
    else
      ((++continued))
      lead=${line%%[! ]*}
      [[ -n $indent ]] && ((${#lead} == indent)) ||
        fail "$name: a synopsis line starts in column $((${#lead} + 1)), not under its form's first argument (column $((indent + 1))): '$line'"
    fi
  done < <(printf '%s\n' "$text" | sed -n '/^SYNOPSIS$/,/^$/p' | tail -n +2)
  ((forms > 0)) || fail "$name: no synopsis"
  echo "$name: $width columns, $forms synopsis forms, $continued continued"
done
