#!/usr/bin/env bash
# Takes the documentation's screenshots into docs/screenshots: builds the
# screenshot program (tools/Screenshots) and runs it under a virtual X
# server, so every run has the same screen, fonts and look.
#
#   scripts/screenshots.sh [NAME...]      # every shot, or only those named
#   BUILD_DIR=build-shots scripts/screenshots.sh
#
# Needs the packages of scripts/install-deps.sh (xvfb, xauth, fonts).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}

for tool in xvfb-run xauth; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" --target kolvexer-screenshots

# A fixed locale and a fixed screen: the pictures change only when the
# windows do.
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1
exec xvfb-run -a -s "-screen 0 1600x1000x24 -dpi 96" \
  "$BUILD_DIR/tools/kolvexer-screenshots" --out docs/screenshots "$@"
