#!/bin/sh
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# libFuzzer) into build-fuzz/ and runs one of them for a while.
#   tools/fuzz.sh                 build every fuzz target and list them
#   tools/fuzz.sh NAME [SECONDS]  build and run fuzz/NAME (default 180 s)
# JOBS (default: every core) sets how many compile jobs the build runs.
# Findings (crash-*, leak-*, timeout-*) land in build-fuzz/findings/NAME/. The
# folders are given whole: a target may change its working folder.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/install-clang.sh
BUILD_DIR=build-fuzz
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIX_FUZZ=ON >/dev/null
if [ $# -eq 0 ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target all
  ls "$BUILD_DIR/fuzz" | grep '^fuzz_' || true
  exit 0
fi
NAME=$1
SECONDS_TO_RUN=${2:-180}
cmake --build "$BUILD_DIR" -j "$JOBS" --target "$NAME"
CORPUS="$PWD/$BUILD_DIR/corpus/$NAME"
FINDINGS="$PWD/$BUILD_DIR/findings/$NAME"
mkdir -p "$CORPUS" "$FINDINGS"
SEEDS=""
[ -d "fuzz/seeds/$NAME" ] && SEEDS="$PWD/fuzz/seeds/$NAME"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$BUILD_DIR/fuzz/$NAME" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$FINDINGS/" "$CORPUS" $SEEDS
