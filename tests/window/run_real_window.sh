#!/usr/bin/env bash
# The real program on a real X server (Xvfb, no window manager): it shows a
# 605 x 594 window titled "Brevona Pultara 1.2", ends by itself within a time
# limit once its close box is used (exit code 0: no crash, no hang), and
# leaves the settings file beside itself. The program is copied to a private
# folder first, so the settings file of the build is never touched.
# Usage: run_real_window.sh PROGRAM PROBE     (exit 77: no Xvfb here, skipped)
set -u
program=$1
probe=$2
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing"; exit 77; }
command -v xauth >/dev/null 2>&1 || { echo "xauth is missing"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/pultara"

export QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/pultara-test-bus
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1/pultara" > "$1/output.txt" 2>&1 &
    pid=$!
    "$2" --title "Brevona Pultara 1.2" --size 605x594 --timeout 30 --close
    probe=$?
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not end after its window was closed"
        kill -9 "$pid"
        wait "$pid"
        exit 6
    fi
    wait "$pid"
    rc=$?
    echo "probe: $probe, program exit code: $rc"
    [ "$probe" -eq 0 ] && [ "$rc" -eq 0 ]
' _ "$work" "$probe"
rc=$?
echo "--- program output"
cat "$work/output.txt" 2>/dev/null
if [ $rc -ne 0 ]; then
    echo "FAILED ($rc)"
    exit 1
fi
expected=$'[ApplicationLanguage]\nLanguage=1'
if [ "$(cat "$work/pultara.ini" 2>/dev/null)" != "$expected" ]; then
    echo "the settings file was not written on close:"
    cat "$work/pultara.ini" 2>/dev/null
    exit 1
fi
echo "ok"
