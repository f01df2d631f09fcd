#!/bin/sh
# Runs one Windows test under Wine: wine_run.sh [--display] program.exe
# Wine's helper processes inherit the test's output; it goes to a file first, so none of them holds
# CTest's pipe open after the test has ended. --display runs the test on a virtual X display.
set -u
display=""
if [ "${1:-}" = "--display" ]; then
    display="yes"
    shift
fi
log="$(mktemp)"
if [ -n "$display" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a "$WINE64" "$@" </dev/null >"$log" 2>&1
else
    "$WINE64" "$@" </dev/null >"$log" 2>&1
fi
status=$?
grep -v '^X connection to' "$log"
rm -f "$log"
exit "$status"
