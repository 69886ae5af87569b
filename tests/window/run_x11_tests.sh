#!/usr/bin/env bash
# Window tests that need a real X server: runs the gtest program given (and
# its arguments) on Xvfb with Qt's xcb platform, no window manager.
# Usage: run_x11_tests.sh PROGRAM [ARGS...]     (exit 77: no Xvfb here, skipped)
set -u
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing"; exit 77; }
command -v xauth >/dev/null 2>&1 || { echo "xauth is missing"; exit 77; }

export QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/pultara-test-bus
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
