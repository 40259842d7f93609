#!/bin/bash
# Times tarv.exe under Wine against the GNU tools doing the same work on a
# 2 GiB file of random bytes, measures its peak memory and checks its output.
#   bench/run.sh BUILD_DIR        (`make bench` builds, makes the prefix, runs this)
# TARVELL_BENCH_DIR   work directory, default BUILD_DIR/bench-data. The source
#                     stays there between runs; about 20 GiB must be free.
# TARVELL_BENCH_RECOVERY_RUNS  runs of the pairs with par2, default 3.
# TARVELL_BENCH_RUNS  timed runs of each command, default 5; medians are reported.
#                     The paired commands run as many times each, in turn
#                     with their peers.
# At the end the Wine server of the prefix is stopped. The benchmark needs
# none of the test drives, and mounts none.
set -eu
# Our own tools then print numbers and sort globs the same way everywhere;
# wine-run sets tarv's locale itself.
export LC_ALL=C

die() {
    echo "bench: $*" >&2
    exit 1
}
say() { echo "bench: $*" >&2; }

[ $# -eq 1 ] || die "usage: bench/run.sh BUILD_DIR"
build=$(cd "$1" && pwd) || die "no build directory $1"
root=$(cd "$(dirname "$0")/.." && pwd)
winerun=$root/scripts/wine-run
tarv=$build/app/tarv.exe
work=${TARVELL_BENCH_DIR:-$build/bench-data}
runs=${TARVELL_BENCH_RUNS:-5}
export TARVELL_BUILD=$build
export WINEPREFIX=$build/wineprefix

MiB=1048576
GiB=$((1024 * MiB))
big_size=$((2 * GiB))
small_size=$((100 * MiB))
one_size=$((1 * GiB))  # a source that is one piece of 1024M
piece_size=$((100 * MiB))
piece_arg=100M
buffer_kib=$((10 * 1024))  # tarv's transfer buffer; any honest peak RSS exceeds it
rss_slack_kib=2048

case $runs in
'' | *[!0-9]* | 0) die "TARVELL_BENCH_RUNS must be a positive number, not '$runs'" ;;
esac
[ -f "$tarv" ] || die "no $tarv; run make build"
[ -d "$WINEPREFIX" ] || die "no Wine prefix $WINEPREFIX; make build makes it"
case $(/usr/bin/time --version 2>&1) in
*GNU*) ;;
*) die "/usr/bin/time is not GNU time (Debian package: time)" ;;
esac

size_of() { stat -c %s "$1" 2>/dev/null || echo -1; }
gib() { printf '%d.%d GiB' $(($1 / GiB)) $(($1 % GiB * 10 / GiB)); }

# Room for the source, one output of the same size (outputs go before the next
# command runs), the 100 MiB source with its pieces, the 1 GiB source with
# its set of 50 MiB pieces and an output of it, and some slack.
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The scratch file (see freshly_freed_memory) is as large as the largest
# output, with some room over. It goes to a memory file system when there is
# one with room, and otherwise beside the outputs, which are removed before
# it is written: so it needs no room beyond theirs.
scratch_size=$((big_size + 256 * MiB))
scratch_dir=$work
if [ -d /dev/shm ] && [ -w /dev/shm ] &&
    [ "$(($(df --output=avail -B1 /dev/shm | tail -n 1)))" -gt "$scratch_size" ]; then
    scratch_dir=/dev/shm
fi
# The recovery pairs hold two sets with their PAR2 files and two more
# split beside them at once: 4.4 times the source more.
need=$((4 * big_size + 2 * small_size + 3 * one_size + 512 * MiB + 9 * big_size / 2))
[ "$(size_of "$work/big.bin")" -eq "$big_size" ] && need=$((need - big_size))
[ "$(size_of "$work/one.bin")" -eq "$one_size" ] && need=$((need - one_size))
avail=$(($(df --output=avail -B1 "$work" | tail -n 1)))
if [ "$avail" -lt "$need" ]; then
    die "not enough free space in $work: $(gib "$avail") free, about $(gib "$need") needed." \
        "Point TARVELL_BENCH_DIR at a disk with more room."
fi

# A warm cache needs the source to fit in memory beside the outputs.
while read -r key kib _; do
    if [ "$key" = MemAvailable: ] && [ $((kib * 1024)) -lt $((2 * big_size + scratch_size)) ]; then
        say "warning: only $(gib $((kib * 1024))) of memory available; the source may not stay cached"
    fi
done </proc/meminfo

cd "$work"
outputs="tarv-pieces peer-pieces mem-pieces one-piece copy.bin md5sum.txt peer.md5 tarv-md5.txt
    md5sum-pieces.txt tarv-md5-pieces.txt md5sum-one.txt tarv-one.log
    tarv-split.log tarv-md5.log startup.log mem.log rss.txt
    set small-set merged joined.bin tarv-merge.log tarv-verify.log check.log
    sha256sum.txt tarv-sha256.txt tarv-sha256.log whole-set merged-whole tarv-merge-whole.log
    set50 merged50 joined50.bin tarv-merge50.log resumed50 full50 tarv-resume50.log tarv-full50.log
    rec-split gnu-split rec-set gnu-set rebuilt joined-rec.bin lost-tarv.bin tarv-rec-split.log par2-create.log
    tarv-rebuild.log par2-repair.log"
server_started=
cleanup() {
    local status=$?
    # Only this run's outputs go; the sources stay for the next run.
    # shellcheck disable=SC2086
    (cd "$work" && rm -rf $outputs)
    rm -f "${scratch:-}"
    if [ -n "$server_started" ]; then
        wineserver -k || true
        wineserver -w || true
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# shellcheck disable=SC2086
rm -rf $outputs

if [ "$(size_of big.bin)" -ne "$big_size" ]; then
    say "making $(gib "$big_size") of random bytes in $work/big.bin (once; later runs reuse it)"
    rm -f big.bin
    head -c "$big_size" /dev/urandom >big.bin.part
    mv big.bin.part big.bin
fi
if [ "$(size_of small.bin)" -ne "$small_size" ]; then
    head -c "$small_size" big.bin >small.bin.part
    mv small.bin.part small.bin
fi
if [ "$(size_of one.bin)" -ne "$one_size" ]; then
    head -c "$one_size" big.bin >one.bin.part
    mv one.bin.part one.bin
fi
: >empty.bin

# A persistent server keeps Wine's start-up out of every tarv run but the
# first. One already running means something else is using the prefix (the
# tests, say), which would disturb the timings and be killed by our
# `wineserver -k`: wait for it to end instead.
tries=0
until wineserver -p; do
    tries=$((tries + 1))
    [ "$tries" -lt 3 ] ||
        die "wineserver -p keeps failing; something keeps using $WINEPREFIX." \
            "Stop it with WINEPREFIX=$WINEPREFIX wineserver -k"
    say "a Wine server is already running in $WINEPREFIX; waiting for it to end"
    wineserver -w
done
server_started=1
"$winerun" "$tarv" md5 empty.bin >startup.log 2>&1 ||
    die "tarv does not start under Wine: $(cat startup.log)"

say "warming the cache"
cat big.bin one.bin >/dev/null

# The commands timed. Each leaves its output for the caller to remove, so that
# removing never counts; the directories they write into exist beforehand.
tarv_split() { "$winerun" "$tarv" split big.bin tarv-pieces "$piece_arg" >tarv-split.log 2>&1; }
gnu_md5sum() { md5sum big.bin >md5sum.txt; }
# Without --reflink=never, cp 9.x hands the copy to the kernel (copy_file_range,
# or a reflink that copies nothing); tarv must bring every byte through its
# own memory to digest it, and so does cp this way.
gnu_cp() { cp --reflink=never big.bin copy.bin; }
# The two-pass peer: the same pieces and the same list of digests, by two tools.
two_pass() {
    split -b "$piece_arg" -a 3 --numeric-suffixes=1 big.bin peer-pieces/big.bin. &&
        (cd peer-pieces && md5sum big.bin.[0-9][0-9][0-9] >../peer.md5)
}
tarv_md5() { "$winerun" "$tarv" md5 big.bin >tarv-md5.txt 2>tarv-md5.log; }
tarv_sha256() { "$winerun" "$tarv" sha256 big.bin >tarv-sha256.txt 2>tarv-sha256.log; }
gnu_sha256sum() { sha256sum big.bin >sha256sum.txt; }
tarv_startup() { "$winerun" "$tarv" md5 empty.bin >startup.log 2>&1; }
# The merge side, on one piece set made by tarv split before the rounds.
tarv_merge() { "$winerun" "$tarv" merge 'set\big.bin.tarv.ini' merged >tarv-merge.log 2>&1; }
# The same set (the same files, linked) with the source's SHA-256 beside it,
# as a download publishes it: the merge checks the joined file as well.
tarv_merge_whole() {
    "$winerun" "$tarv" merge 'whole-set\big.bin.tarv.ini' merged-whole >tarv-merge-whole.log 2>&1
}
tarv_verify() { "$winerun" "$tarv" verify 'set\big.bin.tarv.ini' >tarv-verify.log 2>&1; }
gnu_cat() { cat set/big.bin.[0-9][0-9][0-9] >joined.bin; }
gnu_check() { (cd set && tail -n +4 big.bin.tarv.ini | md5sum --check --strict --quiet) >check.log 2>&1; }
# The two-pass peer of a checked merge: join with cat, then check with md5sum.
cat_check() { gnu_cat && gnu_check; }
# The digests of the merge set's 21 pieces, file after file.
tarv_md5_pieces() { "$winerun" "$tarv" md5 set/big.bin.[0-9][0-9][0-9] >tarv-md5-pieces.txt 2>&1; }
gnu_md5_pieces() { md5sum set/big.bin.[0-9][0-9][0-9] >md5sum-pieces.txt; }
# A split whose source is one piece: a copy and its digest, nothing to share out.
tarv_one_piece() { "$winerun" "$tarv" split one.bin one-piece 1024M >tarv-one.log 2>&1; }
gnu_md5_one() { md5sum one.bin >md5sum-one.txt; }
# A merge of the 1 GiB source's set of 50 MiB pieces, made by tarv split,
# checking every digest; its peer joins the same pieces.
tarv_merge_set50() { "$winerun" "$tarv" merge 'set50\one.bin.tarv.ini' merged50 >tarv-merge50.log 2>&1; }
gnu_cat_set50() { cat set50/one.bin.[0-9][0-9][0-9] >joined50.bin; }
# A merge --resume onto the marked output of a merge of that set that was
# cut off halfway (its first 512 MiB), and its peer: the same merge in full.
tarv_resume_set50() {
    "$winerun" "$tarv" merge 'set50\one.bin.tarv.ini' resumed50 --resume >tarv-resume50.log 2>&1
}
tarv_full_set50() { "$winerun" "$tarv" merge 'set50\one.bin.tarv.ini' full50 >tarv-full50.log 2>&1; }

# A virtual machine may hand the memory its guest frees back to the host
# within a second or so (free page reporting: this one does); a program that
# then writes gigabytes waits for the host to give every page back, and runs
# at a half or a third of its speed. Whether a command meets that depends on
# what ran before it and for how long, which would favour whichever tool
# follows a short command. So every command starts alike, as on an ordinary
# machine: right after as much memory as the largest output was freed.
scratch=$scratch_dir/tarvell-bench-scratch.$$
freshly_freed_memory() {
    head -c "$scratch_size" /dev/zero >"$scratch"
    rm -f "$scratch"
}

declare -A times
# timed KEY FUNCTION: runs FUNCTION once and adds its wall time (ns) to KEY's list.
timed() {
    local t0 t1
    freshly_freed_memory
    # Pages the previous command left dirty, or the scratch file, would
    # otherwise be written back on this command's time.
    sync
    t0=$(date +%s%N)
    "$2" || die "$1 failed (exit $?); its output is in $work"
    t1=$(date +%s%N)
    times[$1]+="$((t1 - t0)) "
}

# What a write of a gigabyte costs on this machine moves by a factor of
# several within minutes, while a digest's time hardly moves. A tarv command
# whose target is a ratio to its peer is therefore timed right beside that
# peer, each pair in turn: KEY's list of ratios holds, for each pair, the
# tarv command's time over its peer's, in thousandths.
declare -A ratios
# paired KEY TARV_FUNCTION PEER_KEY PEER_FUNCTION: one pair, tarv first.
paired() {
    local tarv_ns peer_ns
    timed "$1" "$2"
    tarv_ns=${times[$1]% }
    tarv_ns=${tarv_ns##* }
    timed "$3" "$4"
    peer_ns=${times[$3]% }
    peer_ns=${peer_ns##* }
    ratios[$1]+="$(((tarv_ns * 1000 + peer_ns / 2) / peer_ns)) "
}

# The pieces of one tarv split, checked by the peers: every digest line of the
# descriptor by md5sum, and the pieces joined against the source.
check_split() {
    local descriptor=tarv-pieces/big.bin.tarv.ini
    local expected=$(((big_size + piece_size - 1) / piece_size)) lines
    [ -f "$descriptor" ] || die "tarv split wrote no $descriptor"
    set -- tarv-pieces/big.bin.[0-9][0-9][0-9]
    [ -e "$1" ] || die "tarv split wrote no pieces"
    [ $# -eq "$expected" ] || die "tarv split wrote $# pieces, not $expected"
    lines=$(($(tail -n +4 "$descriptor" | wc -l)))
    [ "$lines" -eq "$expected" ] || die "$descriptor lists $lines pieces, not $expected"
    # The descriptor's lines end in CR LF; GNU md5sum -c drops the CR itself
    # (coreutils 9.1 does), so the lines are checked exactly as tarv wrote them.
    (cd tarv-pieces && tail -n +4 big.bin.tarv.ini | md5sum --check --strict --quiet) ||
        die "the digests in $descriptor do not match its pieces"
    cat "$@" | cmp - big.bin || die "the pieces of tarv split, joined, differ from the source"
    split_checked="$expected pieces"
}

say "splitting once for the merge side"
mkdir set
"$winerun" "$tarv" split big.bin set "$piece_arg" >/dev/null 2>&1 || die "tarv split of the merge set failed"
mkdir whole-set
ln set/* whole-set/
sha256sum big.bin >whole-set/big.bin.sha256

for round in $(seq "$runs"); do
    say "round $round of $runs"
    timed startup tarv_startup

    mkdir tarv-pieces
    timed split tarv_split
    if [ "$round" -eq 1 ]; then check_split; fi
    rm -rf tarv-pieces

    timed md5sum gnu_md5sum

    timed cp gnu_cp
    rm -f copy.bin

    mkdir peer-pieces
    timed peer two_pass
    rm -rf peer-pieces peer.md5

    timed md5 tarv_md5
    if [ "$round" -eq 1 ]; then
        read -r tarv_hex tarv_name <tarv-md5.txt || die "tarv md5 printed nothing"
        read -r gnu_hex _ <md5sum.txt
        tarv_name=${tarv_name%$'\r'}
        [ "${tarv_hex,,}" = "$gnu_hex" ] && [ "$tarv_name" = "*big.bin" ] ||
            die "tarv md5 printed '$tarv_hex $tarv_name', md5sum '$gnu_hex *big.bin'"
    fi

    mkdir merged
    timed merge tarv_merge
    if [ "$round" -eq 1 ]; then
        cmp merged/big.bin big.bin || die "tarv merge's output differs from the source"
        grep -q '^Success. All Checked OK.' tarv-merge.log || die "tarv merge did not check every digest: $(cat tarv-merge.log)"
    fi
    rm -rf merged

    mkdir merged-whole
    timed mergewhole tarv_merge_whole
    if [ "$round" -eq 1 ]; then
        cmp merged-whole/big.bin big.bin || die "tarv merge's output (with the whole file's digest) differs"
        grep -q '^SHA256 OK : ' tarv-merge-whole.log && grep -q '^Success. All Checked OK.' tarv-merge-whole.log ||
            die "tarv merge did not check the whole file's digest: $(cat tarv-merge-whole.log)"
    fi
    rm -rf merged-whole

    timed sha256 tarv_sha256
    timed sha256sum gnu_sha256sum
    if [ "$round" -eq 1 ]; then
        read -r tarv_hex _ <tarv-sha256.txt || die "tarv sha256 printed nothing"
        read -r gnu_hex _ <sha256sum.txt
        [ "${tarv_hex,,}" = "$gnu_hex" ] || die "tarv sha256 printed '$tarv_hex', sha256sum '$gnu_hex'"
    fi

    timed verify tarv_verify
    if [ "$round" -eq 1 ]; then
        grep -q '^Success. All Checked OK.' tarv-verify.log || die "tarv verify failed: $(cat tarv-verify.log)"
    fi

    timed cat gnu_cat
    rm -f joined.bin
    timed check gnu_check
    timed catcheck cat_check
    rm -f joined.bin

    timed md5pieces tarv_md5_pieces
    timed md5sumpieces gnu_md5_pieces
    if [ "$round" -eq 1 ]; then
        # The same digests and names, line for line (tarv ends its lines in CR LF).
        tr -d '\r' <tarv-md5-pieces.txt | sed 's/ \*/  /' | tr 'A-F' 'a-f' |
            cmp - md5sum-pieces.txt || die "tarv md5 of the pieces differs from md5sum's"
    fi
done

say "splitting the 1 GiB source into 50 MiB pieces for the paired merge"
mkdir set50
"$winerun" "$tarv" split one.bin set50 50M >/dev/null 2>&1 || die "tarv split of the 50 MiB set failed"
cat set50/one.bin.[0-9][0-9][0-9] >/dev/null
for pair in $(seq "$runs"); do
    say "pair $pair of $runs"
    mkdir one-piece
    paired onepiece tarv_one_piece md5sumone gnu_md5_one
    if [ "$pair" -eq 1 ]; then
        cmp one-piece/one.bin.001 one.bin || die "the one-piece split differs from its source"
    fi
    rm -rf one-piece

    mkdir merged50
    paired merge50 tarv_merge_set50 cat50 gnu_cat_set50
    if [ "$pair" -eq 1 ]; then
        cmp merged50/one.bin one.bin || die "tarv merge of the 50 MiB set differs from its source"
        grep -q '^Success. All Checked OK.' tarv-merge50.log ||
            die "tarv merge of the 50 MiB set did not check every digest: $(cat tarv-merge50.log)"
        cmp joined50.bin one.bin || die "cat of the 50 MiB set differs from its source"
    fi
    rm -rf merged50 joined50.bin

    mkdir resumed50 full50
    head -c $((one_size / 2)) one.bin >resumed50/one.bin.tarv-part
    paired resume50 tarv_resume_set50 full50 tarv_full_set50
    if [ "$pair" -eq 1 ]; then
        cmp resumed50/one.bin one.bin || die "tarv merge --resume of the 50 MiB set differs from its source"
        [ ! -e resumed50/one.bin.tarv-part ] || die "tarv merge --resume left its marked output"
        grep -q '^Resumed: 10 piece(s) kept as the output held them, 11 written\.' tarv-resume50.log &&
            grep -q '^Success. All Checked OK.' tarv-resume50.log ||
            die "tarv merge --resume did not keep the 10 whole pieces and check every digest: $(cat tarv-resume50.log)"
        cmp full50/one.bin one.bin || die "the full merge of the 50 MiB set differs from its source"
    fi
    rm -rf resumed50 full50
done

# Recovery volumes, paired with par2 at its fastest slice (4 MiB): a split
# that writes 10% of recovery beside its pieces against GNU split followed
# by par2 create; a merge that rebuilds one lost piece from them against
# par2 repair followed by cat. Fewer runs: par2 takes tens of seconds.
rec_runs=${TARVELL_BENCH_RECOVERY_RUNS:-3}
lost_piece=big.bin.011
tarv_split_recovery() { "$winerun" "$tarv" split big.bin rec-split "$piece_arg" --recovery 10% >tarv-rec-split.log 2>&1; }
gnu_split_par2() {
    split -b "$piece_size" -d -a 3 --numeric-suffixes=1 big.bin gnu-split/big.bin. &&
        par2 create -q -q -s4194304 -r10 gnu-split/big.bin.par2 gnu-split/big.bin.[0-9][0-9][0-9] >par2-create.log 2>&1
}
tarv_rebuild_merge() { "$winerun" "$tarv" merge 'rec-set\big.bin.tarv.ini' rebuilt >tarv-rebuild.log 2>&1; }
par2_repair_cat() {
    par2 repair -q -q gnu-set/big.bin.par2 >par2-repair.log 2>&1 &&
        cat gnu-set/big.bin.[0-9][0-9][0-9] >joined-rec.bin
}
say "making the sets with recovery volumes for the rebuild pairs"
mkdir rec-set gnu-set
"$winerun" "$tarv" split big.bin rec-set "$piece_arg" --recovery 10% >/dev/null 2>&1 ||
    die "tarv split --recovery of the rebuild set failed"
split -b "$piece_size" -d -a 3 --numeric-suffixes=1 big.bin gnu-set/big.bin.
par2 create -q -q -s4194304 -r10 gnu-set/big.bin.par2 gnu-set/big.bin.[0-9][0-9][0-9] >/dev/null 2>&1 ||
    die "par2 create of the rebuild set failed"
mv "rec-set/$lost_piece" lost-tarv.bin
for pair in $(seq "$rec_runs"); do
    say "recovery pair $pair of $rec_runs"
    mkdir rec-split gnu-split
    paired recsplit tarv_split_recovery par2create gnu_split_par2
    if [ "$pair" -eq 1 ]; then
        (cd rec-split && par2 verify -q -q big.bin.par2 >/dev/null 2>&1) ||
            die "par2 verify does not accept what tarv split --recovery wrote"
        grep -q . <(ls rec-split/big.bin.vol*.par2) || die "tarv split --recovery wrote no volume"
    fi
    rm -rf rec-split gnu-split

    rm -f "gnu-set/$lost_piece" && mkdir rebuilt
    paired rebuild tarv_rebuild_merge par2repair par2_repair_cat
    if [ "$pair" -eq 1 ]; then
        cmp rebuilt/big.bin big.bin || die "tarv merge's rebuilt output differs from the source"
        grep -q '^Success. All Checked OK.' tarv-rebuild.log ||
            die "tarv merge did not rebuild the lost piece and check every digest: $(tail -n 5 tarv-rebuild.log)"
        [ ! -e "rec-set/$lost_piece" ] || die "tarv merge wrote into the set"
        cmp joined-rec.bin big.bin || die "par2 repair, then cat, differs from the source"
    fi
    rm -rf rebuilt joined-rec.bin
done
rm -rf rec-set gnu-set lost-tarv.bin

# peak_rss ARGS...: the peak memory (KiB) of one tarv run, outside the timings.
peak_rss() {
    rm -rf mem-pieces && mkdir mem-pieces
    /usr/bin/time -f %M -o rss.txt "$winerun" "$tarv" "$@" >mem.log 2>&1 ||
        die "tarv $* failed under /usr/bin/time: $(cat mem.log)"
    rm -rf mem-pieces
    local kib
    read -r kib <rss.txt
    echo "$kib"
}
say "measuring peak memory"
rss_idle=$(peak_rss md5 empty.bin)
# The 100 MiB source in pieces of 5M makes 20 pieces, as many lanes as the
# 2 GiB set's 21 pieces of 100M: the two differ in size alone. In one piece
# it is one stream, one lane.
rss_one=$(peak_rss split small.bin mem-pieces "$piece_arg")
rss_small=$(peak_rss split small.bin mem-pieces 5M)
rss_big=$(peak_rss split big.bin mem-pieces "$piece_arg")
mkdir small-set
"$winerun" "$tarv" split small.bin small-set 5M >/dev/null 2>&1 || die "tarv split of the small set failed"
rss_merge_small=$(peak_rss merge 'small-set\small.bin.tarv.ini' mem-pieces)
rss_merge_big=$(peak_rss merge 'set\big.bin.tarv.ini' mem-pieces)
# Wine's loader execs the preloader and then the Windows program in the same
# process, so the figure is tarv's own; one below its buffer would mean
# /usr/bin/time saw only a wrapper.
for kib in "$rss_one" "$rss_small" "$rss_big" "$rss_merge_small" "$rss_merge_big"; do
    [ "$kib" -ge "$buffer_kib" ] ||
        die "a peak RSS of $kib KiB is below tarv's 10 MiB buffer: /usr/bin/time did not measure the Windows process"
done

median() {
    local sorted n
    read -r -a sorted <<<"$(printf '%s\n' $1 | sort -n | tr '\n' ' ')"
    n=${#sorted[@]}
    if [ $((n % 2)) -eq 1 ]; then
        echo "${sorted[n / 2]}"
    else
        echo $(((sorted[n / 2 - 1] + sorted[n / 2]) / 2))
    fi
}
extremes() {
    local sorted
    read -r -a sorted <<<"$(printf '%s\n' $1 | sort -n | tr '\n' ' ')"
    echo "${sorted[0]} ${sorted[${#sorted[@]} - 1]}"
}
secs() { printf '%d.%03d' $(($1 / 1000000000)) $(($1 / 1000000 % 1000)); }
# Three decimals of a / b, rounded.
ratio() {
    local r=$((($1 * 1000 + $2 / 2) / $2))
    printf '%d.%03d' $((r / 1000)) $((r % 1000))
}
mib() { printf '%d.%d MiB' $(($1 / 1024)) $(($1 % 1024 * 10 / 1024)); }

for key in startup split md5sum cp peer md5 merge mergewhole sha256 sha256sum verify cat check catcheck \
    md5pieces md5sumpieces; do
    printf -v "med_$key" '%s' "$(median "${times[$key]}")"
done

# row LABEL KEY [NOTE [BYTES]]: the median and spread of KEY's times, then the
# throughput of BYTES (the 2 GiB source without it) in decimal megabytes per
# second, or NOTE when it is not empty.
row() {
    local med min max tail
    med=$(median "${times[$2]}")
    read -r min max <<<"$(extremes "${times[$2]}")"
    if [ -n "${3:-}" ]; then
        tail=$3
    else
        tail=$((${4:-$big_size} * 10000 / med))
        tail="$((tail / 10)).$((tail % 10)) MB/s"
    fi
    printf '  %-32s %8s s  (%s - %s)  %s\n' "$1" "$(secs "$med")" "$(secs "$min")" "$(secs "$max")" "$tail"
}
verdict() { if "$@"; then echo PASS; else echo MISS; fi; }
# pair_ratio KEY: the median of KEY's ratios and their range over the pairs.
pair_ratio() {
    local min max
    read -r min max <<<"$(extremes "${ratios[$1]}")"
    printf '%s (%s - %s)' "$(thousandths "$(median "${ratios[$1]}")")" "$(thousandths "$min")" "$(thousandths "$max")"
}
thousandths() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
# pair_target TEXT KEY HUNDREDTHS: PASS when the median ratio of KEY is at
# most HUNDREDTHS / 100. TEXT holds one two-byte character (the times sign).
pair_target() {
    printf '  %-41s %s   %s\n' "$1" "$(pair_ratio "$2")" \
        "$(verdict [ "$(median "${ratios[$2]}")" -le $(($3 * 10)) ])"
}

echo
echo "Tarvell benchmark: $(gib "$big_size") of random bytes in $work"
echo "  $(wine --version), $(md5sum --version | head -n 1), $(uname -sr)"
echo "  $runs runs of each command, one at a time, cache warm; median wall time (min - max)"
echo
row "tarv split (100M pieces)" split
row "md5sum" md5sum
row "cp" cp
row "split -b 100M, then md5sum" peer
row "tarv md5" md5
row "tarv merge (checking digests)" merge
row "tarv merge, with the file's SHA-256" mergewhole
row "tarv sha256" sha256
row "sha256sum" sha256sum
row "tarv verify" verify
row "cat of the pieces" cat
row "md5sum -c of the digest lines" check
row "cat, then md5sum -c" catcheck
row "tarv md5 of the 21 pieces" md5pieces
row "md5sum of the 21 pieces" md5sumpieces
row "Wine start-up (tarv md5 empty)" startup "included in the tarv times, not subtracted"
echo
echo "Paired: each tarv command, then its peer, in turn, $runs times each;"
echo "the ratio is of the two times of each pair: median (min - max over the pairs)"
row "tarv split, one piece (1 GiB)" onepiece "" "$one_size"
row "md5sum of the 1 GiB file" md5sumone "" "$one_size"
printf '  %-32s %8s    %s\n' "  tarv split / md5sum" "" "$(pair_ratio onepiece)"
row "tarv merge, 1 GiB, 50 MiB pieces" merge50 "" "$one_size"
row "cat of those pieces" cat50 "" "$one_size"
printf '  %-32s %8s    %s\n' "  tarv merge / cat" "" "$(pair_ratio merge50)"
row "tarv merge --resume, half there" resume50 "" "$one_size"
row "tarv merge of the same, in full" full50 "" "$one_size"
printf '  %-32s %8s    %s\n' "  resume / full merge" "" "$(pair_ratio resume50)"
echo "Paired with par2, $rec_runs times each (4 MiB slices, 10% recovery)"
row "tarv split --recovery 10%" recsplit
row "split, then par2 create -r10" par2create
printf '  %-32s %8s    %s\n' "  tarv / (split + par2 create)" "" "$(pair_ratio recsplit)"
row "tarv merge, one piece lost" rebuild
row "par2 repair, then cat" par2repair
printf '  %-32s %8s    %s\n' "  tarv merge / (par2 repair + cat)" "" "$(pair_ratio rebuild)"
echo
echo "Ratios"
printf '  %-40s %s   target >= 0.9   %s\n' "tarv md5 / md5sum throughput" \
    "$(ratio "$med_md5sum" "$med_md5")" \
    "$(verdict [ $((med_md5sum * 10)) -ge $((med_md5 * 9)) ])"
printf '  %-40s %s   target <= 1.1   %s\n' "tarv split / (md5sum + cp) time" \
    "$(ratio "$med_split" $((med_md5sum + med_cp)))" \
    "$(verdict [ $((med_split * 10)) -le $(((med_md5sum + med_cp) * 11)) ])"
printf '  %-40s %s\n' "tarv split / (split + md5sum) time" "$(ratio "$med_split" "$med_peer")"
printf '  %-40s %s   target <= 1.1   %s\n' "tarv merge / (cat + md5sum -c) time" \
    "$(ratio "$med_merge" $((med_cat + med_check)))" \
    "$(verdict [ $((med_merge * 10)) -le $(((med_cat + med_check) * 11)) ])"
printf '  %-40s %s\n' "tarv merge / (cat, then md5sum -c) time" "$(ratio "$med_merge" "$med_catcheck")"
printf '  %-40s %s\n' "merge with the file's SHA-256 / merge" "$(ratio "$med_mergewhole" "$med_merge")"
printf '  %-40s %s\n' "merge with the file's SHA-256 / sha256sum" "$(ratio "$med_mergewhole" "$med_sha256sum")"
printf '  %-40s %s\n' "tarv sha256 / sha256sum throughput" "$(ratio "$med_sha256sum" "$med_sha256")"
printf '  %-40s %s   target >= 0.9   %s\n' "tarv verify / md5sum -c throughput" \
    "$(ratio "$med_check" "$med_verify")" \
    "$(verdict [ $((med_check * 10)) -ge $((med_verify * 9)) ])"
# Where digests run side by side, the figures of the copy alone are the peers.
printf '  %-40s %s   target <= 1.5   %s\n' "tarv split / cp time" \
    "$(ratio "$med_split" "$med_cp")" "$(verdict [ $((med_split * 10)) -le $((med_cp * 15)) ])"
printf '  %-40s %s   target <= 1.5   %s\n' "tarv merge / cat time" \
    "$(ratio "$med_merge" "$med_cat")" "$(verdict [ $((med_merge * 10)) -le $((med_cat * 15)) ])"
printf '  %-40s %s   target >= 4     %s\n' "tarv verify / md5sum -c throughput" \
    "$(ratio "$med_check" "$med_verify")" "$(verdict [ "$med_check" -ge $((med_verify * 4)) ])"
printf '  %-40s %s   target >= 4     %s\n' "tarv md5 / md5sum of the pieces" \
    "$(ratio "$med_md5sumpieces" "$med_md5pieces")" \
    "$(verdict [ "$med_md5sumpieces" -ge $((med_md5pieces * 4)) ])"
# Of the pairs: the median of their ratios (min - max over the pairs).
pair_target "one-piece split within 1.05 × md5sum" onepiece 105
pair_target "merge within 1.2 × cat" merge50 120
pair_target "merge --resume of half within 0.7 × merge" resume50 70
pair_target "split --recovery within 0.2 × split + par2" recsplit 20
pair_target "rebuilding merge within 0.2 × par2 repair+cat" rebuild 20
echo
echo "Peak memory (max RSS of the Wine process)"
diff_kib=$((rss_big - rss_small))
sign=+
[ "$diff_kib" -ge 0 ] || sign=-
printf '  %-40s %s (%d KiB)\n' "tarv split, $((small_size / MiB)) MiB in one piece" "$(mib "$rss_one")" "$rss_one"
printf '  %-40s %s (%d KiB)\n' "tarv split, $((small_size / MiB)) MiB in 20 pieces" "$(mib "$rss_small")" "$rss_small"
printf '  %-40s %s (%d KiB)\n' "tarv split, $((big_size / MiB)) MiB in 21 pieces" "$(mib "$rss_big")" "$rss_big"
printf '  %-40s %s%s (%d KiB)   target within 2 MiB   %s\n' "difference" "$sign" \
    "$(mib "${diff_kib#-}")" "$diff_kib" "$(verdict [ "${diff_kib#-}" -le "$rss_slack_kib" ])"
lanes_kib=$((rss_small - rss_one))
printf '  %-40s %d KiB (the lanes'"'"' threads; Wine'"'"'s own cost of a thread)\n' \
    "20 pieces against one piece" "$lanes_kib"
printf '  %-40s %s (%d KiB)\n' "tarv md5 of an empty file" "$(mib "$rss_idle")" "$rss_idle"
merge_diff=$((rss_merge_big - rss_merge_small))
printf '  %-40s %s (%d KiB)\n' "tarv merge, 100 MiB set of 20 pieces" "$(mib "$rss_merge_small")" "$rss_merge_small"
printf '  %-40s %s (%d KiB)\n' "tarv merge, 2048 MiB set of 21 pieces" "$(mib "$rss_merge_big")" "$rss_merge_big"
printf '  %-40s %d KiB   target within 2 MiB   %s\n' "difference" "$merge_diff" \
    "$(verdict [ "${merge_diff#-}" -le "$rss_slack_kib" ])"
echo
echo "Correctness (checked once, untimed)"
echo "  tarv split wrote $split_checked; md5sum -c accepts every digest line of its descriptor"
echo "  the pieces joined equal the source (cmp); tarv md5 prints the digest md5sum prints"
echo "  tarv merge's output equals the source (cmp) with every digest checked; tarv verify passes"
echo "  with the source's SHA-256 beside the set, tarv merge checks it too; tarv sha256 prints what sha256sum prints"
echo "  the one-piece split's piece equals its source; tarv merge of the 50 MiB set equals it, every digest checked"
echo "  par2 verify accepts what tarv split --recovery wrote; tarv merge rebuilt the lost piece into an output equal"
echo "  to the source, writing nothing into the set; par2 repair and cat gave the source too"
