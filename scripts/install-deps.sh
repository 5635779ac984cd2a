#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Does nothing when all are present.
set -euo pipefail
packages=(
  build-essential cmake make pkg-config
  qt6-base-dev libqt6sql6-sqlite libgl-dev
  libsqlite3-dev libxlsxwriter-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation poppler-utils clang-format python3 python3-openpyxl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
