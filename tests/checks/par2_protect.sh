# tarv protect against par2 itself: par2 verify finds the set whole, and par2
# repair rebuilds a deleted piece and a damaged one from tarv's recovery
# files, byte for byte (cmp with the pieces as the split wrote them).
. "$(dirname "$0")/common.inc"

command -v par2 >/dev/null || { echo "par2_protect: par2 is not installed"; exit 77; }

# What the set holds | its bytes | the piece size | --recovery | the piece
# deleted | the piece damaged (- for none)
n=0
while IFS="|" read -r what name bytes size recovery deleted damaged <&3; do
    n=$((n + 1))
    dir=out$n
    mkdir "src$n" "$dir"
    head -c "$bytes" /dev/urandom > "src$n/$name"
    run_tarv split "src$n\\$name" "$dir" "$size"
    expect_eq "$what: split status" 0 "$status"
    mkdir "kept$n"
    cp "$dir/$name".[0-9]* "kept$n/"

    run_tarv protect "$dir\\$name.tarv.ini" --recovery "$recovery"
    expect_eq "$what: protect status ($(cat err.txt))" 0 "$status"
    expect_eq "$what: the index named first" "$dir\\$name.par2" "$(head -n 1 out.txt | tr -d '\r')"
    expect_eq "$what: no marked file left" "" "$(ls "$dir" | grep 'tarv-part' || true)"
    (cd "$dir" && par2 verify -q -q "$name.par2" >/dev/null 2>&1) || fail "$what: par2 verify rejects the set"

    [ "$deleted" = - ] || rm "$dir/$name.$deleted"
    if [ "$damaged" != - ]; then
        head -c 100 /dev/urandom | dd of="$dir/$name.$damaged" bs=1 seek=7 conv=notrunc 2>/dev/null
    fi
    (cd "$dir" && par2 repair -q -q "$name.par2" >/dev/null 2>&1) || fail "$what: par2 repair failed"
    for piece in "kept$n"/*; do
        cmp -s "$piece" "$dir/$(basename "$piece")" || fail "$what: $(basename "$piece") not rebuilt"
    done
done 3<<TABLE
one piece, damaged|one.bin|5000|1M|10%|-|001
one piece, deleted|gone.bin|5000|1M|1pieces|001|-
the last piece short|short.bin|300000|100K|2pieces|003|001
a Unicode name|データ😀.bin|50000|20K|2pieces|001|003
many small pieces|many.bin|150000|1000|5%|077|140
TABLE
expect_eq "cases run" 5 "$n"

# A set protected already, an amount that is none, a set not whole.
run_tarv protect 'out1\one.bin.001' --recovery 10%
expect_eq "protected again: status" 2 "$status"
grep -q 'one.bin.par2 is there already' err.txt || fail "protected again: $(cat err.txt)"
for amount in 0% 101% 10 3blocks; do
    run_tarv protect 'out1\one.bin.001' --recovery "$amount"
    expect_eq "--recovery $amount: status" 2 "$status"
    grep -q '^usage: ' err.txt || fail "--recovery $amount: no usage text"
done
rm out3/short.bin.par2 out3/short.bin.vol*.par2 out3/short.bin.002
run_tarv protect 'out3\short.bin.001' --recovery 10%
expect_eq "a missing piece: status" 2 "$status"
grep -q 'only a whole set can be protected' err.txt || fail "a missing piece: $(cat err.txt)"
expect_eq "a missing piece: nothing written" "" "$(ls out3 | grep par2 || true)"

echo "par2_protect: ok"
