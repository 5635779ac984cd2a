#!/usr/bin/env bash
# Refreshes the README's pictures of the real windows (docs/screenshots) from a demo database made for them.
# Uses the machine's display when there is one, a virtual one (xvfb-run) when it is installed, else Qt's
# offscreen platform, which draws the same widgets.
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target korva-screenshots >/dev/null
run=("$build/bin/korva-screenshots" docs/screenshots)
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "${run[@]}"
else
  "${run[@]}"
fi
