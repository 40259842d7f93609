# tarv verify and tarv merge on descriptors that are damaged, hand-written or
# odd: one table of descriptor texts, each with the exit statuses it must
# give. A refused descriptor creates nothing and never reads as a success.
. "$(dirname "$0")/common.inc"

mkdir src set
head -c 2500 /dev/urandom > src/data.bin
run_tarv split 'src\data.bin' set 1000
expect_eq "split" 0 "$status"
good='set/data.bin.tarv.ini'
digests=$(tail -n +4 "$good")
d1=$(sed -n 4p "$good" | tr -d '\r')
d2=$(sed -n 5p "$good" | tr -d '\r')
d3=$(sed -n 6p "$good" | tr -d '\r')

# name | descriptor text (printf format) | verify status | merge status
# Status 2 is a refusal; 1 a failed check; 0 a whole, checked job.
cases=$(cat <<TABLE
empty file||2|2
only a first line|data.bin.001\r\n|2|2
a count that is no number|data.bin.001\r\nabc\r\n\r\n|2|2
a count of 0|data.bin.001\r\n0 2500 1000 500\r\n\r\n|2|2
a count of -1|data.bin.001\r\n-1\r\n\r\n|2|2
a count that wraps to 3|data.bin.001\r\n4294967299\r\n\r\n$d1\r\n$d2\r\n$d3\r\n|2|2
a count at odds with line 2|data.bin.001\r\n5 2500 1000 500\r\n\r\n$d1\r\n$d2\r\n$d3\r\n|2|2
a first line longer than a path|$(printf '%0300d' 0)\r\n3\r\n\r\n|2|2
the writer's own text|=|0|0
a count alone, by hand|data.bin.001\r\n3\r\n\r\n$d1\r\n$d2\r\n$d3\r\n|0|0
a negative length from a 32-bit writer|data.bin.001\r\n3 -1294967296 1000 500\r\n\r\n$d1\r\n$d2\r\n$d3\r\n|0|0
no digest lines (a split that did not finish)|data.bin.001\r\n3 2500 1000 500\r\n\r\n|2|2
a digest line cut short|data.bin.001\r\n3 2500 1000 500\r\n\r\n$d1\r\n0123456789abcdef\r\n$d3\r\n|1|1
a blank among the digest lines|data.bin.001\r\n3 2500 1000 500\r\n\r\n$d1\r\n\r\n$d3\r\n|1|1
a length that is no number|data.bin.001\r\n3 2500000x 1000 500\r\n\r\n$d1\r\n$d2\r\n$d3\r\n|2|2
a piece size of 0|data.bin.001\r\n3 2500 0 0\r\n\r\n$d1\r\n$d2\r\n$d3\r\n|2|2
a length the pieces do not make|data.bin.001\r\n3 2600 1000 600\r\n\r\n$d1\r\n$d2\r\n$d3\r\n|1|1
TABLE
)

n=0
printf "%s\n" "$cases" | while IFS='|' read -r name text verify merge; do
    n=$((n + 1))
    if [ "$text" = "=" ]; then cp "$good" "set/case$n.tarv.ini"; else printf "$text" > "set/case$n.tarv.ini"; fi
    run_tarv verify "set\\case$n.tarv.ini"
    expect_eq "$name: verify status" "$verify" "$status"
    if [ "$verify" != 0 ] && grep -q 'Success. All Checked OK.' out.txt; then
        fail "$name: verify claims success"
    fi
    if [ "$verify" = 2 ]; then
        utf8 err.txt | grep -q "case$n.tarv.ini" || fail "$name: verify does not name the descriptor: $(utf8 err.txt)"
    fi
    run_tarv merge "set\\case$n.tarv.ini" "out$n"
    expect_eq "$name: merge status" "$merge" "$status"
    if [ "$merge" = 2 ]; then
        grep -q 'Saved\.' out.txt && fail "$name: a refused merge says Saved"
        [ -e "out$n/data.bin" ] && fail "$name: a refused merge left an output"
        utf8 err.txt | grep -q "case$n.tarv.ini" || fail "$name: merge does not name the descriptor: $(utf8 err.txt)"
    else
        cmp "out$n/data.bin" src/data.bin || fail "$name: the merged file differs"
    fi
    if [ "$merge" != 0 ] && grep -q 'Success. All Checked OK.' out.txt; then
        fail "$name: merge claims success"
    fi
done

# A descriptor without digest lines is a split that was killed before its
# first piece was whole: never a set without digests. Nothing is joined from
# it, whatever pieces lie beside it, and both commands say why.
printf 'data.bin.001\r\n3 2500 1000 500\r\n\r\n' > set/nodigest.tarv.ini
run_tarv merge 'set\nodigest.tarv.ini' outnd
expect_eq "merge of an unfinished split" 2 "$status"
[ -e outnd ] && fail "a merge of an unfinished split made its destination"
grep -q 'did not finish: it lists 0 of 3 pieces' err.txt || fail "the merge does not say the split did not finish: $(cat err.txt)"
run_tarv verify 'set\nodigest.tarv.ini'
expect_eq "verify of an unfinished split" 2 "$status"
grep -q 'did not finish: it lists 0 of 3 pieces' err.txt || fail "verify does not say the split did not finish: $(cat err.txt)"

# A count far beyond the digest lines is a split that did not finish: the
# pieces it lists are checked, at once, and the ending says they are part.
printf "data.bin.001\r\n2147483647\r\n\r\n$d1\r\n$d2\r\n$d3\r\n" > set/huge.tarv.ini
start=$(date +%s)
run_tarv verify 'set\huge.tarv.ini'
expect_eq "verify of a huge count" 1 "$status"
[ $(( $(date +%s) - start )) -lt 20 ] || fail "verify of a huge count took too long"
expect_eq "huge count: lines" 4 "$(wc -l < out.txt)"
expect_eq "huge count: summary" \
    "Pieces data.bin.001 to data.bin.003 checked, 3 of the set's 2147483647, all checked OK: not the whole file." \
    "$(tail -n 1 out.txt | tr -d '\r')"
grep -q 'did not finish: it lists 3 of 2147483647 pieces; only those are checked' err.txt ||
    fail "verify of a huge count does not say the split did not finish: $(cat err.txt)"

# Endless lines and devices are refused at once.
head -c 50000000 /dev/zero | tr '\0' a > set/endless.tarv.ini
run_tarv verify 'set\endless.tarv.ini'
expect_eq "an endless line" 2 "$status"
run_tarv verify 'Z:\dev\zero'
expect_eq "a device of NUL bytes" 2 "$status"

# A piece given in the descriptor's place stands for the descriptor beside
# it; a directory is refused.
run_tarv verify 'set\data.bin.001'
expect_eq "a piece beside its descriptor" 0 "$status"
run_tarv merge set out-dir
expect_eq "a directory as descriptor" 2 "$status"
utf8 err.txt | grep -q '是一個目錄' || fail "a directory as descriptor is not called one: $(utf8 err.txt)"

# Slashes are separators: the pieces lie beside the descriptor so named.
run_tarv verify "Z:$PWD/set/data.bin.tarv.ini"
expect_eq "verify through a path with slashes" 0 "$status"
echo "descriptor_console: ok"
