# Ctrl+C in the first moments of a job, before it has written anything or
# even loaded: the ending is never 0, whenever the signal lands, so that
# `tarv merge ... && rm pieces` never removes the pieces of a merge that did
# not happen. Nothing lies under a final name that is not whole.
. "$(dirname "$0")/common.inc"
. "$here/background.inc"

mkdir src
truncate -s 2G src/big.bin   # sparse: read fast, far too long to finish first
run_tarv split 'src\big.bin' set 100M
expect_eq "split for the merge" 0 "$status"

# The Windows process of the job, as soon as it exists.
wait_for_process() {
    i=0
    until child=$(pgrep -P "$job"); do
        i=$((i + 1)); [ $i -lt 6000 ] || fail "no process runs under the job"
        sleep 0.001
    done
}

# Wine now and then loses a SIGINT outright (seen in about one run in ten,
# at any moment of a program's life): the program runs on as though none
# had come. An ending of 0 is then right, but only for a job that finished.
job_finished() {
    case $1 in
    merge*) cmp -s out/big.bin src/big.bin && grep -q '^Success. All Checked OK.' out.txt ;;
    split*) [ "$(tail -n +4 cut/big.bin.tarv.ini | wc -l)" = 21 ] &&
                (cd cut && tail -n +4 big.bin.tarv.ini | md5sum -c --quiet -) ;;
    verify*) grep -q '^Success. All Checked OK.' out.txt ;;
    esac && echo "stop_at_start: the Ctrl+C of '$1' was lost; the job finished" >&2
}

for delay in 0 0.01 0.02 0.04 0.08; do
    for job_args in "merge set\\big.bin.tarv.ini out" "split src\\big.bin cut 100M" "verify set\\big.bin.tarv.ini"; do
        rm -rf out cut
        # shellcheck disable=SC2086
        start_tarv $job_args
        wait_for_process
        sleep "$delay"
        kill -INT "$child"
        wait "$job" || true
        status=$(cat status.txt)
        [ "$status" != 0 ] || job_finished "$job_args" ||
            fail "Ctrl+C $delay s into '$job_args' ended with 0, and the job did not finish: $(cat err.txt)"
        [ -e out/big.bin ] && ! cmp -s out/big.bin src/big.bin && fail "a merge stopped at $delay s left out/big.bin"
        if [ "$(tail -n +4 cut/big.bin.tarv.ini 2>/dev/null | wc -l)" -gt 0 ]; then
            (cd cut && tail -n +4 big.bin.tarv.ini | md5sum -c --quiet -) ||
                fail "a split stopped at $delay s lists a piece that is not whole"
        fi
    done
done
echo "stop_at_start: ok"
