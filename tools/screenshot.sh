#!/bin/sh
# Builds, starts the program on the offscreen platform with its shipped
# settings and saves pictures of the main window (and the splash), of every
# tree node of the fixture projects and of the listed dialogs, with an index:
#   build/screenshots/main_window.png, build/screenshots/main_window_splash.png
#   build/screenshots/tree/<fixture>/<NN>_<node path>.png
#   build/screenshots/dialogs/<class>.png
#   build/screenshots/<window>.png (the RBX pages, the Profibus editors, the
#     register and gateway dialogs: pictures other suites take on the way)
#   build/screenshots/index.html
# Fusion style, 96 dpi fonts and one fixed font keep the pictures the same
# from one machine to the next.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh
BUILD_DIR=${BUILD_DIR:-build}
TARGET="$PWD/$BUILD_DIR/screenshots"
rm -rf "$TARGET"
mkdir -p "$TARGET"
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 QT_STYLE_OVERRIDE=Fusion
# The suites that picture their windows first (they save beside the
# walker's pictures), then the walker, whose index links them all.
"$BUILD_DIR/tests/views/test_views" \
  --gtest_filter='ProfibusForms.*:RegisterDebug.*:BlockSensitivityForm.*:GatewayDialogs.*:FieldbusLocationDialog.*:EditorOnBlockMappings.*' \
  >/dev/null
"$BUILD_DIR/tests/app/test_app" --gtest_filter='RBXWindow.PicturesOfEveryPage' >/dev/null
TARVIX_SCREENSHOT_DIR="$TARGET" "$BUILD_DIR/tests/app/test_app" --gtest_filter='Screenshot.*' >/dev/null
echo "Saved $TARGET/index.html"
