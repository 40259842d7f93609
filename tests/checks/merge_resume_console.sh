# tarv merge --resume (and --append, which resumes a merge of the set) onto
# outputs as a kill, a stop or a damaged disk leave them: each piece the
# output holds whole is kept, each it holds wrong is written again and
# logged as such, and the output ends as the source; a piece whose file is
# gone is not needed while the output holds it whole.
. "$(dirname "$0")/common.inc"

mkdir src set
head -c 7864320 /dev/urandom > src/data.bin   # seven pieces of 1 MiB and one of 512 KiB
run_tarv split 'src\data.bin' set 1M
expect_eq "split" 0 "$status"
mib=1048576
marked=out/data.bin.tarv-part

# The source's first $1 bytes, as the output $2 (default: the marked one).
output_of() {
    rm -rf out; mkdir out
    head -c "$1" src/data.bin > "${2:-$marked}"
}
# One byte of file $1 at offset $2 changed.
flip() {
    byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    printf "\\$(printf %03o $((byte ^ 255)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
# $3 bytes of file $1 from offset $2 zeros, as a hole that a kill leaves reads.
zeros() {
    head -c "$3" /dev/zero | dd of="$1" bs=65536 seek="$2" oflag=seek_bytes conv=notrunc status=none
}
# The numbers of the pieces that the log of the resume kept and wrote again.
kept_in() {
    sed -n 's/^MD5 OK : set\\data\.bin\.00\([1-8]\) , .*, kept as the output held it$/\1/p' log.txt | tr '\n' ' '
}
rewritten_in() {
    sed -n "s/^The output's copy of set\\\\data\\.bin\\.00\\([1-8]\\) did not match its digests: written again from the piece\\.\$/\\1/p" \
        log.txt | tr '\n' ' '
}
# Resumes with option $2 and checks: the output is the source, the pieces
# kept ($3) and written again ($4) are the ones logged, the Resumed line
# counts them.
resumes() {
    run_tarv merge 'set\data.bin.tarv.ini' out "$2"
    tr -d '\r' < out.txt > log.txt
    expect_eq "$1: status" 0 "$status"
    cmp out/data.bin src/data.bin || fail "$1: the output is not the source"
    [ -e $marked ] && fail "$1: the marked output stays"
    expect_eq "$1: pieces kept" "$3" "$(kept_in)"
    expect_eq "$1: pieces written again" "$4" "$(rewritten_in)"
    kept=$(echo $3 | wc -w)
    expect_eq "$1: the Resumed line" \
        "Resumed: $kept piece(s) kept as the output held them, $((8 - kept)) written." \
        "$(grep '^Resumed: ' log.txt)"
    expect_eq "$1: the closing line" "Success. All Checked OK." "$(tail -n 3 log.txt | head -n 1)"
}

# A whole output, damaged: one byte changed inside piece 3; a range of
# piece 6 zeroed; both, under --append.
output_of 7864320; flip $marked $((2 * mib + 12345))
resumes "a byte changed in piece 3" --resume "1 2 4 5 6 7 8 " "3 "
output_of 7864320; zeros $marked $((5 * mib + 4096)) 65536
resumes "a range of piece 6 zeroed" --resume "1 2 3 4 5 7 8 " "6 "
output_of 7864320; flip $marked $((2 * mib)); flip $marked $((6 * mib - 1))
resumes "pieces 3 and 6 damaged, appended to" --append "1 2 4 5 7 8 " "3 6 "
# As a kill while lanes write leaves it: pieces 1, 2 and 4 whole, piece 3
# with a hole, cut short inside piece 5 (written, not proved: no line).
output_of $((4 * mib + 1000)); zeros $marked $((2 * mib + 102400)) 512000
resumes "a killed merge's output" --resume "1 2 4 " "3 "
# A stop's output, cut back to whole pieces under its own name.
output_of $((3 * mib)) out/data.bin
resumes "a stopped merge's output" --resume "1 2 3 " ""
output_of $((3 * mib)) out/data.bin
resumes "a stopped merge's output, appended to" --append "1 2 3 " ""

# A piece that is gone while the output holds it whole is kept: the merge
# needs its file no more.
mv set/data.bin.002 data.bin.002
output_of $((4 * mib))
resumes "piece 2's file is gone" --resume "1 2 3 4 " ""
output_of $((4 * mib))
resumes "piece 2's file is gone, appended to" --append "1 2 3 4 " ""
# Gone while the output holds it wrong, it is asked for: the merge ends,
# the output keeps its mark and every byte it held.
output_of $((4 * mib)); flip $marked $((mib + 5))
cp $marked before.bin
run_tarv merge 'set\data.bin.tarv.ini' out --resume
expect_eq "piece 2 gone and wrong: status" 2 "$status"
grep -q '^tarv: missing piece: set\\data\.bin\.002' err.txt || fail "the missing piece is not named: $(cat err.txt)"
grep -q "^The output stays as out\\\\data\\.bin\\.tarv-part: it holds bytes that no digest has proved yet\\." out.txt ||
    fail "the log does not say that the output stays marked: $(cat out.txt)"
cmp $marked before.bin || fail "the output that stays marked was changed"
[ -e out/data.bin ] && fail "bytes no digest proved lie under the output's name"
mv data.bin.002 set/data.bin.002

# A marked output that a kill left before its first write holds nothing:
# a merge that joins nothing removes it, as it removes an output it made.
rm -rf out; mkdir out; : > $marked
mv set/data.bin.001 data.bin.001
run_tarv merge 'set\data.bin.tarv.ini' out --resume
expect_eq "an empty marked output, piece 1 gone: status" 2 "$status"
expect_eq "an empty marked output, piece 1 gone: what is left" "" "$(ls out)"
mv data.bin.001 set/data.bin.001

# Without the pieces' digests nothing could prove what the output holds.
mkdir bare
cp set/data.bin.00? bare/
output_of $((2 * mib))
run_tarv merge 'bare\data.bin.001' out --resume
expect_eq "resume without digests: status" 2 "$status"
grep -q '^tarv: --resume needs the digests of the pieces' err.txt || fail "no reason given: $(cat err.txt)"
cmp -n $((2 * mib)) $marked src/data.bin || fail "a refused resume changed the output"
expect_eq "a refused resume's output" $((2 * mib)) "$(stat -c %s $marked)"
[ -e out/data.bin ] && fail "a refused resume named the output"
echo "merge_resume_console: ok"
