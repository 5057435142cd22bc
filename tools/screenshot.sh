#!/bin/sh
# Builds, starts the program on the offscreen platform with its shipped
# settings and saves pictures of the main window and the splash:
#   build/screenshots/main_window.png, build/screenshots/main_window_splash.png
set -eu
cd "$(dirname "$0")/.."
tools/build.sh
BUILD_DIR=${BUILD_DIR:-build}
TARGET="$PWD/$BUILD_DIR/screenshots/main_window.png"
QT_QPA_PLATFORM=offscreen TARVIX_SCREENSHOT="$TARGET" \
  "$BUILD_DIR/tests/app/test_app" --gtest_filter='Screenshot.*' >/dev/null
echo "Saved $TARGET"
