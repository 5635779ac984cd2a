#!/usr/bin/env bash
# Builds, once, the Windows cross toolchain prefix the module needs, from Debian's own source packages, for
# each ARCH given (i686: the users' 32-bit ABI; x86_64: what wine64 runs for the tests): Qt (Core, Gui, Widgets,
# Sql with SQLite, PrintSupport, Test) and each library the module links. The prefix lives outside the build
# folder, in $KORVA_WINDOWS_CACHE (default /var/cache/korva-windows), and each piece is built only when its
# stamp is missing, so a second run does nothing. Takes about an hour an architecture on two cores.
#
#   scripts/windows/toolchain.sh [i686] [x86_64]
set -euo pipefail
cache=${KORVA_WINDOWS_CACHE:-/var/cache/korva-windows}
jobs=${JOBS:-$(nproc)}
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686 x86_64)
here=$(cd "$(dirname "$0")" && pwd)

log() { echo "[toolchain $(date +%H:%M:%S)] $*"; }

# The cross compilers, Wine, the build tools and Debian's source entries.
install_tools() {
  local packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 ninja-build meson dpkg-dev
                  pkg-config autoconf automake libtool gperf python3 tcl)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  local sources=/etc/apt/sources.list.d/korva-windows-src.sources
  if [ ! -f "$sources" ]; then
    cat > "$sources" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Debian's source of PACKAGE unpacked (with Debian's patches) into $cache/src/PACKAGE; prints the folder.
source_of() {
  local package=$1 dir="$cache/src/$1"
  if [ ! -f "$dir/.unpacked" ]; then
    mkdir -p "$cache/src/download" && rm -rf "$dir"
    (cd "$cache/src/download" && apt-get source --download-only -qq "$package" >/dev/null 2>&1 || true)
    local dsc
    dsc=$(ls "$cache/src/download/${package}_"*.dsc | sort -V | tail -1)
    if ! dpkg-source --no-check -x "$dsc" "$dir" >/dev/null 2>&1; then
      # A source whose Debian part is missing from the archive: its upstream tarball as Debian ships it.
      rm -rf "$dir" && mkdir -p "$dir"
      tar xf "$(ls "$cache/src/download/${package}_"*.orig.tar.* | grep -v '\.asc$' | head -1)" -C "$dir" \
        --strip-components=1
    fi
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# A step's recipe revision, written into its stamp: raising one rebuilds that piece on the next run.
declare -A revision=([cairo]=3 [qt]=2)

# Runs a build step once per architecture: step NAME COMMAND... A step another run is building is waited for.
step() {
  local name=$1
  shift
  exec {lock}>"$prefix/.lock-$name"
  flock "$lock"
  local built=
  [ -f "$prefix/.built-$name" ] && built=$(cat "$prefix/.built-$name") && built=${built:-1}
  if [ "$built" != "${revision[$name]:-1}" ]; then
    log "$arch: $name"
    # In a subshell of its own, where a failing command stops the step (not so in a function tested by ||).
    local status=0
    set +e
    (set -e; "$@")
    status=$?
    set -e
    [ "$status" -eq 0 ] || { echo "failed: $arch $name (its log: $prefix/log-$name.txt)" >&2; exit 1; }
    echo "${revision[$name]:-1}" >"$prefix/.built-$name"
  fi
  flock -u "$lock"
}

# A CMake project of SRC built and installed into the prefix: cmake_project NAME SRC [ARGS...]
cmake_project() {
  local name=$1 src=$2
  shift 2
  local out="$prefix/build/$name" && rm -rf "$out"
  { cmake -G Ninja -S "$src" -B "$out" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON "$@" &&
    cmake --build "$out" -j"$jobs" && cmake --install "$out"; } >"$prefix/log-$name.txt" 2>&1
}

# An autotools project of SRC built and installed into the prefix: autotools_project NAME SRC [ARGS...]
autotools_project() {
  local name=$1 src=$2
  shift 2
  local out="$prefix/build/$name" && rm -rf "$out" && mkdir -p "$out"
  # The shipped configure and makefiles are kept (Debian's patches touch configure.ac only for its own
  # packaging): made newer than their sources, so that make does not ask for another automake.
  { (cd "$src" && if [ -x configure ]; then
       find . -type f -exec touch -d 2001-01-01 {} + &&
         touch -d 2001-01-02 aclocal.m4 &&
         find . \( -name Makefile.in -o -name configure -o -name 'config.h.in' \) -exec touch -d 2001-01-03 {} +
     else autoreconf -fi; fi) &&
    (cd "$out" && PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
       CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
       "$src/configure" --host="$triple" --prefix="$prefix" --enable-shared --disable-static "$@" &&
     make -j"$jobs" LDFLAGS="-L$prefix/lib ${link_flags:-}" && make install); } >"$prefix/log-$name.txt" 2>&1
}

toolchain_files() {
  mkdir -p "$prefix"
  # Debian puts wine64 outside the path (the wine command chooses between the two).
  wine=$(command -v "$wine" || echo "/usr/lib/wine/$wine")
  cat > "$prefix/toolchain.cmake" <<CMAKE
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH $prefix /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR $wine)
set(ENV{PKG_CONFIG_LIBDIR} $prefix/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
CMAKE
}

build_sqlite() {
  local src
  src=$(source_of sqlite3)
  local out="$prefix/build/sqlite" && rm -rf "$out" && mkdir -p "$out" "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/bin"
  # The amalgamation (made by the build machine's tools), compiled as a DLL.
  (cd "$out" && tar xf "$(ls "$cache/src/download/"sqlite3_*.orig.tar.* | grep -v www | head -1)" --strip-components=1 \
     && ./configure --disable-tcl --disable-readline >/dev/null && make -j"$jobs" sqlite3.c >/dev/null)
  "$triple-gcc-posix" -O2 -shared -DSQLITE_API='__declspec(dllexport)' -DSQLITE_ENABLE_COLUMN_METADATA \
    -o "$prefix/bin/libsqlite3-0.dll" "$out/sqlite3.c" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
  cp "$out/sqlite3.h" "$out/sqlite3ext.h" "$prefix/include/"
  cat > "$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefix
Name: SQLite
Description: SQL database engine
Version: 3.40.1
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
PC
}

build_zlib() {
  local src
  src=$(source_of zlib)
  # Compiled directly: Debian's source leaves out the Windows resource its CMake build asks for.
  local objs=() out="$prefix/build/zlib" && rm -rf "$out" && mkdir -p "$out"
  {
    cp "$src/zconf.h.in" "$out/zconf.h" # what zlib's own configure makes of it here
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
      trees uncompr zutil; do
      "$triple-gcc-posix" -O2 -I"$out" -c -o "$out/$c.o" "$src/$c.c" && objs+=("$out/$c.o")
    done
    "$triple-gcc-posix" -shared -o "$prefix/bin/zlib1.dll" "${objs[@]}" -Wl,--out-implib,"$prefix/lib/libz.dll.a"
    cp "$src/zlib.h" "$out/zconf.h" "$prefix/include/"
    printf 'prefix=%s\nName: zlib\nDescription: zlib compression library\nVersion: 1.2.13\nLibs: -L${prefix}/lib -lz\nCflags: -I${prefix}/include\n' \
      "$prefix" >"$prefix/lib/pkgconfig/zlib.pc"
  } >"$prefix/log-zlib.txt" 2>&1
  # minizip (zlib's contrib, as Debian builds its libminizip): the zip reader the tests read workbooks with.
  local out="$prefix/build/minizip" && rm -rf "$out" && cp -r "$src/contrib/minizip" "$out"
  {
    objs=()
    for c in ioapi zip unzip iowin32 mztools; do
      "$triple-gcc-posix" -O2 -c -I"$prefix/include" -o "$out/$c.o" "$out/$c.c" && objs+=("$out/$c.o")
    done
    "$triple-gcc-posix" -shared -o "$prefix/bin/libminizip-1.dll" "${objs[@]}" -L"$prefix/lib" -lz \
      -Wl,--out-implib,"$prefix/lib/libminizip.dll.a"
    mkdir -p "$prefix/include/minizip" && cp "$out"/{ioapi,zip,unzip,iowin32,mztools}.h "$prefix/include/minizip/"
    printf 'prefix=%s\nName: minizip\nDescription: zip files\nVersion: 1.2.13\nRequires: zlib\nLibs: -L${prefix}/lib -lminizip\nCflags: -I${prefix}/include/minizip\n' \
      "$prefix" >"$prefix/lib/pkgconfig/minizip.pc"
  } >"$prefix/log-minizip.txt" 2>&1
}

build_expat() {
  # Its autotools build, as Debian's (the CMake one leaves XML_DTD empty, which a security fix compares to 1).
  autotools_project expat "$(source_of expat)/expat" --without-docbook --without-examples --without-tests \
    --without-xmlwf
}

build_png() {
  cmake_project png "$(source_of libpng1.6)" -DPNG_TESTS=OFF -DPNG_STATIC=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix"
}

build_freetype() {
  cmake_project freetype "$(source_of freetype)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON
}

build_pixman() {
  autotools_project pixman "$(source_of pixman)" --disable-gtk --disable-libpng --disable-openmp
}

build_fontconfig() {
  # Fonts from Windows' own folder; the configuration beside the library (etc/fonts).
  autotools_project fontconfig "$(source_of fontconfig)" --disable-docs --disable-nls --disable-cache-build \
    --with-default-fonts=WINDOWSFONTDIR
}

build_cairo() {
  # -no-undefined at link time only (configure's compiler test fails with it), and the compiler's own folder,
  # where libssp's import library is: without either, libtool quietly makes no DLL.
  local link_flags="-no-undefined -L$(dirname "$("$triple-gcc-posix" -print-file-name=libssp.dll.a)")"
  rm -f "$prefix/lib/libcairo.a" # a static build of an earlier recipe
  autotools_project cairo "$(source_of cairo)" --enable-ft --enable-fc --enable-pdf --enable-png --enable-win32 \
    --disable-xlib --disable-xcb --disable-gobject --disable-interpreter --disable-trace --disable-script \
    --disable-ps --disable-svg --disable-full-testing LIBS=-lssp # its own flags fortify, which MinGW takes from libssp
}

build_xlsxwriter() {
  cmake_project xlsxwriter "$(source_of libxlsxwriter)" -DUSE_SYSTEM_MINIZIP=ON -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DZLIB_ROOT="$prefix"
}

build_bid() {
  # Intel's decimal library, the configuration Debian's libbidgcc000.a is (its GCC build; `wnt`: the
  # Windows conventions of its float128 part, which has no sys/signal.h here).
  local src
  src=$(source_of intelrdfpmath)
  local out="$prefix/build/bid" && rm -rf "$out" && cp -r "$src" "$out"
  { make -C "$out/LIBRARY" CC="$triple-gcc-posix" AR_CMD="$triple-ar rv" CC_NAME_INDEX=3 CC_INDEX=3 \
      _HOST_ARCH="$arch" _HOST_OS=Linux CALL_BY_REF=0 GLOBAL_RND=0 GLOBAL_FLAGS=0 UNCHANGED_BINARY_FLAGS=0 \
      CFLAGS_OPT="-O2 -Dwnt" -j"$jobs" &&
    cp "$out/LIBRARY/libbid.a" "$prefix/lib/libbidgcc000.a" &&
    cp "$out/LIBRARY/src/"bid_conf.h "$out/LIBRARY/src/"bid_functions.h "$prefix/include/"; } \
    >"$prefix/log-bid.txt" 2>&1
}

build_gtest() {
  cmake_project gtest "$(source_of googletest)" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
}

build_qt() {
  local src
  src=$(source_of qt6-base)
  local out="$prefix/build/qtbase" # kept between runs: an interrupted build goes on where it stopped
  # OpenGL stays on (the Windows platform plugin does not build without it); tablets are off (their header,
  # wintab.h, is not in Debian's source). ODBC (against MinGW's odbc32) is the route to a plant's own database;
  # revision 2 of the step adds it to a build folder kept from before.
  cmake -G Ninja -S "$src" -B "$out" -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix/qt" \
    -DCMAKE_BUILD_TYPE=Release -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_dbus=OFF -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON -DFEATURE_sql_odbc=ON -DFEATURE_sql_psql=OFF \
    -DFEATURE_sql_mysql=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_ibase=OFF \
    -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a" \
    >"$prefix/log-qt.txt" 2>&1 &&
    cmake --build "$out" -j"$jobs" >>"$prefix/log-qt.txt" 2>&1 && cmake --install "$out" >>"$prefix/log-qt.txt" 2>&1
}

install_tools
for arch in "${archs[@]}"; do
  case $arch in
    i686) triple=i686-w64-mingw32 wine=wine ;;
    x86_64) triple=x86_64-w64-mingw32 wine=wine64 ;;
    *) echo "unknown architecture $arch (i686 or x86_64)" >&2; exit 2 ;;
  esac
  prefix="$cache/$arch"
  toolchain_files
  step sqlite build_sqlite
  step zlib build_zlib
  step expat build_expat
  step png build_png
  step freetype build_freetype
  step pixman build_pixman
  step fontconfig build_fontconfig
  step cairo build_cairo
  step xlsxwriter build_xlsxwriter
  step bid build_bid
  step gtest build_gtest
  step qt build_qt
done
log "done: ${archs[*]} in $cache"
