#!/usr/bin/env bash
# Starts the product on the embedded demo database (created on first run): korva-host loads the report
# library, hands it its connection and shows the report form.
set -euo pipefail
build=${1:-build}
shift || true
host="$build/bin/korva-host"
if [ ! -x "$host" ]; then
  echo "korva-host is not built; run 'make build' first." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: creating the demo database only. Run 'make demo' on a desktop to see the report window,"
  echo "or set QT_QPA_PLATFORM=offscreen to run it without one."
  data=${KORVA_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/korva}
  if [ ! -f "$data/demo.db" ]; then
    "$host" --create-demo-db "$data/demo.db"
  else
    echo "The demo database is $data/demo.db."
  fi
  exit 0
fi
exec "$host" "$@"
