#!/bin/sh
# Runs every test of a build folder: the suites that draw windows under one
# Xvfb, one test at a time, while the others run beside them without a display.
# The window suites' output follows the others'.
set -u
BUILD=${1:-build}
JOBS=${JOBS:-2}
cd "$BUILD"
gui_log=$(mktemp "${TMPDIR:-/tmp}/lx-gui-tests.XXXXXX")
trap 'rm -f "$gui_log"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L gui --output-on-failure -j 1 >"$gui_log" 2>&1 &
gui=$!
status=0
env -u DISPLAY -u WAYLAND_DISPLAY ctest -LE gui --output-on-failure -j "$JOBS" || status=1
wait $gui || status=1
echo
echo "Window tests (under Xvfb):"
cat "$gui_log"
exit $status
