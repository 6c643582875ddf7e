#!/usr/bin/env bash
# Builds the .deb with cpack into a temporary directory and checks it: the
# files it installs, its control fields, its copyright and changelog, that
# lintian finds nothing to report (no error, no warning), and that the
# unpacked programs, manual pages and bash completion work.
#
#   deb_test.sh CPACK CPACK-CONFIG VERSION SOURCE-DIR LINTIAN [ARCHITECTURE]
#
# ARCHITECTURE is the Debian architecture the build is for (i386 for a
# 32-bit x86 build on an amd64 machine); by default the machine's own.
set -euo pipefail

cpack=$1 config=$2 version=$3 source=$4 lintian=$5 architecture=${6:-$(dpkg --print-architecture)}
maintainer="The Tabulith developers <tabulith-dev@lists.tabulith.org>"
work=$(mktemp -d "${TMPDIR:-/tmp}/tabulith-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

command -v "$lintian" >/dev/null || fail "lintian is not installed (Debian's lintian; scripts/test installs it)"

"$cpack" -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB failed"
}
deb=$(find "$work/out" -maxdepth 1 -name '*.deb')
[ "$(echo "$deb" | wc -l)" = 1 ] && [ -n "$deb" ] || fail "cpack made no single .deb: $deb"
[ "$(basename "$deb")" = "tabulith_${version}_${architecture}".deb ] ||
  fail "the package is named $(basename "$deb"), not for $architecture"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] ||
  fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"

[ "$(dpkg-deb -f "$deb" Package)" = tabulith ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends names no libc6: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libtinfo6' || fail "Depends names no libtinfo6: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "Section: $(dpkg-deb -f "$deb" Section)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"

# Every file the package installs, one a line, in any order.
expected=(
  /usr/bin/tabulith
  /usr/bin/tabulith-mkdemo
  /usr/share/bash-completion/completions/tabulith
  /usr/share/doc/tabulith/changelog.gz
  /usr/share/doc/tabulith/copyright
  /usr/share/fish/vendor_completions.d/tabulith.fish
  /usr/share/man/man1/tabulith-mkdemo.1.gz
  /usr/share/man/man1/tabulith.1.gz
  /usr/share/zsh/vendor-completions/_tabulith
)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort)
if [ "$files" != "$(printf '%s\n' "${expected[@]}" | sort)" ]; then
  fail "the package's files differ from the expected ones (-expected +found):
$(diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$files") | grep '^[<>]' | tr '<>' '-+')"
fi

# lintian: nothing at its default levels, errors and warnings (it says on
# standard error that it would rather not run as root; that is not a tag).
if ! "$lintian" --fail-on error,warning "$deb" >"$work/lintian.out" 2>"$work/lintian.err" ||
   [ -s "$work/lintian.out" ]; then
  cat "$work/lintian.out" "$work/lintian.err" >&2
  fail "lintian reports on the package"
fi

dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr
doc=$root/share/doc/tabulith

# The copyright file in the machine-readable format, one paragraph for all
# the files, and the licence text of LICENSE under it (indented by one
# blank, an empty line as " .").
copyright=$doc/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright does not start with the Format line: $(head -n 1 "$copyright")"
grep -qx 'Files: \*' "$copyright" || fail "copyright has no Files: * paragraph"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
[ -n "$holder" ] || fail "LICENSE has no Copyright (c) line"
grep -qx "Copyright: $holder" "$copyright" || fail "copyright does not name \"$holder\" as LICENSE does"
grep -q '^MIT License$' "$source/LICENSE" || fail "LICENSE is not the MIT licence"
[ "$(grep -c '^License: Expat$' "$copyright")" = 2 ] ||
  fail "copyright does not give the Expat (MIT) licence for the files and its text"
licence=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /')
[ -n "$licence" ] || fail "LICENSE has no permission text"
sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 >"$work/licence.found"
[ "$(sed -n '/^ Permission is hereby granted/,$p' "$work/licence.found")" = "$licence" ] ||
  fail "the licence text in copyright is not that of LICENSE"

# The changelog: compressed with -9 -n (no name, no time stamp), its latest
# entry this version, by the package's maintainer.
changelog=$doc/changelog.gz
gzip -t "$changelog" || fail "changelog.gz is not a gzip file"
# Bytes 4 to 9 of the header: flags (no name), time stamp (0), extra flags
# (2: the slowest, best compression).
[ "$(od -An -v -tu1 -j 3 -N 6 "$changelog" | tr -s ' ' ' ')" = " 0 0 0 0 0 2" ] ||
  fail "changelog.gz was not made with gzip -9 -n: $(od -An -tx1 -N 10 "$changelog")"
zcat "$changelog" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Source)" = tabulith ] ||
  fail "the changelog is not tabulith's: $(head -n 1 "$work/changelog")"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version), the package $version"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$maintainer" ] ||
  fail "the changelog's latest entry is by $(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)"

# The latest entry names every command that tabulith --help lists (the
# first word of each line under "Commands:"), so that a new command cannot
# ship unmentioned.
latest=$(dpkg-parsechangelog -l "$work/changelog" -S Changes)
commands=$("$root/bin/tabulith" --help | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ "$(echo "$commands" | wc -l)" -ge 7 ] || fail "no commands read from tabulith --help: $commands"
for command in $commands; do
  grep -qw -- "$command" <<<"$latest" || fail "the changelog's latest entry does not name the command $command"
done

# The programs and manual pages.
[ "$("$root/bin/tabulith" --version)" = "tabulith $version" ] || fail "tabulith --version: $("$root/bin/tabulith" --version)"
(cd "$work" && "$root/bin/tabulith-mkdemo" . >/dev/null) || fail "tabulith-mkdemo did not run"
"$root/bin/tabulith" get -f "$work" units 0 "Hit points" >/dev/null || fail "the installed tabulith cannot read the demo file"
for page in tabulith tabulith-mkdemo; do
  zcat "$root/share/man/man1/$page.1.gz" | head -n 1 | grep -q "^\.TH ${page^^} 1 .*Tabulith $version" ||
    fail "$page.1.gz has no .TH line for version $version"
done
zcat "$root/share/man/man1/tabulith.1.gz" | grep -q '^\.SY "tabulith apply"' || fail "tabulith(1) does not show apply"

# The completion, as bash loads it.
# shellcheck source=/dev/null
. "$root/share/bash-completion/completions/tabulith"
complete -p tabulith | grep -q -- '-F _tabulith' || fail "no completion function for tabulith"
echo "package ok: $(basename "$deb")"
