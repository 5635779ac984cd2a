#!/usr/bin/env bash
# Runs the tests of the sanitizer build (from build-asan): ctest with the leak checker's suppressions. The leak
# checker's own stop-the-world tracer now and then crashes at a process's exit ("Tracer caught signal 11",
# "LeakSanitizer has encountered a fatal error"): a fault of the sanitizer runtime, not a leak and not a test's.
# Tests that failed only that way are run once more; a leak report or any other failure fails the run.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --output-on-failure "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && exit 0
if grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
  ! grep -q "ERROR: LeakSanitizer: detected memory leaks" "$log" &&
  ! grep -q "ERROR: AddressSanitizer" "$log"; then
  echo "ctest-sanitized: the leak checker's tracer crashed (the runtime's fault); running the failed tests again" >&2
  ctest --output-on-failure --rerun-failed
  exit $?
fi
exit "$status"
