#!/bin/sh
# Starts Tarvell.exe on the X display, in the build tree's prefix of
# `make run`, and returns once that prefix's Wine server has ended too, so
# that nothing of the tree runs on after it.
#   run-window.sh --display   only looks for the display (make run does, before building)
#   run-window.sh BUILD_DIR   looks for it, makes the prefix, runs the dialog
# Without a display Wine would start the program, fail to make its window
# and exit with 0, saying nothing: the display is looked for first.
set -u
here=$(cd "$(dirname "$0")" && pwd)

need_display() {
    if [ -z "${DISPLAY:-}" ]; then
        cat >&2 <<'TEXT'
make run: no X display (DISPLAY is not set), and Tarvell.exe is a window.
Run it from a desktop session, or on a virtual screen:
    xvfb-run -a make run
or start one and point DISPLAY at it:
    Xvfb :1 & export DISPLAY=:1; make run
TEXT
        return 1
    fi
    if command -v xdpyinfo >/dev/null 2>&1 && ! xdpyinfo >/dev/null 2>&1; then
        cat >&2 <<TEXT
make run: cannot open the X display '$DISPLAY' that DISPLAY names.
Start that display, point DISPLAY at one that runs, or run on a virtual screen:
    xvfb-run -a make run
TEXT
        return 1
    fi
}

case ${1:?usage: run-window.sh --display | BUILD_DIR} in
--display)
    need_display
    exit
    ;;
esac
need_display || exit 1
build=$(cd "$1" && pwd) || exit 1
"$here/make-prefix.sh" "$build" run || exit 1
export WINEPREFIX="$build/wineprefix-run"
# Interrupted, the program goes, and with it the server and Wine's own
# processes, which would otherwise linger for some seconds.
trap 'wineserver -k 2>/dev/null; exit 130' INT TERM
"$here/wine-run" "$build/app/Tarvell.exe"
status=$?
wineserver -w
exit "$status"
