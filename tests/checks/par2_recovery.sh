# The recovery files of tarv protect and of tarv split --recovery against
# par2 itself: par2 verify finds the set whole, and par2 repair rebuilds a
# deleted piece and a damaged one from them, byte for byte (cmp with the
# pieces as the split wrote them).
. "$(dirname "$0")/common.inc"

command -v par2 >/dev/null || { echo "par2_recovery: par2 is not installed"; exit 77; }

# How the files are made | what the set holds | its bytes | the piece size |
# --recovery | the piece deleted | the piece damaged (- for none)
n=0
while IFS="|" read -r how what name bytes size recovery deleted damaged <&3; do
    n=$((n + 1))
    dir=out$n
    mkdir "src$n" "$dir"
    head -c "$bytes" /dev/urandom > "src$n/$name"
    what="$how, $what"
    if [ "$how" = split ]; then
        run_tarv split "src$n\\$name" "$dir" "$size" --recovery "$recovery"
        expect_eq "$what: split status ($(cat err.txt))" 0 "$status"
        # The files after the split's own lines, the index first.
        listed=$(grep -v '^分割' out.txt | tr -d '\r')
    else
        run_tarv split "src$n\\$name" "$dir" "$size"
        expect_eq "$what: split status" 0 "$status"
        run_tarv protect "$dir\\$name.tarv.ini" --recovery "$recovery"
        expect_eq "$what: protect status ($(cat err.txt))" 0 "$status"
        listed=$(sed '$d' out.txt | tr -d '\r')
    fi
    expect_eq "$what: the index named first" "$dir\\$name.par2" "$(printf '%s\n' "$listed" | head -n 1)"
    expect_eq "$what: every PAR2 file listed" "$(cd "$dir" && ls "$name".*par2 | LC_ALL=C sort)" \
        "$(printf '%s\n' "$listed" | sed 's/.*\\//' | LC_ALL=C sort)"
    mkdir "kept$n"
    cp "$dir/$name".[0-9]* "kept$n/"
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
protect|one piece, damaged|one.bin|5000|1M|10%|-|001
protect|one piece, deleted|gone.bin|5000|1M|1pieces|001|-
protect|the last piece short|short.bin|300000|100K|2pieces|003|001
protect|a Unicode name|データ😀.bin|50000|20K|2pieces|001|003
protect|many small pieces|many.bin|150000|1000|5%|077|140
split|one piece, damaged|one.bin|5000|1M|10%|-|001
split|one piece, deleted|gone.bin|5000|1M|1pieces|001|-
split|the last piece short|short.bin|3000000|700K|2pieces|005|001
split|a Unicode name|データ😀.bin|50000|20K|2pieces|001|003
split|many small pieces|many.bin|150000|1000|5%|077|140
TABLE
expect_eq "cases run" 10 "$n"

# A set protected already, an amount that is none, a set not whole.
run_tarv protect 'out1\one.bin.001' --recovery 10%
expect_eq "protected again: status" 2 "$status"
grep -q 'one.bin.par2 is there already' err.txt || fail "protected again: $(cat err.txt)"
for amount in 0% 101% 10 3blocks; do
    run_tarv protect 'out1\one.bin.001' --recovery "$amount"
    expect_eq "--recovery $amount: status" 2 "$status"
    grep -q '^usage: ' err.txt || fail "--recovery $amount: no usage text"
done
run_tarv split 'src1\one.bin' out1 1M --recovery 10% --resume
expect_eq "split --recovery --resume: status" 2 "$status"
grep -q 'cannot go with --resume' err.txt || fail "split --recovery --resume: $(cat err.txt)"
run_tarv split 'src1\one.bin' out1 1M --recovery 10
expect_eq "split --recovery 10: status" 2 "$status"
grep -q '^usage: ' err.txt || fail "split --recovery 10: no usage text"
rm out3/short.bin.par2 out3/short.bin.vol*.par2 out3/short.bin.002
run_tarv protect 'out3\short.bin.001' --recovery 10%
expect_eq "a missing piece: status" 2 "$status"
grep -q 'only a whole set can be protected' err.txt || fail "a missing piece: $(cat err.txt)"
expect_eq "a missing piece: nothing written" "" "$(ls out3 | grep par2 || true)"

echo "par2_recovery: ok"
