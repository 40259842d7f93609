#!/bin/sh
# Runs every test through CTest in the build tree's own Wine prefixes,
# whatever WINEPREFIX the environment sets. The test drives are mounted for
# the run and unmounted at its end, also when a test fails or the run is
# interrupted. The status is CTest's, or a failure when a mount stays.
#   run-tests.sh BUILD_DIR JOBS
set -u
build=$(cd "${1:?usage: run-tests.sh BUILD_DIR JOBS}" && pwd)
jobs=${2:-1}
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="$build/wineprefix"

finish() {
    status=$?
    trap - EXIT
    # No wineserver of the run may keep a drive busy.
    WINEPREFIX="$build/wineprefix" wineserver -k 2>/dev/null
    WINEPREFIX="$build/wineprefix-cp1252" wineserver -k 2>/dev/null
    if ! "$here/unmount-drives.sh" "$build" && [ "$status" -eq 0 ]; then
        status=1
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

# A run before may have unmounted the drives: they are mounted again here.
"$here/make-prefix.sh" "$build"
# A wineserver kept alive between the tests saves Wine's start-up in each.
wineserver -p30 2>/dev/null
cd "$build" && ctest --output-on-failure -j "$jobs"
