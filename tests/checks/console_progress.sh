# On a console, tarv's one progress line shows the bytes done of the total,
# the speed and the time left, for split, merge, verify and md5; into a pipe
# it shows nothing. The console is a real pseudo-terminal (script(1)).
. "$(dirname "$0")/common.inc"
command -v script >/dev/null 2>&1 || { echo "console_progress: no script(1): skipped"; exit 77; }

head -c 52428800 /dev/urandom > big.bin  # 50 MiB, six blocks
mkdir set out
wine_run="$here/../../scripts/wine-run"
on_console() {  # NAME COMMAND...: runs tarv on a terminal, its screen in NAME.screen
    name=$1
    shift
    # Each argument in single quotes: the backslashes of Windows paths stay.
    script -qec "'$wine_run' '$tarv_exe'$(printf " '%s'" "$@")" "$name.screen" >/dev/null </dev/null ||
        fail "$name: tarv failed on the console: $(tr '\r' '\n' < "$name.screen" | tail -n 5)"
}
# A line of the progress display, in the binary units that sizes are given
# in: "NN%  <done> of 50.0 MiB  <speed>/s  m:ss left", or the last one, when
# the job was done before a line with time left was drawn (a check of 50 MiB
# in lanes may take a tenth of a second): "100%  50.0 MiB of 50.0 MiB  <speed>/s".
unit='([KMG]iB|B)'
line="([0-9]+%  [0-9.]+ $unit of 50\\.0 MiB  [0-9.]+ $unit/s  [0-9]+:[0-9][0-9] left|100%  50\\.0 MiB of 50\\.0 MiB  [0-9.]+ $unit/s)"
# The screen as lines, without the terminal's control sequences.
screen() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$1.screen" | tr '\r' '\n'; }
shows_progress() {  # NAME
    screen "$1" | grep -Eq "^ *$line *\$" ||
        fail "$1: no progress line with bytes, speed and time left: $(screen "$1" | head -n 12)"
}

on_console split split big.bin set 10M
shows_progress split
on_console verify verify 'set\big.bin.tarv.ini'
shows_progress verify
on_console merge merge 'set\big.bin.tarv.ini' out
shows_progress merge
cmp out/big.bin big.bin || fail "the merged file differs"
on_console md5 md5 big.bin
shows_progress md5

# Into a pipe: the lines alone.
run_tarv md5 big.bin
expect_eq "md5 into a pipe" 0 "$status"
grep -q 'B/s' err.txt && fail "a progress line went into a pipe: $(cat err.txt)"

echo "console_progress: ok"
