#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need. Does nothing when all are present.
set -euo pipefail
packages=(
  build-essential cmake make pkg-config
  qt6-base-dev libqt6sql6-sqlite libgl-dev qt6-translations-l10n libcups2-dev
  libcairo2-dev libsqlite3-dev libxlsxwriter-dev libminizip-dev libintelrdfpmath-dev libboost-math-dev locales tzdata
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core poppler-utils clang-format python3 python3-openpyxl
  libreoffice-calc-nogui
  xvfb openbox x11-utils xdotool cups printer-driver-cups-pdf
  postgresql-15 postgresql-15-orafce libqt6sql6-psql
  unixodbc odbc-postgresql libqt6sql6-odbc libsqliteodbc
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The users' own setting (Portuguese, Brazil), in which the tests run a second time.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  echo "Generating the locale pt_BR.UTF-8"
  $SUDO sed -i 's/^# *\(pt_BR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR\.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
