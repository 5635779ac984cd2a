#!/usr/bin/env bash
# Prepares the C host test: a small demo database and the deployment settings that point the library at it.
set -euo pipefail
# c_host_setup.sh WORKDIR [EMULATOR] KORVA_HOST
workdir=$1
shift
host=("$@")
rm -rf "$workdir"
mkdir -p "$workdir"
export KORVA_CONFIG_DIR=$workdir
unset KORVA_ROLE_PASSWORD KORVA_USER_PASSWORD
"${host[@]}" --create-demo-db "$workdir/demo.db" --days 1 --head-per-day 20 >/dev/null 2>&1
cat > "$workdir/korva.ini" <<INI
[database]
driver=EMBEDDED
server_name=$workdir/demo.db
user_name=KORVA
INI
