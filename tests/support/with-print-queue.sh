#!/usr/bin/env bash
# Runs a command with a real print queue: the system's CUPS scheduler (started when it is not running) and a
# cups-pdf queue "korva-pdf", whose jobs come out as PDF files in $HOME/PDF of the user who printed.
#
#   tests/support/with-print-queue.sh COMMAND [ARG ...]
#
# The command finds the queue in KORVA_TEST_QUEUE and the folder in KORVA_TEST_QUEUE_OUT. Exit status: the
# command's, 77 when CUPS or cups-pdf is missing or a queue cannot be added here (not root): ctest counts it
# as skipped, with the reason on standard error.
set -euo pipefail
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for tool in cupsd lpadmin lpstat; do
  command -v "$tool" >/dev/null || { echo "with-print-queue: $tool is missing (apt-get install cups)" >&2; exit 77; }
done
[ -f "$ppd" ] || { echo "with-print-queue: cups-pdf is missing (apt-get install printer-driver-cups-pdf)" >&2; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "with-print-queue: adding a queue needs root" >&2; exit 77; }
# lpstat speaks the session's language; its answer is read in English (the tests run in pt_BR too).
if ! LC_ALL=C lpstat -r 2>/dev/null | grep -q 'is running'; then
  cupsd
  for _ in $(seq 100); do LC_ALL=C lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.1; done
fi
LC_ALL=C lpstat -r 2>/dev/null | grep -q 'is running' || { echo "with-print-queue: the CUPS scheduler did not start" >&2; exit 77; }
lpstat -p korva-pdf >/dev/null 2>&1 || lpadmin -p korva-pdf -v cups-pdf:/ -E -P "$ppd" 2>/dev/null
export KORVA_TEST_QUEUE=korva-pdf KORVA_TEST_QUEUE_OUT="$HOME/PDF"
"$@"
