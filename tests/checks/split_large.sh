# A source above 4 GiB (sparse, with real data around the 2 GiB and 4 GiB
# marks) split into 1000 MiB pieces: lengths beyond 32 bits in the
# descriptor, and every digest confirmed by md5sum.
. "$(dirname "$0")/common.inc"

need=$((10 * 1024 * 1024))   # KiB: the pieces take 4.5 GiB, md5sum and cmp need no more
free=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "$free" -lt "$need" ]; then
    echo "split_large: skipped, needs 10 GiB free here" >&2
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
echo "split_large: ok"
