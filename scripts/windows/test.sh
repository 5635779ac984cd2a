#!/usr/bin/env bash
# The Windows build's tests under Wine, for ARCH (default x86_64): the test suites of build-windows/ARCH
# (ctest, each program through Wine, its DLLs from the toolchain), then the plant's folder alone
# (build-windows/ARCH/dist, nothing else on Wine's path): its korva-host.exe writes the report's files over a
# demo database, compared with what the Linux build (BUILD, default build) writes over the same database.
#
#   scripts/windows/test.sh [ARCH]
#
# A machine whose kernel runs no 32-bit programs cannot run i686's Wine: that is said, and not a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cache=${KORVA_WINDOWS_CACHE:-/var/cache/korva-windows}
arch=${1:-x86_64}
linux_build=${BUILD:-$root/build}
prefix="$cache/$arch"
triple=$arch-w64-mingw32
build="$root/build-windows/$arch"
case $arch in
  i686) wine=wine ;;
  x86_64) wine=wine64 ;;
  *) echo "unknown architecture $arch (i686 or x86_64)" >&2; exit 2 ;;
esac
command -v "$wine" >/dev/null || wine=/usr/lib/wine/$wine
log() { echo "[windows-test $(date +%H:%M:%S)] $*"; }

# Wine keeps no access list of a file: it shows one made of the file's Unix mode, and a private one (the
# secrets file's) only for a file no one else may read. Its files are made so, as a user's own folder makes
# them on Windows.
umask 077
export WINEPREFIX="$root/build-windows/wine-$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=${LANG:-C.UTF-8}
# Wine without its 32-bit part (or on a kernel that runs no 32-bit programs) exits 0 having run nothing: a
# program runs when it answers.
if ! timeout 300 "$wine" "$build/dist/korva-sql.exe" --version 2>/dev/null | grep -q '^korva-sql '; then
  if [ "$arch" = i686 ]; then
    log "i686: this machine runs no 32-bit Windows programs under Wine (no wine32, or a kernel without 32-bit" \
      "support); the i686 build's tests need a machine that does"
    exit 0
  fi
  echo "korva-sql.exe does not start under $wine (WINEPREFIX=$WINEPREFIX)" >&2
  exit 1
fi

# Unix folders as Wine's Windows paths, for Wine's own search path.
windows_path() { echo "Z:${1//\//\\}"; }
gcc_dir=$(dirname "$("$triple-gcc-posix" -print-libgcc-file-name)")
path_list="$(windows_path "$prefix/bin");$(windows_path "$prefix/qt/bin");$(windows_path "$gcc_dir")"
path_list+=";$(windows_path "/usr/$triple/lib")"

# Left out under Wine, each for its reason (they run in the Linux build):
left_out=(
  # Wine's stand-in fonts are not Windows' own: widths of controls cannot be judged by them.
  PreviewAids.TheOutlineShowsALongChamberNameWhole SearchTest.ControlsFitTheirTexts
  # LibreOffice is a Unix program these tests start themselves.
  ReportFormTest.TendenciaExportsItsDaysToASpreadsheet ReportFormTest.CalcReadsTheWorkbooksAsTheCsvHoldsThem
  # Qt's printer writing its PDF under Wine leaves no text a reader extracts (the report's own PDF, through
  # cairo, is compared in full below).
  ReportFormTest.VisualizaShowsThePreviewAndImprimePrints ErrorsTest.TheListAndItsReport
)
exclude=$(IFS='|'; echo "^(${left_out[*]})\$")
log "$arch: test suites under $wine (left out: ${#left_out[@]}, see test.sh)"
(cd "$build" && WINEPATH="$path_list" QT_PLUGIN_PATH="$(windows_path "$prefix/qt/plugins")" \
   QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600 -E "$exclude")

log "$arch: the plant's folder beside the Linux build, over one demo database"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset WINEPATH QT_PLUGIN_PATH
export KORVA_CONFIG_DIR="$work/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$KORVA_CONFIG_DIR" "$work/linux" "$work/windows"
"$linux_build/bin/korva-host" --create-demo-db "$work/demo.db" --days 3 --head-per-day 300 \
  --end-date 2026-12-16 >/dev/null
failed=0
for layout in 0 1 2 3; do
  args=(--report --db "$work/demo.db" --layout "$layout")
  if [ "$layout" = 3 ]; then args+=(--from 2026-12-14 --to 2026-12-16); else args+=(--date 2026-12-16); fi
  for side in linux windows; do
    host=("$linux_build/bin/korva-host")
    [ "$side" = windows ] && host=("$wine" "$build/dist/korva-host.exe")
    "${host[@]}" "${args[@]}" --csv "$work/$side/$layout.csv" --pdf "$work/$side/$layout.pdf" \
      --xlsx "$work/$side/$layout.xlsx"
    # The workbook's cells as a spreadsheet reads them (values and their types).
    /usr/bin/python3 -c 'import sys, openpyxl
for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:
    print(ws.title)
    for row in ws.iter_rows(values_only=True): print(repr(row))' "$work/$side/$layout.xlsx" >"$work/$side/$layout.cells"
  done
  # The PDFs' text in the order it was written, aside from the time it was written (positions are left to
  # the page model's tests: Wine's stand-in fonts measure the trend chart's labels a little otherwise).
  for side in linux windows; do
    pdftotext -raw "$work/$side/$layout.pdf" - | sed -E 's/(Emissão: )[0-9/]+ [0-9:]+/\1/' \
      >"$work/$side/$layout.txt"
  done
  same=1
  for kind in csv cells txt; do
    cmp -s "$work/linux/$layout.$kind" "$work/windows/$layout.$kind" && continue
    same=0
    diff "$work/linux/$layout.$kind" "$work/windows/$layout.$kind" | head -5 || true
  done
  if [ "$same" = 1 ]; then
    log "layout $layout: the same CSV ($(wc -l <"$work/linux/$layout.csv") lines), workbook cells and PDF text" \
      "($(pdfinfo "$work/windows/$layout.pdf" | sed -n 's/^Pages: *//p') pages)"
  else
    log "layout $layout: the Windows build's files differ from the Linux build's"
    failed=1
  fi
done
exit $failed
