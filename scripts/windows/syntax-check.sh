#!/usr/bin/env bash
# The Windows side of the sources, checked where no cross toolchain is cached: every source but the POSIX
# files compiled for syntax by Debian's MinGW-w64 compilers (32 and 64 bits) against Debian's Qt headers.
# It catches what a change to a shared or *_windows.cpp file breaks on Windows; it links nothing and runs
# nothing (the full build and its tests under Wine: scripts/windows/build.sh --test).
set -euo pipefail
cd "$(dirname "$0")/../.."
compilers=(x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix)
packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
qt=/usr/include/x86_64-linux-gnu/qt6
flags=(-std=c++20 -fsyntax-only -w -DUNICODE -D_UNICODE -DQT_NO_KEYWORDS -DKORVA_BUILDING_LIBRARY
  '-DKORVA_VERSION="0"' '-DKORVA_LIBRARY_FILE="PesagemConferenciaCarcaca.dll"' -I"$qt" -I"$qt/QtCore" -I"$qt/QtSql" -I"$qt/QtGui" -I"$qt/QtWidgets"
  -I"$qt/QtPrintSupport" -Isrc/platform -Isrc -Isrc/enterprise
  -idirafter /usr/include -idirafter /usr/include/cairo -idirafter /usr/include/freetype2)
mapfile -t sources < <(git ls-files 'src/*.cpp' | grep -v '_posix\.cpp$')
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
check() { # compiler source: one line and the first errors when it fails
  local out
  if ! out=$("$1" "${flags[@]}" "$2" 2>&1); then
    printf '%s: %s\n%s\n' "$1" "$2" "$(grep -m5 error <<<"$out")" >"$log/$(basename "$1")-${2//\//_}"
  fi
}
export -f check
export log
for cxx in "${compilers[@]}"; do
  printf '%s\n' "${sources[@]}" | FLAGS="${flags[*]}" xargs -P "$(nproc)" -I{} bash -c 'flags=($FLAGS); check "$0" "$1"' "$cxx" {}
done
failed=$(find "$log" -type f | wc -l)
if [ "$failed" -gt 0 ]; then
  cat "$log"/*
  echo "Windows syntax check: $failed failed"
  exit 1
fi
echo "Windows syntax check: ${#sources[@]} sources for ${#compilers[@]} targets, no error"
