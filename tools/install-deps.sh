#!/bin/sh
# Installs every Debian package that building, running and testing need.
# Used by tools/run.sh and tools/test.sh; safe to run again.
set -eu

PACKAGES="
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libpugixml-dev libcurl4-openssl-dev libzip-dev libtelnet-dev libmodbus-dev libssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3-pyftpdlib
  clang-format srecord locales
  xvfb xauth
"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y --no-install-recommends $missing
fi

# Tests check that stored numbers ignore a comma-decimal locale (de_DE) and
# that keys and replies fold their letters by ASCII rules, not by a locale
# whose capital I lower-cases to a dotless i (tr_TR).
for loc in de_DE tr_TR; do
  if ! locale -a 2>/dev/null | grep -qi "^$loc\\.utf-\\?8\$"; then
    $SUDO sh -c "grep -q '^$loc.UTF-8 UTF-8' /etc/locale.gen || echo '$loc.UTF-8 UTF-8' >> /etc/locale.gen"
    $SUDO locale-gen >/dev/null
  fi
done
