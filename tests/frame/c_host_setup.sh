#!/usr/bin/env bash
# Prepares the C host test: a small demo database and the deployment settings that point the library at it.
#
#   c_host_setup.sh [--server] WORKDIR [EMULATOR] KORVA_HOST
#
# With --server (under tests/support/with-postgres.sh) the demo goes to the database korva of the test
# cluster, which the settings name (driver=POSTGRESQL), and the library logs in as the role korva with the
# grants a plant gives its workstations; else it is an embedded file (driver=EMBEDDED). The same demo either
# way: the same days, head and seed.
set -euo pipefail
server=0
if [ "${1:-}" = --server ]; then
  server=1
  shift
fi
workdir=$1
shift
host=("$@")
rm -rf "$workdir"
mkdir -p "$workdir"
export KORVA_CONFIG_DIR=$workdir
unset KORVA_ROLE_PASSWORD KORVA_USER_PASSWORD
demo=(--days 3 --head-per-day 20 --end-date 2026-12-16)
if [ "$server" -eq 0 ]; then
  "${host[@]}" --create-demo-db "$workdir/demo.db" "${demo[@]}" >/dev/null 2>&1
  cat > "$workdir/korva.ini" <<INI
[database]
driver=EMBEDDED
server_name=$workdir/demo.db
user_name=KORVA
INI
  exit 0
fi

: "${KORVA_TEST_PGHOST:?run under tests/support/with-postgres.sh}"
psql() { /usr/lib/postgresql/15/bin/psql -X -q -v ON_ERROR_STOP=1 -h "$KORVA_TEST_PGHOST" -p "$KORVA_TEST_PGPORT" -U postgres "$@"; }
psql -d postgres -c 'DROP DATABASE IF EXISTS korva' -c 'CREATE DATABASE korva' >/dev/null
"${host[@]}" --create-demo-db "postgresql://postgres@/korva?host=$KORVA_TEST_PGHOST&port=$KORVA_TEST_PGPORT" \
  "${demo[@]}" >/dev/null
psql -d korva >/dev/null <<'SQL'
DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'korva') THEN CREATE ROLE korva LOGIN; END IF; END$$;
GRANT USAGE ON SCHEMA korva, korva_fis, korva_mat, korva_pcp, korva_pec TO korva;
GRANT SELECT ON ALL TABLES IN SCHEMA korva_fis, korva_mat, korva_pcp, korva_pec TO korva;
GRANT SELECT ON korva.usuario, korva.usuario_empresa, korva.schema_version TO korva;
SQL
cat > "$workdir/korva.ini" <<INI
[database]
driver=POSTGRESQL
host=$KORVA_TEST_PGHOST
port=$KORVA_TEST_PGPORT
database=korva
user_name=korva
sslmode=disable
INI
