#!/bin/sh
# Configures and builds into build/ with every core.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# Paths under the source folder reach the compiler cache relative to it, so
# a checkout in another folder (a second clone, CI) finds what this one built.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
