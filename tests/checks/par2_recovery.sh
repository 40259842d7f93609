# The recovery files of tarv protect and of tarv split --recovery against
# par2 itself: par2 verify finds the set whole, and par2 repair rebuilds
# deleted and damaged pieces from them, byte for byte (cmp with the pieces
# as the split wrote them), also a piece found under another name and a set
# whose index is gone; with more damage than the files cover, par2 repair
# fails and changes no piece.
. "$(dirname "$0")/common.inc"

command -v par2 >/dev/null || { echo "par2_recovery: par2 is not installed"; exit 77; }

# How the files are made | what the set holds | its bytes | the piece size |
# --recovery | the pieces deleted | the pieces damaged (- for none) | then:
# "repaired", "fails" (more damage than recovery), "renamed NNN" (piece NNN
# lies under another name, given to par2), "no index" (repaired from a volume)
n=0
while IFS="|" read -r how what name bytes size recovery deleted damaged then <&3; do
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

    for piece in $(echo "$deleted" | tr , " "); do
        [ "$piece" = - ] || rm "$dir/$name.$piece"
    done
    for piece in $(echo "$damaged" | tr , " "); do
        [ "$piece" = - ] || head -c 100 /dev/urandom | dd of="$dir/$name.$piece" bs=1 seek=7 conv=notrunc 2>/dev/null
    done
    index="$name.par2"
    extra=
    case $then in
    "renamed "*)
        extra=elsewhere.bin
        mv "$dir/$name.${then#renamed }" "$dir/$extra"
        ;;
    "no index")
        rm "$dir/$index"
        index=$(cd "$dir" && ls "$name".vol*.par2 | head -n 1)
        ;;
    esac
    before=$(sums "$dir")
    if (cd "$dir" && par2 repair -q -q "$index" $extra >/dev/null 2>&1); then
        [ "$then" != fails ] || fail "$what: par2 repair passed with more damage than recovery"
        for piece in "kept$n"/*; do
            cmp -s "$piece" "$dir/$(basename "$piece")" || fail "$what: $(basename "$piece") not rebuilt"
        done
    else
        [ "$then" = fails ] || fail "$what: par2 repair failed"
        expect_eq "$what: no piece changed by the failed repair" "$before" "$(sums "$dir")"
    fi
done 3<<TABLE
protect|one piece, damaged|one.bin|5000|1M|10%|-|001|repaired
protect|one piece, deleted|gone.bin|5000|1M|1pieces|001|-|repaired
protect|the last piece short|short.bin|300000|100K|2pieces|003|001|repaired
protect|a Unicode name|データ😀.bin|50000|20K|2pieces|001|003|repaired
protect|many small pieces|many.bin|150000|1000|5%|077|140|repaired
protect|two pieces damaged|two.bin|300000|50K|2pieces|-|002,005|repaired
protect|a piece renamed|ren.bin|300000|50K|1pieces|-|-|renamed 004
protect|more damage than recovery|much.bin|300000|50K|1pieces|003|001|fails
split|one piece, damaged|one.bin|5000|1M|10%|-|001|repaired
split|one piece, deleted|gone.bin|5000|1M|1pieces|001|-|repaired
split|the last piece short|short.bin|3000000|700K|2pieces|005|001|repaired
split|a Unicode name|データ😀.bin|50000|20K|2pieces|001|003|repaired
split|many small pieces|many.bin|150000|1000|5%|077|140|repaired
split|two pieces damaged, one lost|two.bin|300000|50K|3pieces|006|002,005|repaired
split|the index lost|noidx.bin|300000|50K|1pieces|002|-|no index
split|more damage than recovery|much.bin|300000|50K|2pieces|002,003|001|fails
TABLE
expect_eq "cases run" 16 "$n"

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

# An empty source has nothing to protect: the split is refused before it
# writes anything, and the folders it made for the set go again.
: > empty.bin
run_tarv split empty.bin 'made\for\none' 1M --recovery 10%
expect_eq "an empty source: status" 1 "$status"
grep -q 'the files hold no byte to protect' err.txt || fail "an empty source: $(cat err.txt)"
[ -e made ] && fail "an empty source: the refused split left the folders it made: $(find made)"

echo "par2_recovery: ok"
