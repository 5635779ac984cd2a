#!/usr/bin/env bash
# The C host test on both engines: the same demo as an embedded file and on the test cluster's server (run
# under tests/support/with-postgres.sh), the same program over each, and the report files it writes through
# the C exports compared byte for byte.
#
#   c_host_engines.sh WORKDIR C_HOST_TEST LIBRARY KORVA_HOST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
workdir=$1 test=$2 library=$3 host=$4
"$here/c_host_setup.sh" "$workdir/embedded" "$host"
"$here/c_host_setup.sh" --server "$workdir/server" "$host"
for engine in embedded server; do
  echo "== $engine"
  "$test" "$library" "$workdir/$engine"
done
status=0
for f in "$workdir"/embedded/reports/*.csv; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$workdir/server/reports/$name"; then
    echo "FAILED: $name differs between the engines" >&2
    diff "$f" "$workdir/server/reports/$name" | head -20 >&2 || true
    status=1
  elif [ "$(wc -l < "$f")" -lt 2 ] && [ "$name" != signals.csv ]; then
    echo "FAILED: $name holds no rows" >&2
    status=1
  else
    echo "same on both engines: $name ($(wc -l < "$f") lines)"
  fi
done
exit "$status"
