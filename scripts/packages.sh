# shellcheck shell=bash
# The Debian packages that scripts/demo and scripts/test need, and the one
# check that installs those missing. Both scripts source this file.
# shellcheck disable=SC2034  # the lists are the sourcing scripts' to use

# What building the editor, tabulith-mkdemo and the manual pages takes.
build_packages=(
  cmake ninja-build g++ pkg-config
  libncurses-dev      # libtinfo: the terminal's capabilities
  libcli11-dev        # the command line's arguments
  nlohmann-json3-dev  # patches
)

# What scripts/test takes besides: the tests themselves (GoogleTest, the
# emulated terminal, tmux, the locale sources localedef makes the
# ISO-8859-1 locale from, the shells whose completions are tested, man to
# lay out the manual pages, LibreOffice's Calc and python3 for the
# spreadsheet round trip, python3 again for the slow-input tests' feeder),
# the sanitizer and fuzzing builds (clang, its runtime, and llvm's
# llvm-symbolizer, without which the sanitizers' reports name no function
# and no leak suppression can match), and the Debian
# package with its checks (cpack wants dpkg-dev and file).
test_packages=(
  "${build_packages[@]}"
  libgtest-dev libgmock-dev libvterm-dev tmux locales
  zsh fish man-db
  libreoffice-calc-nogui python3
  clang libclang-rt-14-dev llvm
  dpkg-dev file lintian
  strace util-linux   # the commands' safety tests: system calls traced, prlimit
  # The Windows build and its tests under Wine: the cross compiler (its
  # posix thread model), GoogleTest's sources to build for it, Wine 8.
  g++-mingw-w64-x86-64-posix googletest wine64
)

# Installs those of the PACKAGEs that dpkg does not have installed (apt-get,
# as root; anyone else is told what is missing and the script stops).
# SCRIPT names the caller in its messages. Without dpkg, nothing is checked.
install_missing_packages() {  # SCRIPT PACKAGE...
  local script=$1 package
  shift
  if ! command -v dpkg-query >/dev/null; then
    echo "$script: no dpkg here; assuming the build tools are installed" >&2
    return 0
  fi
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$script: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  printf '\n=== Installing %s\n' "${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get update || ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    echo "$script: apt-get could not install ${missing[*]}" >&2
    exit 1
  fi
}
