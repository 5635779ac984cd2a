#!/usr/bin/env bash
# Runs a command on a real X server with a window manager (Xvfb + openbox), for the tests that need one
# (minimising, placement on a small screen, focus):
#
#   tests/support/with-desktop.sh WIDTHxHEIGHT COMMAND [ARG ...]
#
# The server takes a free display number; the window manager is ready (it has announced itself on the root
# window) before the command starts; both end with it. Exit status: the command's, 77 when Xvfb or openbox is
# missing (ctest counts that as skipped, with the reason on standard error).
set -euo pipefail
size=$1
shift
for tool in Xvfb openbox xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "with-desktop: $tool is not installed (scripts/install-deps.sh)" >&2; exit 77; }
done

tmp=$(mktemp -d)
trap 'kill "${wm:-}" "${server:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT
# One X server and its window manager; fails when either does not come up.
start_desktop() {
  : >"$tmp/display"
  Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp >"$tmp/display" 2>"$tmp/xvfb.log" &
  server=$!
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
  done
  [ -s "$tmp/display" ] || { echo "with-desktop: Xvfb did not start" >"$tmp/why"; cat "$tmp/xvfb.log" >>"$tmp/why"; return 1; }
  export DISPLAY=":$(head -n1 "$tmp/display")"
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  echo "with-desktop: openbox did not start" >"$tmp/why"
  cat "$tmp/openbox.log" >>"$tmp/why"
  return 1
}
# A server started beside others on a busy machine now and then cannot be reached at once: tried again anew.
started=0
for _ in 1 2 3; do
  if start_desktop; then
    started=1
    break
  fi
  kill "${wm:-}" "${server:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  wm= server=
done
[ "$started" = 1 ] || { cat "$tmp/why" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb
"$@"
