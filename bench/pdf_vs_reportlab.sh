#!/usr/bin/env bash
# The all-weighings layout of one day (3,600 head, the 2-day database report_day.sh makes) as the run without
# windows writes it (page model and PDF, each page written as it is laid out), beside ReportLab drawing the
# same page primitives (python3-reportlab), alternately, ROUNDS times (default 7); then the medians of pages per
# second and whole-process peak memory, and their ratios.
#
#   bench/pdf_vs_reportlab.sh [BUILD_DIR] [DATA_DIR]
set -euo pipefail
build=${1:-build}
data=${2:-/tmp/korva-bench}
end=2026-12-15
export KORVA_CONFIG_DIR="$data/config"
if ! /usr/bin/python3 -c 'import reportlab' 2>/dev/null; then
  echo "python3-reportlab is missing (apt-get install python3-reportlab): no peer figures"
  exit 0
fi
rm -f "$data/ours.txt" "$data/peer.txt"
echo "== all-weighings layout, 2 days, and the same pages drawn by ReportLab, alternately; then the medians"
rounds=${ROUNDS:-7}
"$build/bin/bench_report_day" "$data/days-2.db" "$end" 1 --pages 2 --dump "$data/pages.tsv" >/dev/null 2>&1
for run in $(seq "$rounds"); do
  "$build/bin/bench_report_day" "$data/days-2.db" "$end" 1 --pages 2 2>/dev/null | tail -1 | tee -a "$data/ours.txt"
  /usr/bin/python3 "$(dirname "$0")/reportlab_peer.py" "$data/pages.tsv" "$data/reportlab.pdf" | tee -a "$data/peer.txt"
done
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ours_rate=$(tail -n "$rounds" "$data/ours.txt" | sed -E 's/.* ([0-9.]+) pages\/s.*/\1/' | median)
ours_peak=$(tail -n "$rounds" "$data/ours.txt" | sed -E 's/.*peak_rss=([0-9.]+).*/\1/' | median)
peer_rate=$(tail -n "$rounds" "$data/peer.txt" | sed -E 's/.* ([0-9.]+) pages\/s.*/\1/' | median)
peer_peak=$(tail -n "$rounds" "$data/peer.txt" | sed -E 's/.*peak_rss=([0-9.]+).*/\1/' | median)
awk -v r="$rounds" -v a="$ours_rate" -v b="$peer_rate" -v c="$ours_peak" -v d="$peer_peak" 'BEGIN {
  printf "medians of %d rounds: model+pdf %.0f pages/s vs ReportLab %.0f (%.2fx); peak %.1f MiB vs %.1f (%.2fx)\n",
         r, a, b, a / b, c, d, c / d }'
