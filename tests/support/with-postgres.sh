#!/usr/bin/env bash
# Runs a command with a private PostgreSQL 15 cluster: initdb in a new temporary folder, the server on a Unix
# socket in that folder (and on the loopback address with --tcp), stopped and removed when the command ends.
# The server refuses to run as root: as root it runs as the system user postgres (else nobody).
#
#   tests/support/with-postgres.sh [--tcp] COMMAND [ARG ...]
#
# The command finds the socket folder in KORVA_TEST_PGHOST, the port in KORVA_TEST_PGPORT, the superuser in
# KORVA_TEST_PGUSER, with --tcp the address in KORVA_TEST_PGTCP, and in KORVA_TEST_PGCTL a command that stops
# (stop) and starts (start) the cluster again. Local connections are trusted except for
# the role korva_senha, which must give its password (the password faults' tests). orafce is installed in the
# cluster's template, so every database made from it has Oracle's functions. Exit status: the command's, 77
# when PostgreSQL 15 or orafce is missing (ctest counts it as skipped, with the reason on standard error).
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
tcp=0
if [ "${1:-}" = --tcp ]; then
  tcp=1
  shift
fi
for tool in initdb pg_ctl postgres; do
  [ -x "$bin/$tool" ] || { echo "with-postgres: $bin/$tool is missing (apt-get install postgresql-15)" >&2; exit 77; }
done
[ -f /usr/share/postgresql/15/extension/orafce.control ] ||
  { echo "with-postgres: orafce is missing (apt-get install postgresql-15-orafce)" >&2; exit 77; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/korva-pg.XXXXXX")
as=()
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id -u "$owner" >/dev/null 2>&1 || owner=nobody
  chown "$owner:$(id -gn "$owner")" "$dir"
  as=(setpriv --reuid="$owner" --regid="$(id -g "$owner")" --clear-groups --)
fi
chmod 0755 "$dir" # the command reaches the socket whoever runs it
# The server's programs run from the cluster's folder: the caller's may be closed to its user.
server() { (cd "$dir" && "${as[@]}" "$@"); }

cleanup() {
  [ -f "$dir/data/postmaster.pid" ] && server "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

server "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; echo "with-postgres: initdb failed" >&2; exit 1; }
cat >"$dir/data/pg_hba.conf" <<'EOF'
local all korva_senha scram-sha-256
host  all korva_senha 127.0.0.1/32 scram-sha-256
local all all trust
host  all all 127.0.0.1/32 trust
EOF
# A test cluster: durability traded for speed.
cat >>"$dir/data/postgresql.conf" <<EOF
unix_socket_directories = '$dir'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 50
EOF

started=0
for attempt in 1 2 3 4 5 6 7 8; do
  if [ "$tcp" -eq 1 ]; then
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    listen=127.0.0.1
  else
    port=5432 # names only the socket file in the private folder
    listen=
  fi
  if server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='$listen' -c port=$port" start >/dev/null 2>&1; then
    started=1
    break
  fi
  [ "$tcp" -eq 1 ] || break
done
if [ "$started" -ne 1 ]; then
  cat "$dir/server.log" >&2 || true
  echo "with-postgres: the server did not start" >&2
  exit 1
fi
"$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres -d template1 \
  -c 'CREATE EXTENSION orafce' >/dev/null || { echo "with-postgres: orafce cannot be installed" >&2; exit 1; }

# The cluster stopped (fast: its sessions end) and started again on the same socket and port, for the tests
# of a server lost in the middle of a run: "$KORVA_TEST_PGCTL" stop|start.
cat >"$dir/ctl" <<CTL
#!/usr/bin/env bash
set -e
cd "$dir"
case "\${1:-}" in
  stop) exec ${as[*]} "$bin/pg_ctl" -s -D "$dir/data" -m fast -w -t 60 stop ;;
  start) exec ${as[*]} "$bin/pg_ctl" -s -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "-c listen_addresses='$listen' -c port=$port" start ;;
  *) echo "usage: \$0 stop|start" >&2; exit 2 ;;
esac
CTL
chmod 0755 "$dir/ctl"

export KORVA_TEST_PGHOST="$dir" KORVA_TEST_PGPORT="$port" KORVA_TEST_PGUSER=postgres KORVA_TEST_PGCTL="$dir/ctl"
if [ "$tcp" -eq 1 ]; then export KORVA_TEST_PGTCP=127.0.0.1; fi
set +e
"$@"
rc=$?
set -e
exit "$rc"
