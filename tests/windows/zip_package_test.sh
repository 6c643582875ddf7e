#!/usr/bin/env bash
# The Windows .zip as a user gets it: cpack -G ZIP in the Windows build
# directory, then the archive's file list checked, and the programs taken
# from it (not from the build directory) run under Wine: tabulith-mkdemo.exe
# makes a demo file and tabulith.exe's dump of it must be the Linux build's
# byte for byte.
#
# usage: zip_package_test.sh LINUX_BUILD WINDOWS_BUILD   (WINE and the
# caller's WINEPREFIX as for compare_commands.sh)
set -euo pipefail
linux=$(readlink -f "$1")/tabulith
windows_build=$(readlink -f "$2")
wine=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$windows_build" && cpack -G ZIP >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack -G ZIP"; }
version=$("$linux" --version | awk '{print $NF}')
zip=$windows_build/tabulith-$version-windows-x86_64.zip
[[ -f $zip ]] || fail "no $zip"

folder=tabulith-$version-windows-x86_64
expected=$(printf '%s\n' "$folder/HOW-TO.txt" "$folder/LICENSE" "$folder/README.md" "$folder/tabulith-mkdemo.exe" \
  "$folder/tabulith.exe")
python3 - "$zip" "$work" >"$work/list" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in sorted(n for n in z.namelist() if not n.endswith('/')):
        print(name)
    z.extractall(sys.argv[2])
PY
[[ $(cat "$work/list") == "$expected" ]] || fail "the archive holds: $(tr '\n' ' ' <"$work/list")"
for exe in tabulith.exe tabulith-mkdemo.exe; do
  [[ $(head -c 2 "$work/$folder/$exe") == MZ ]] || fail "$exe is no Windows program"
done
cmp -s "$work/$folder/LICENSE" "$(dirname "$0")/../../LICENSE" || fail "LICENSE is not the project's"

# The archive's own programs: a demo file made by one, dumped by the other.
mkdir "$work/run"
(cd "$work/run" && timeout 120 "$wine" "$work/$folder/tabulith-mkdemo.exe" demo >/dev/null 2>&1) ||
  fail "tabulith-mkdemo.exe from the archive"
(cd "$work/run" && timeout 120 "$wine" "$work/$folder/tabulith.exe" dump -f demo >"$work/dump.windows") ||
  fail "tabulith.exe dump from the archive"
(cd "$work/run" && "$linux" dump -f demo >"$work/dump.linux")
cmp -s "$work/dump.linux" "$work/dump.windows" || fail "the archive's tabulith.exe dumps another text than the Linux build"
echo "$(basename "$zip"): $(wc -l <"$work/list") files as expected; its programs make and dump a demo file as the Linux build does"
