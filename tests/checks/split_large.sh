# A source above 4 GiB (sparse, with real data around the 2 GiB and 4 GiB
# marks) split into 1000 MiB pieces and merged again: lengths beyond 32 bits
# in the descriptor and the log, every digest confirmed by md5sum, and the
# merged file equal to the source.
. "$(dirname "$0")/common.inc"

need=$((15 * 1024 * 1024))   # KiB: 4.5 GiB of pieces and 4.5 GiB merged
free=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "$free" -lt "$need" ]; then
    echo "split_large: skipped, needs 15 GiB free here" >&2
    exit 77
fi

size=4833935360   # 4 GiB + 514 MiB
truncate -s $size big.bin
for offset_mib in 0 2047 4095 4608; do
    head -c 2097152 /dev/urandom | dd of=big.bin bs=1M seek=$offset_mib conv=notrunc status=none
done
expect_eq "source size" $size "$(stat -c %s big.bin)"

mkdir out
run_tarv split big.bin out 1000M
expect_eq "split status" 0 "$status"
expect_eq "line 2" "5 4833935360 1048576000 639631360" "$(sed -n 2p out/big.bin.tarv.ini | tr -d '\r')"
(cd out && tail -n +4 big.bin.tarv.ini | md5sum -c --strict --quiet -) || fail "md5sum -c rejected a digest line"
cat out/big.bin.00[1-5] | cmp - big.bin || fail "the pieces do not join to the source"
expect_eq "last piece" 639631360 "$(stat -c %s out/big.bin.005)"

run_tarv merge 'out\big.bin.tarv.ini' merged
expect_eq "merge status" 0 "$status"
grep -q "^Success. All Checked OK." out.txt || fail "merge did not check every digest: $(cat out.txt)"
expect_eq "merged size" $size "$(stat -c %s merged/big.bin)"
cmp merged/big.bin big.bin || fail "the merged file differs from the source"
run_tarv merge 'out\big.bin.tarv.ini' merged
utf8 err.txt | tr -d '\r' | grep -q "^大小為 $size 位元組\$" || fail "the existing output's size is not shown in full: $(utf8 err.txt)"
echo "split_large: ok"
