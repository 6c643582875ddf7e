#!/usr/bin/env bash
# Builds the .deb with cpack into a temporary directory and checks it: the
# files it installs, its control fields, and that the unpacked programs,
# manual pages and bash completion work.
set -euo pipefail

cpack=$1 config=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/tabulith-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB failed"
}
deb=$(find "$work/out" -maxdepth 1 -name '*.deb')
[ "$(echo "$deb" | wc -l)" = 1 ] && [ -n "$deb" ] || fail "cpack made no single .deb: $deb"
[ "$(basename "$deb")" = "tabulith_${version}_$(dpkg --print-architecture)".deb ] ||
  fail "the package is named $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = tabulith ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends names no libc6: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libtinfo6' || fail "Depends names no libtinfo6: $(dpkg-deb -f "$deb" Depends)"

expected="./usr/bin/tabulith
./usr/bin/tabulith-mkdemo
./usr/share/bash-completion/completions/tabulith
./usr/share/fish/vendor_completions.d/tabulith.fish
./usr/share/man/man1/tabulith-mkdemo.1.gz
./usr/share/man/man1/tabulith.1.gz
./usr/share/zsh/vendor-completions/_tabulith"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$files" = "$expected" ] || fail "the package holds:
$files"

dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr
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
