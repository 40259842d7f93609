# `make run` without an X display fails before Wine starts, saying that
# DISPLAY is missing and how to get a display; Wine alone would exit with 0
# and say nothing. Its script runs on a tree of its own here, where making
# the run prefix would show that it went on.
. "$(dirname "$0")/common.inc"

script="$here/../../scripts/run-window.sh"
command -v xdpyinfo >/dev/null 2>&1 || fail "no xdpyinfo (x11-utils), which scripts/setup.sh installs"
# A display number that no X server holds here.
n=150
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
    n=$((n + 1))
done

# case | how DISPLAY is set | what the message names
cases=$(cat <<TABLE
unset|-|DISPLAY is not set
empty||DISPLAY is not set
no server|:$n|cannot open the X display ':$n'
TABLE
)
printf '%s\n' "$cases" | while IFS='|' read -r name display says; do
    # Only the look for the display, and the whole run on the tree.
    for form in --display tree; do
        rm -rf tree
        mkdir tree
        set +e
        if [ "$display" = - ]; then
            env -u DISPLAY sh "$script" "$form" >out.txt 2>err.txt
        else
            DISPLAY=$display sh "$script" "$form" >out.txt 2>err.txt
        fi
        status=$?
        set -e
        [ "$status" -ne 0 ] || fail "$name, $form: exit status 0"
        grep -qF "$says" err.txt || fail "$name, $form: the message does not say '$says': $(cat err.txt)"
        grep -q 'DISPLAY' err.txt || fail "$name, $form: the message does not name DISPLAY: $(cat err.txt)"
        grep -q 'xvfb-run -a make run' err.txt || fail "$name, $form: the message gives no way to a display: $(cat err.txt)"
        [ ! -s out.txt ] || fail "$name, $form: printed on standard output: $(cat out.txt)"
        [ ! -e tree/wineprefix-run ] || fail "$name, $form: the run prefix was made without a display"
    done
done

echo "run_without_display: ok"
