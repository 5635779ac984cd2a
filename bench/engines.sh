#!/usr/bin/env bash
# The embedded engine against a PostgreSQL server on the same machine and the same demo data: each day
# layout of one day (CSV and PDF, as the night job writes them) and the 365-day chill-loss trend, whole
# korva-host --report runs, wall time, the median of ROUNDS runs (default 5) after one warm-up, the two
# engines alternately. The server is a private cluster (tests/support/with-postgres.sh, default settings
# but for durability), the demo copied onto it with --copy-db.
#
#   bench/engines.sh [BUILD_DIR] [DATA_DIR]        (DAYS, HEAD, ROUNDS in the environment)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KORVA_TEST_PGHOST:-}" ]; then
  exec "$here/../tests/support/with-postgres.sh" "$0" "$@"
fi
build=$(cd "${1:-build}" && pwd)
data=${2:-/tmp/korva-bench-engines}
days=${DAYS:-730}
head=${HEAD:-3600}
rounds=${ROUNDS:-5}
end=2026-12-15
day=2026-12-12 # a fully checked day
mkdir -p "$data"
export KORVA_CONFIG_DIR="$data/config"
host="$build/bin/korva-host"
db="$data/days-$days-head-$head.db"
[ -f "$db" ] || "$host" --create-demo-db "$db" --days "$days" --head-per-day "$head" --end-date "$end"
psql() { /usr/lib/postgresql/15/bin/psql -X -q -v ON_ERROR_STOP=1 -h "$KORVA_TEST_PGHOST" -p "$KORVA_TEST_PGPORT" -U postgres "$@"; }
psql -d postgres -c 'CREATE DATABASE korva' >/dev/null
uri="postgresql://postgres@/korva?host=$KORVA_TEST_PGHOST&port=$KORVA_TEST_PGPORT"
start=$(date +%s.%N)
"$host" --copy-db "$db" "$uri"
echo "copied in $(echo "$(date +%s.%N) - $start" | bc) s"

# Seconds of wall time of one run; the run must succeed.
timed() {
  local t0 t1
  t0=$(date +%s.%N)
  "$host" --report "$@" >/dev/null 2>"$data/err" || { cat "$data/err" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

from=$(date -d "$end - 364 days" +%F)
printf '%-28s %10s %10s %7s\n' "run" "embedded" "server" "ratio"
for run in synthetic last all trend; do
  case $run in
  trend) args=(--layout trend --from "$from" --to "$end" --csv "$data/out.csv" --pdf "$data/out.pdf") ;;
  *) args=(--date "$day" --layout "$run" --csv "$data/out.csv" --pdf "$data/out.pdf") ;;
  esac
  timed --db "$db" "${args[@]}" >/dev/null
  timed --db "$uri" "${args[@]}" >/dev/null
  e=() s=()
  for _ in $(seq "$rounds"); do
    e+=("$(timed --db "$db" "${args[@]}")")
    s+=("$(timed --db "$uri" "${args[@]}")")
  done
  me=$(printf '%s\n' "${e[@]}" | median)
  ms=$(printf '%s\n' "${s[@]}" | median)
  printf '%-28s %9.2fs %9.2fs %6.2fx\n' "$run" "$me" "$ms" "$(echo "$ms / $me" | bc -l)"
done
