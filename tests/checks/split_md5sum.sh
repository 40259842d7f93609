# tarv split and tarv md5 against GNU md5sum, split and cmp: the pieces hold
# the source's bytes, and every digest line is one that md5sum -c accepts.
. "$(dirname "$0")/common.inc"

mkdir src out
head -c 26214400 /dev/urandom > src/data.bin   # 25 MiB: pieces of 7 + 7 + 7 + 4 MiB
run_tarv split 'src\data.bin' out 7M
expect_eq "split status" 0 "$status"
expect_eq "split output" "$(printf '分割檔案 1\n分割檔案 2\n分割檔案 3\n分割檔案 4\n分割完成')" \
    "$(utf8 out.txt | tr -d '\r')"

desc=out/data.bin.tarv.ini
expect_eq "line 1" "data.bin.001" "$(sed -n 1p $desc | tr -d '\r')"
expect_eq "line 2" "4 26214400 7340032 4194304" "$(sed -n 2p $desc | tr -d '\r')"
expect_eq "line 3" "src" "$(sed -n 3p $desc | tr -d '\r')"
expect_eq "CR LF line ends" "$(wc -l < $desc)" "$(grep -c "$(printf '\r')\$" $desc)"
expect_eq "line count" 7 "$(wc -l < $desc)"

# md5sum reads the descriptor's digest lines as they stand, CR LF and all.
(cd out && tail -n +4 data.bin.tarv.ini | md5sum -c --strict --quiet -) || fail "md5sum -c rejected a digest line"
cat out/data.bin.001 out/data.bin.002 out/data.bin.003 out/data.bin.004 | cmp - src/data.bin ||
    fail "the pieces do not join to the source"

# The same digests as GNU split's pieces give.
(cd out && split -b 7M -d -a 3 --numeric-suffixes=1 ../src/data.bin gnu. &&
    for n in 001 002 003 004; do cmp gnu.$n data.bin.$n || exit 1; done) || fail "pieces differ from split -b 7M"

# tarv md5 prints what md5sum -b prints.
run_tarv md5 'src\data.bin' 'out\data.bin.004'
expect_eq "md5 status" 0 "$status"
expect_eq "md5 lines" "$(md5sum -b src/data.bin out/data.bin.004 | tr / '\\')" "$(tr -d '\r' < out.txt)"
: > empty.bin
run_tarv md5 empty.bin
expect_eq "md5 of nothing" "d41d8cd98f00b204e9800998ecf8427e *empty.bin" "$(tr -d '\r' < out.txt)"

echo "split_md5sum: ok"
