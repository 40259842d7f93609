#!/bin/sh
# Takes a picture of Tarvell's main dialog on a virtual screen (Xvfb), in
# the prefix of `make run`, for the README.
#   screenshot.sh BUILD_DIR OUT.png
set -eu
build=$(cd "${1:?usage: screenshot.sh BUILD_DIR OUT.png}" && pwd)
out=${2:?usage: screenshot.sh BUILD_DIR OUT.png}
here=$(cd "$(dirname "$0")" && pwd)
"$here/make-prefix.sh" "$build" run
export WINEPREFIX="$build/wineprefix-run"

display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true' EXIT
sleep 2
# A Wine desktop draws the caption bar that a bare X server would not.
DISPLAY=$display "$here/wine-run" explorer /desktop=shot,560x520 "$build/app/Tarvell.exe" >/dev/null 2>&1 &
sleep "${TARVELL_SHOT_WAIT:-8}"
xwd -root -silent -display "$display" | xwdtopnm 2>/dev/null | pnmcut -left 0 -top 0 -width 448 -height 420 | pnmtopng > "$out"
echo "screenshot: $out"
