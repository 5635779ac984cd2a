#!/usr/bin/env bash
# One day of a plant killing 3,600 head a day, on a 2-day and on a 3-year database with the same end date:
# the three statements (CPU, best of five), then the all-weighings layout's first page, page model, PDF and
# peak memory, beside ReportLab drawing the same page primitives (python3-reportlab); and the chill-loss trend of
# 30 and 365 days.
#
#   bench/report_day.sh [BUILD_DIR] [DATA_DIR]
set -euo pipefail
build=${1:-build}
data=${2:-/tmp/korva-bench}
end=2026-12-15
mkdir -p "$data"
export KORVA_CONFIG_DIR="$data/config"
for days in 2 1095; do
  db="$data/days-$days.db"
  [ -f "$db" ] || "$build/bin/korva-host" --create-demo-db "$db" --days "$days" --head-per-day 3600 --end-date "$end"
done
for days in 2 1095; do
  echo "== $days days"
  "$build/bin/bench_report_day" "$data/days-$days.db" "$end" 1 2>/dev/null
done
echo "== the chill-loss trend on the 3-year database: the statement's plan (SQLite), statement and pages, then"
echo "   the whole run without windows"
"$build/bin/bench_report_day" --sql 3 2>/dev/null | "$build/bin/korva-sql" plan "$data/days-1095.db"
for days in 30 365; do
  "$build/bin/bench_report_day" "$data/days-1095.db" "$end" 1 --trend "$days" 2>/dev/null
  from=$(date -d "$end - $((days - 1)) days" +%F)
  /usr/bin/time -f "korva-host --layout trend $days days --pdf --csv: %U s user, %S s sys, %e s wall, %M KB peak" \
    "$build/bin/korva-host" --db "$data/days-1095.db" --report --layout trend --from "$from" --to "$end" \
    --pdf "$data/trend-$days.pdf" --csv "$data/trend-$days.csv"
done
"$(dirname "$0")/pdf_vs_reportlab.sh" "$build" "$data"
