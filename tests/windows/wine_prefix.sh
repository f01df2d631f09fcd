#!/bin/sh
# start: makes the Wine prefix the Windows tests share (once per build folder) and keeps one Wine server
# running for them; stop: ends that server. Every output goes away from CTest's pipes, so no Wine process
# left running holds a test open.
set -eu
case "${1:-}" in
start)
    mkdir -p "$WINEPREFIX"
    # A server may already run for this prefix (an earlier run cut short); it serves as well.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    if [ ! -f "$WINEPREFIX/.vyr-ready" ]; then
        "$WINE64" wineboot -i </dev/null >/dev/null 2>&1
        touch "$WINEPREFIX/.vyr-ready"
    fi
    ;;
stop)
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
