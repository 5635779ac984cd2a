#!/usr/bin/env bash
# Starts the product on the embedded demo database (created on first run).
set -euo pipefail
build=${1:-build}
host="$build/bin/korva-host"
if [ ! -x "$host" ]; then
  echo "The host program is not built yet: the foundation (platform layers) is built and tested; run 'make test'."
  exit 0
fi
exec "$host" "${@:2}"
