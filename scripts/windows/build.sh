#!/usr/bin/env bash
# The module for Windows, cross-built with the toolchain of toolchain.sh (built first when missing): for each
# ARCH (default: i686, the users' ABI, and x86_64, what wine64 runs here), build-windows/ARCH holds the build and
# build-windows/ARCH/dist the folder a plant copies: PesagemConferenciaCarcaca.dll, korva-host.exe,
# korva-sql.exe and every DLL and plugin they load.
#
#   scripts/windows/build.sh [--test] [ARCH...]
#
# --test runs the tests under Wine afterwards, for the architectures this machine runs (see test.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cache=${KORVA_WINDOWS_CACHE:-/var/cache/korva-windows}
jobs=${JOBS:-$(nproc)}
test=0
archs=()
for a in "$@"; do
  case $a in
    --test) test=1 ;;
    *) archs+=("$a") ;;
  esac
done
[ ${#archs[@]} -gt 0 ] || archs=(i686 x86_64)

log() { echo "[windows $(date +%H:%M:%S)] $*"; }

# The DLLs FILE loads, by name (what its import table lists).
imports() { objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# Copies FILE's DLLs that are not Windows' own into DIR, and theirs in turn, from the folders in SEARCH.
copy_dependencies() {
  local file=$1 dir=$2 name found
  for name in $(imports "$file"); do
    [ -f "$dir/$name" ] && continue
    found=
    for d in "${search[@]}"; do
      [ -f "$d/$name" ] && found="$d/$name" && break
    done
    [ -n "$found" ] || continue # a system DLL
    cp "$found" "$dir/"
    copy_dependencies "$dir/$name" "$dir"
  done
}

deploy() {
  local build=$1 dist=$1/dist
  rm -rf "$dist" && mkdir -p "$dist"
  cp "$build/bin/PesagemConferenciaCarcaca.dll" "$build/bin/korva-host.exe" "$build/bin/korva-sql.exe" "$dist/"
  # Qt's plugins in their folders beside the library, where it tells Qt to look.
  for p in platforms/qwindows.dll platforms/qoffscreen.dll sqldrivers/qsqlite.dll sqldrivers/qsqlodbc.dll \
    styles/qwindowsvistastyle.dll imageformats/qjpeg.dll imageformats/qico.dll; do
    mkdir -p "$dist/$(dirname "$p")" && cp "$prefix/qt/plugins/$p" "$dist/$p"
  done
  local f
  for f in "$dist"/*.exe "$dist"/*.dll "$dist"/*/*.dll; do
    copy_dependencies "$f" "$dist"
  done
  # Qt's own texts in the users' languages (Debian's, of the same Qt version), found beside the library.
  mkdir -p "$dist/translations" && cp /usr/share/qt6/translations/qtbase_*.qm "$dist/translations/"
  # Without their debugging sections: a quarter of the size.
  "$triple-strip" --strip-unneeded "$dist"/*.exe "$dist"/*.dll "$dist"/*/*.dll
  # fontconfig's configuration (fonts from Windows' own folder), read from etc/fonts beside its DLL.
  # Copied as files: the toolchain's conf.d holds links into the cache, which point nowhere on a plant's PC.
  mkdir -p "$dist/etc" && cp -rL "$prefix/etc/fonts" "$dist/etc/"
  local links
  links=$(find "$dist" -type l)
  if [ -n "$links" ]; then
    echo "the plant folder $dist holds links to this machine:" >&2
    echo "$links" >&2
    exit 1
  fi
}

for arch in "${archs[@]}"; do
  case $arch in
    i686 | x86_64) ;;
    *) echo "unknown architecture $arch (i686 or x86_64)" >&2; exit 2 ;;
  esac
  prefix="$cache/$arch"
  triple=$arch-w64-mingw32
  bash "$root/scripts/windows/toolchain.sh" "$arch"
  build="$root/build-windows/$arch"
  search=("$prefix/bin" "$prefix/qt/bin" "$(dirname "$("$triple-gcc-posix" -print-libgcc-file-name)")"
          "/usr/$triple/lib")
  log "$arch: configure and build in $build"
  # Tests are listed when they run (under Wine), not at build time: i686 programs may not run here.
  cmake -G Ninja -S "$root" -B "$build" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix/qt;$prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release \
    -DKORVA_BENCH=OFF -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
  cmake --build "$build" -j"$jobs"
  # The same texts where the build's programs and tests find Qt's (its prefix).
  mkdir -p "$prefix/qt/translations" && cp /usr/share/qt6/translations/qtbase_*.qm "$prefix/qt/translations/"
  deploy "$build"
  # The exports a Windows host imports by name: every function of the header, under its plain name.
  local_exports=$(objdump -p "$build/dist/PesagemConferenciaCarcaca.dll" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort | xargs)
  declared=$(grep -o 'KORVA_CALL [A-Za-z_]*(' "$root/src/frame/PesagemConferenciaCarcaca.h" | sed 's/KORVA_CALL //;s/($//' |
    sort | xargs)
  if [ "$local_exports" != "$declared" ]; then
    echo "PesagemConferenciaCarcaca.dll exports '$local_exports', the header declares '$declared'" >&2
    exit 1
  fi
  log "$arch: $(du -sh "$build/dist" | cut -f1) in $build/dist; exports: $local_exports"
  if [ "$test" = 1 ]; then
    bash "$root/scripts/windows/test.sh" "$arch"
  fi
done
