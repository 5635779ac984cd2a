#!/usr/bin/env bash
# korva-host --non-modal on a real window manager (run through with-desktop.sh): the host's own window and the
# report form it opens both show, the form not covering the host's window (and its button).
#
#   host_window_test.sh KORVA_HOST
set -euo pipefail
host=$1
tmp=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_DATA_HOME=$tmp XDG_CONFIG_HOME=$tmp
"$host" --create-demo-db "$tmp/d.db" --days 2 >"$tmp/create.log" 2>&1 || { cat "$tmp/create.log"; exit 1; }
"$host" --db "$tmp/d.db" --non-modal >"$tmp/host.log" 2>&1 &
pid=$!

# x y width height of the shown window with this exact title, once it is mapped.
geometry() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) || true
  [ -n "$id" ] || return 1
  xdotool getwindowgeometry --shell "$id" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/{printf "%s ", $2}'
}
for _ in $(seq 100); do
  hostw=$(geometry korva-host) && formw=$(geometry 'Pesagem Conferência Carcaça') && break
  sleep 0.2
done
[ -n "${hostw:-}" ] && [ -n "${formw:-}" ] || { echo "FAIL: the windows did not show"; cat "$tmp/host.log"; exit 1; }
read -r hx hy hw hh <<<"$hostw"
read -r fx fy fw fh <<<"$formw"
echo "host window $hx,$hy ${hw}x$hh; form $fx,$fy ${fw}x$fh"
if [ $((hx + hw)) -gt "$fx" ] && [ $((fx + fw)) -gt "$hx" ] && [ $((hy + hh)) -gt "$fy" ] && [ $((fy + fh)) -gt "$hy" ]; then
  echo "FAIL: the form covers the host's window"
  exit 1
fi
echo "1 passed, 0 failed"
