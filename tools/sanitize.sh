#!/bin/sh
# Builds the program with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs it through a whole session: started, each stored
# project opened, ended. Any sanitizer report fails the run.
# JOBS (default: every core) sets how many compile jobs the build runs.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/install-clang.sh
BUILD_DIR=build-asan
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export CCACHE_BASEDIR="$PWD"
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIX_ASAN=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target Tarvix test_session
cd "$BUILD_DIR"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen \
  tests/app/test_session --gtest_filter='Session.EachFixtureProjectOpensAndTheProgramEndsCleanly'
