#!/bin/sh
# Installs the packages, builds and starts the program from build/bin.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR/bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting Tarvix under xvfb-run (a virtual display)."
  exec xvfb-run -a ./Tarvix "$@"
fi
exec ./Tarvix "$@"
