#!/bin/sh
# Runs every test of a build folder: the suites that draw windows under one
# Xvfb, the others without a display.
set -e
BUILD=${1:-build}
JOBS=${JOBS:-2}
cd "$BUILD"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY ctest -LE gui --output-on-failure -j "$JOBS" || status=1
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L gui --output-on-failure -j 1 || status=1
exit $status
