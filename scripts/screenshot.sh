#!/bin/sh
# Takes the README's pictures of Tarvell on a virtual screen (Xvfb), in the
# prefix of `make run`: the main dialog, the same started from a descriptor,
# the merge window with a finished log, and the next-piece prompt.
#   screenshot.sh BUILD_DIR OUT_DIR
set -eu
usage="usage: screenshot.sh BUILD_DIR OUT_DIR"
build=$(cd "${1:?$usage}" && pwd)
mkdir -p "${2:?$usage}"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
"$here/make-prefix.sh" "$build" run
export WINEPREFIX="$build/wineprefix-run"

display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sync_dir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; wineserver -k 2>/dev/null || true; rm -rf "$sync_dir"' EXIT
sleep 2

# grab X Y W H FILE: a part of the screen as a PNG.
grab() {
    xwd -root -silent -display "$display" | xwdtopnm 2>/dev/null |
        pnmcut -left "$1" -top "$2" -width "$3" -height "$4" | pnmtopng > "$5"
    echo "screenshot: $5"
}

# A Wine desktop draws the caption bars that a bare X server would not.
DISPLAY=$display "$here/wine-run" explorer /desktop=shot,800x600 "$build/app/Tarvell.exe" >/dev/null 2>&1 &
sleep "${TARVELL_SHOT_WAIT:-8}"
grab 0 0 448 420 "$out/main-dialog.png"
wineserver -k 2>/dev/null || true
sleep 1

# Started with a descriptor on its command line, the dialog opens in merge
# mode. The pieces come from a split of 2.5 MB by tarv.exe.
drive_c="$WINEPREFIX/drive_c"
rm -rf "$drive_c/films" "$drive_c/discs"
mkdir -p "$drive_c/films"
head -c 2500000 /dev/urandom > "$drive_c/films/movie.avi"
"$here/wine-run" "$build/app/tarv.exe" split 'C:\films\movie.avi' 'C:\discs' 1M >/dev/null
DISPLAY=$display "$here/wine-run" explorer /desktop=shot,800x600 "$build/app/Tarvell.exe" \
    'C:\discs\movie.avi.tarv.ini' >/dev/null 2>&1 &
sleep "${TARVELL_SHOT_WAIT:-8}"
grab 0 0 448 420 "$out/merge-mode.png"
wineserver -k 2>/dev/null || true
rm -rf "$drive_c/films" "$drive_c/discs"
sleep 1

# The merge pictures come from a driver that works the dialogs as a user
# would and says when each picture is ready.
DISPLAY=$display "$here/wine-run" explorer /desktop=shot,800x600 "$build/tests/tarvell_shots.exe" \
    "Z:$(printf '%s' "$sync_dir" | tr / '\\')" >/dev/null 2>&1 &
for n in 1 2; do
    waited=0
    until [ -f "$sync_dir/ready-$n" ]; do
        sleep 1
        waited=$((waited + 1))
        [ "$waited" -lt 90 ] || { echo "screenshot: the dialogs did not come" >&2; exit 1; }
    done
    case $n in
    1) grab 0 0 540 420 "$out/merge-window.png" ;;
    2) grab 0 0 560 420 "$out/next-piece.png" ;;
    esac
    : > "$sync_dir/taken-$n"
done
sleep 2
