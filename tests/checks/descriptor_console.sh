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
no digest lines|data.bin.001\r\n3 2500 1000 500\r\n\r\n|2|0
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

# A merge without digests says that it checked nothing.
printf 'data.bin.001\r\n3 2500 1000 500\r\n\r\n' > set/nodigest.tarv.ini
run_tarv merge 'set\nodigest.tarv.ini' outnd
expect_eq "merge without digests" 0 "$status"
utf8 out.txt | grep -q '^沒有 MD5 資料: 未做任何檢查.' || fail "no line says nothing was checked: $(utf8 out.txt)"
run_tarv verify 'set\nodigest.tarv.ini'
grep -q 'nothing to check' err.txt || fail "verify without digests gives no reason: $(cat err.txt)"

# A count far beyond the set ends at once.
printf "data.bin.001\r\n2147483647\r\n\r\n$d1\r\n$d2\r\n$d3\r\n" > set/huge.tarv.ini
start=$(date +%s)
run_tarv verify 'set\huge.tarv.ini'
expect_eq "verify of a huge count" 1 "$status"
[ $(( $(date +%s) - start )) -lt 20 ] || fail "verify of a huge count took too long"
expect_eq "huge count: lines" 5 "$(wc -l < out.txt)"
expect_eq "huge count: summary" "2147483644 of 2147483647 file(s) MD5 Check failed." "$(tail -n 1 out.txt | tr -d '\r')"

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
