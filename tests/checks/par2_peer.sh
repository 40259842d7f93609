# PAR2 files against par2 itself: the index and volumes that the recovery
# library writes are par2's byte for byte but for the creator packet (the
# recovery data taken from par2's own volumes), and what the reader finds in
# par2's files, whole or damaged, is what GNU md5sum, gzip's CRC-32 and od
# read in the files.
. "$(dirname "$0")/common.inc"

command -v par2 >/dev/null || { echo "par2_peer: par2 is not installed"; exit 77; }
tool="$build/tests/tarvell_par2_tool.exe"
run_tool() {
    set +e
    "$here/../../scripts/wine-run" "$tool" "$@" >tool.txt 2>tool-err.txt
    status=$?
    set -e
}
# The offset of a file's last packet, which must be a creator packet.
creator_at() {
    at=$(LC_ALL=C grep -obUaP 'PAR2\x00PKT' "$1" | tail -n 1 | cut -d: -f1)
    expect_eq "$1: its last packet" "PAR 2.0 Creator" \
        "$(tail -c +$((at + 49)) "$1" | head -c 15 | tr '\000' ' ')"
    printf '%s' "$at"
}

# One file a whole number of slices long, one with a short last slice, one
# under 16 KiB, a Unicode name over 16 KiB, and an empty one (left out).
mkdir src
head -c 12288 /dev/urandom > src/exact.bin
head -c 10000 /dev/urandom > src/short.bin
head -c 3000 /dev/urandom > src/small.bin
head -c 20000 /dev/urandom > "src/データ😀.bin"
: > src/empty.bin
set -- exact.bin short.bin small.bin "データ😀.bin" empty.bin

# par2's options | the same as the tool's COUNT FILECOUNT UNIFORM
n=0
while IFS="|" read -r opts count files uniform <&3; do
    n=$((n + 1))
    name=p$n
    mkdir "out$n"
    (cd src && par2 create -q -q -s4096 $opts -- "$name" "$@" >/dev/null) || fail "par2 create $opts"
    run_tool write 4096 "$(win src)" "$(win "out$n")" "$name" "$count" "$files" "$uniform" "$@"
    expect_eq "$opts: write status ($(cat tool.txt))" 0 "$status"
    expect_eq "$opts: the files written" "$(cd src && ls "$name".*)" "$(ls "out$n")"
    for f in $(cd src && ls "$name".*); do
        theirs=$(creator_at "src/$f")
        ours=$(creator_at "out$n/$f")
        expect_eq "$opts: $f up to its creator packet" "$theirs" "$ours"
        cmp -s "src/$f" "out$n/$f" -n "$theirs" || fail "$opts: $f differs from par2's before its creator packet"
        expect_eq "$opts: $f's creator" "Created by Tarvell version 1.00" \
            "$(tail -c +$((ours + 65)) "out$n/$f" | tr -d '\000')"
    done
done 3<<TABLE
-c0|0|0|0
-c5|5|0|0
-c12 -n3|12|3|0
-c10 -u|10|0|1
-c40|40|0|0
TABLE
expect_eq "cases run" 5 "$n"

# What the reader finds, against the files themselves: per file its length,
# MD5, MD5 of the first 16 KiB, and per slice (padded with zeros) its MD5 and
# CRC-32, one line a file; the files in the order of par2's main packet.
file_line() {
    size=$(stat -c %s "src/$1")
    line="file $1 $size $(md5sum < "src/$1" | cut -c1-32) $(head -c 16384 "src/$1" | md5sum | cut -c1-32)"
    k=0
    while [ $((k * 4096)) -lt "$size" ]; do
        pad=$(((k + 1) * 4096 > size ? (k + 1) * 4096 - size : 0))
        piece() { tail -c +$((k * 4096 + 1)) "src/$1" | head -c 4096; head -c "$pad" /dev/zero; }
        crc=$(piece "$1" | gzip -c | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ')
        line="$line $(piece "$1" | md5sum | cut -c1-32):$crc"
        k=$((k + 1))
    done
    printf '%s\n' "$line"
}
expected_files=$(for f in exact.bin short.bin small.bin "データ😀.bin"; do file_line "$f"; done | LC_ALL=C sort)
main_ids=$(od -An -tx1 -v -j 76 -N 64 src/p2.par2 | tr -d ' \n' | sed 's/.\{32\}/id &\n/g')
set_line="set $(od -An -tx1 -j 32 -N 16 src/p2.par2 | tr -d ' ') 4096"

run_tool read "$(win src)" p2
expect_eq "read status" 0 "$status"
out=$(tr -d '\r' < tool.txt)
expect_eq "the set" "$set_line" "$(printf '%s\n' "$out" | grep '^set ')"
expect_eq "the main packet's order" "$main_ids" "$(printf '%s\n' "$out" | grep '^id ')"
expect_eq "the files" "$expected_files" "$(printf '%s\n' "$out" | grep '^file ' | LC_ALL=C sort)"
expect_eq "the recovery slices" "$(printf 'recovery %s\n' '0 p2.vol0+1.par2' '1 p2.vol1+2.par2' \
    '2 p2.vol1+2.par2' '3 p2.vol3+2.par2' '4 p2.vol3+2.par2')" "$(printf '%s\n' "$out" | grep '^recovery ')"
expect_eq "nothing missing" "" "$(printf '%s\n' "$out" | grep '^missing ' || true)"

# Damaged: no index, a volume cut off inside its second recovery slice, a
# byte of another's first recovery slice changed, and a length field made
# too large. Every whole packet is still found; the others are not trusted.
mkdir damaged
cp src/p2.vol0+1.par2 src/p2.vol1+2.par2 src/p2.vol3+2.par2 damaged/
cp src/*.bin damaged/
second=$(LC_ALL=C grep -obUaP 'PAR 2.0\x00RecvSlic' src/p2.vol1+2.par2 | sed -n 2p | cut -d: -f1)
head -c $((second + 1000)) src/p2.vol1+2.par2 > damaged/p2.vol1+2.par2
printf 'X' | dd of=damaged/p2.vol3+2.par2 bs=1 seek=2000 conv=notrunc 2>/dev/null
printf '\377' | dd of=damaged/p2.vol0+1.par2 bs=1 seek=15 conv=notrunc 2>/dev/null
run_tool read "$(win damaged)" p2
expect_eq "damaged: read status" 0 "$status"
out=$(tr -d '\r' < tool.txt)
expect_eq "damaged: the set" "$set_line" "$(printf '%s\n' "$out" | grep '^set ')"
expect_eq "damaged: the main packet's order" "$main_ids" "$(printf '%s\n' "$out" | grep '^id ')"
expect_eq "damaged: the files" "$expected_files" "$(printf '%s\n' "$out" | grep '^file ' | LC_ALL=C sort)"
expect_eq "damaged: the recovery slices" "$(printf 'recovery %s\n' '1 p2.vol1+2.par2' '4 p2.vol3+2.par2')" \
    "$(printf '%s\n' "$out" | grep '^recovery ')"
expect_eq "damaged: refused" "3" "$(printf '%s\n' "$out" | sed -n 's/^packets [0-9]* refused //p')"

echo "par2_peer: ok"
