#!/bin/sh
# Installs the packages, builds and runs every test.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
BUILD_DIR=${BUILD_DIR:-build}
JOBS=$(nproc 2>/dev/null || echo 2)
cd "$BUILD_DIR"
# Most tests wait on simulated units and peers rather than compute: two at
# a time per core keep the cores busy.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((JOBS * 2))" --timeout 300
