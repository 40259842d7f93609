# A source of 4.5 GiB cut for FAT32 sticks (SIZE fat32: pieces of 4 GiB - 1,
# the largest file FAT32 holds, twice the window's largest) and merged
# again: the sizes on the descriptor's line 2, each digest confirmed by
# md5sum and by tarv verify, the bytes on both sides of the cut where they
# belong, and the merged file equal to the source; then the source in one
# piece of 4.5 GiB, by --parts 1. The source is sparse, with data at 0,
# 4 GiB - 1, 4 GiB and its end; the pieces and the merged file are written
# whole.
. "$(dirname "$0")/common.inc"

need=$((10 * 1024 * 1024))   # KiB: 4.5 GiB of pieces and 4.5 GiB merged
free=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "$free" -lt "$need" ]; then
    echo "split_fat32: skipped, needs 10 GiB free here" >&2
    exit 77
fi

size=4831838208   # 4.5 GiB
fat32=4294967295  # 4 GiB - 1
truncate -s $size big.bin
put() {  # OFFSET BYTES: random bytes into the source at OFFSET
    head -c "$2" /dev/urandom | dd of=big.bin bs=64K seek="$1" oflag=seek_bytes conv=notrunc status=none
}
put 0 4096
put $((fat32 - 4096)) 4096          # up to the last byte of piece 1
put $fat32 4097                     # the first byte of piece 2 and on
put $((size - 4096)) 4096
expect_eq "source size" $size "$(stat -c %s big.bin)"
# BYTES of FILE from OFFSET, as hex.
bytes_at() { dd if="$1" bs=64K skip="$2" count="$3" iflag=skip_bytes,count_bytes status=none | od -An -tx1 | tr -d ' \n'; }

mkdir out
run_tarv split big.bin out fat32
expect_eq "split status" 0 "$status"
expect_eq "line 2" "2 $size $fat32 $((size - fat32))" "$(sed -n 2p out/big.bin.tarv.ini | tr -d '\r')"
expect_eq "piece 1" $fat32 "$(stat -c %s out/big.bin.001)"
expect_eq "piece 2" $((size - fat32)) "$(stat -c %s out/big.bin.002)"
(cd out && tail -n +4 big.bin.tarv.ini | md5sum -c --strict --quiet -) || fail "md5sum -c rejected a digest line"
expect_eq "the end of piece 1" "$(bytes_at big.bin $((fat32 - 4096)) 4096)" "$(bytes_at out/big.bin.001 $((fat32 - 4096)) 4096)"
expect_eq "the start of piece 2" "$(bytes_at big.bin $fat32 4097)" "$(bytes_at out/big.bin.002 0 4097)"

run_tarv verify 'out\big.bin.tarv.ini'
expect_eq "verify status" 0 "$status"
tr -d '\r' < out.txt | grep -q "^MD5 OK : .*big.bin.001 , $fat32 bytes " || fail "verify does not prove piece 1: $(cat out.txt)"

run_tarv merge 'out\big.bin.tarv.ini' merged
expect_eq "merge status" 0 "$status"
grep -q "^Success. All Checked OK." out.txt || fail "merge did not check every digest: $(cat out.txt)"
tr -d '\r' < out.txt | grep -q "big.bin.001 , $fat32 bytes " || fail "the log does not give piece 1's length: $(cat out.txt)"
cmp merged/big.bin big.bin || fail "the merged file differs from the source"

# The whole source in one piece, beyond 32 bits: listed and proved as any piece.
rm -rf out merged
run_tarv split big.bin whole --parts 1
expect_eq "split --parts 1 status" 0 "$status"
expect_eq "line 2 of one piece" "1 $size $size 0" "$(sed -n 2p whole/big.bin.tarv.ini | tr -d '\r')"
(cd whole && tail -n +4 big.bin.tarv.ini | md5sum -c --strict --quiet -) || fail "md5sum -c rejected the one piece's digest"
cmp whole/big.bin.001 big.bin || fail "the one piece differs from the source"
echo "split_fat32: ok"
