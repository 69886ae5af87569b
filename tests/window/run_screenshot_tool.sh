#!/usr/bin/env bash
# The screenshot tool under Xvfb writes its pictures: every page in both languages.
# Usage: run_screenshot_tool.sh TOOL     (exit 77: no Xvfb here, skipped)
set -u
tool=$1
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing"; exit 77; }
command -v xauth >/dev/null 2>&1 || { echo "xauth is missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/pultara-test-bus
timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$work" || { echo "the tool failed"; exit 1; }
for lang in en ru; do
    for page in traditional custom4 custom5 custom6 custom7 manual; do
        magic=$(head -c 8 "$work/$page-$lang.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')
        [ "$magic" = "89504e470d0a1a0a" ] || { echo "$page-$lang.png is missing or no PNG"; exit 1; }
    done
done
echo "ok"
