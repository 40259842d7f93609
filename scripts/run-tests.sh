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
    WINEPREFIX="$build/wineprefix-dpi144" wineserver -k 2>/dev/null
    if ! "$here/unmount-drives.sh" "$build" && [ "$status" -eq 0 ]; then
        status=1
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

# The test drives' disks are mounted for this run alone (see finish).
"$here/make-prefix.sh" "$build"
"$here/mount-drives.sh" "$build"
# A wineserver kept alive between the tests saves Wine's start-up in each.
wineserver -p30 2>/dev/null
# Wine's own processes (services.exe, the desktop's explorer.exe and the
# others) take the standard error of the program that starts them. Started
# by a test, they would hold its output pipe open for as long as they run,
# and CTest would count that test as running until they end: till the end
# of the suite, past its timeout on a slower machine. They are started here
# instead, by a program that holds nothing of a test and stays for the whole
# run, so that they neither end nor start again between two tests. It says
# when it runs (Wine has started them by then), and ends when this script
# closes its input (or at wineserver -k); the tests are not given that input.
keep=$(mktemp -d)
mkfifo "$keep/in" "$keep/out"
"$here/wine-run" cmd /c "echo ready& set /p x=" <"$keep/in" >"$keep/out" 2>/dev/null &
exec 3>"$keep/in"
if ! timeout 120 head -n 1 "$keep/out" >/dev/null; then
    rm -rf "$keep"
    echo "run-tests: Wine did not start a program in 120 s" >&2
    exit 1
fi
rm -rf "$keep"
cd "$build" && ctest --output-on-failure -j "$jobs" 3>&-
