# A split killed outright (kill -9) leaves the pieces its lanes were writing
# under their marked names. tarv split --resume removes them, keeps each
# piece there whose bytes are the source's (unchanged files: same inode and
# time), writes the rest, and lists every piece: the listed pieces join to
# the source and md5sum -c accepts every line. A changed byte and a cut piece
# are written again; a killed split of another size is resumed the same way.
. "$(dirname "$0")/common.inc"

pieces=205  # of 10 MiB, in 2 GiB
# The pieces the descriptor lists, in order.
listed() { tail -n +4 set/big.bin.tarv.ini | tr -d '\r' | sed 's/^[0-9a-f]* \*//'; }
# Inode and time of every piece listed now.
identities() { listed | while read -r name; do printf '%s %s\n' "$name" "$(stat -c '%i %Y' "set/$name")"; done; }
marked() { ls set | grep -c '^big\.bin\.[0-9]*\.tarv-part$' || true; }
# tarv split SOURCE DEST SIZE, killed (kill -9) as soon as the command
# that follows (its name, then its arguments) succeeds.
kill_split_when() {
    local source=$1 dest=$2 size=$3
    shift 3
    ( set +e; tarv split "$source" "$dest" "$size" >out.txt 2>err.txt; echo $? >status.txt ) &
    job=$!
    i=0
    until "$@"; do
        i=$((i + 1)); [ $i -lt 600 ] || fail "the split at $size never came to be killed"
        sleep 0.1
    done
    pkill -KILL -P "$job" || fail "no tarv split at $size to kill"
    wait "$job" || true
}
lists_a_piece() { [ "$(cat set/big.bin.tarv.ini 2>/dev/null | wc -l)" -ge 4 ]; }
# A split of SIZE killed as soon as its descriptor lists a piece.
kill_split() {
    kill_split_when 'src\big.bin' set "$1" lists_a_piece
    expect_eq "killed split status" 137 "$(cat status.txt)"
}
# A resumed split at 10M (the arguments after the label): its status, its
# count of kept pieces (in $kept), and the set it leaves whole.
resume() {
    label=$1
    shift
    run_tarv split "$@"
    expect_eq "$label: resume status" 0 "$status"
    kept=$(tr -d '\r' <out.txt | sed -n 's/^\([0-9]*\) piece(s) kept, \([0-9]*\) written$/\1 \2/p')
    [ -n "$kept" ] || fail "$label: the resume does not say what it kept: $(tail -n 2 out.txt)"
    expect_eq "$label: kept and written" $pieces $((${kept% *} + ${kept#* }))
    kept=${kept% *}
    expect_eq "$label: marked pieces left" 0 "$(marked)"
    expect_eq "$label: pieces listed" $pieces "$(listed | wc -l)"
    (cd set && tail -n +4 big.bin.tarv.ini | md5sum -c --strict --quiet -) || fail "$label: a listed piece is not whole"
    listed | sed 's|^|set/|' | xargs cat | cmp - src/big.bin || fail "$label: the listed pieces do not join to the source"
}

mkdir src set
truncate -s 2G src/big.bin   # sparse: read fast, and long enough to be killed midway
# Bytes of its own at the start of each piece, so that no piece holds another's.
n=0
while [ $n -lt $pieces ]; do
    head -c 4096 /dev/urandom | dd of=src/big.bin bs=4096 seek=$((n * 2560)) conv=notrunc status=none
    n=$((n + 1))
done

kill_split 10M
whole=$(identities)
[ "$(marked)" -ge 1 ] || [ "$(nproc)" -eq 1 ] || fail "the killed split left no marked piece"
# Another set's marked piece is not this set's to remove, nor a file named
# as a piece past the set's last.
echo other > set/other.bin.001.tarv-part
echo stale > set/big.bin.300
resume "after kill -9" 'src\big.bin' set 10M --resume
expect_eq "the file past the last" \
    "tarv: 1 file(s) named as pieces past this set's $pieces, from big.bin.300 on, are left as they are and not listed" \
    "$(tr -d '\r' <err.txt)"
expect_eq "the file past the last is left" stale "$(cat set/big.bin.300)"
[ "$kept" -ge "$(printf '%s\n' "$whole" | wc -l)" ] || fail "fewer pieces kept ($kept) than the killed split listed"
printf '%s\n' "$whole" | while read -r name identity; do
    expect_eq "$name kept" "$identity" "$(stat -c '%i %Y' "set/$name")"
done
[ -e set/other.bin.001.tarv-part ] || fail "another set's marked piece was removed"

# One byte changed, one piece cut short: those two are written, the rest kept.
before=$(identities)
printf 'X' | dd of=set/big.bin.003 bs=1 seek=5000000 conv=notrunc status=none
truncate -s 10000000 set/big.bin.005
resume "a changed and a cut piece" 'src\big.bin' set 10M --resume
expect_eq "kept beside a changed and a cut piece" $((pieces - 2)) "$kept"
printf '%s\n' "$before" | grep -v '^big\.bin\.00[35] ' | while read -r name identity; do
    expect_eq "$name kept" "$identity" "$(stat -c '%i %Y' "set/$name")"
done

# A split at 7M killed over the set, then a resume at 10M: the marked
# pieces of 7M go, the pieces of 7M that took a place are written again.
rm set/big.bin.tarv.ini
kill_split 7M
cut=$(listed | wc -l)
resume "after a killed split of 7M" --resume 'src\big.bin' set 10M
[ $((pieces - kept)) -ge "$cut" ] || fail "the $cut pieces of 7M were not all written again"

# One stream too writes its piece under the marked name: a split of one
# piece killed midway leaves nothing under the piece's own name.
truncate -s 1536M src/one.bin
head -c 4096 /dev/urandom | dd of=src/one.bin bs=4096 seek=1000 conv=notrunc status=none
mkdir one
began() { [ "$(stat -c %s one/one.bin.001.tarv-part 2>/dev/null || echo 0)" -ge 1 ]; }
kill_split_when 'src\one.bin' one 2047M began
if [ "$(cat status.txt)" = 137 ]; then
    [ -e one/one.bin.001 ] && fail "a killed split of one piece left it under its own name"
fi
run_tarv split 'src\one.bin' one 2047M --resume
expect_eq "one piece resumed" 0 "$status"
cmp one/one.bin.001 src/one.bin || fail "the resumed piece differs from its source"
[ -e one/one.bin.001.tarv-part ] && fail "the resumed split left its marked piece"

echo "split_resume: ok"
