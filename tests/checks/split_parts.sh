# tarv split --parts N: exactly N pieces, none empty, all but the last of
# one size (the smallest size that gives N), joined by cat to the source;
# a count that no size gives is refused with the reason, writing nothing.
. "$(dirname "$0")/common.inc"

head -c 10 /dev/urandom > ten.bin
head -c 1000003 /dev/urandom > prime.bin
# SOURCE N SIZES: the pieces' lengths, in order.
for case in "ten.bin 1 10" "ten.bin 3 4 4 2" "ten.bin 4 3 3 3 1" "ten.bin 5 2 2 2 2 2" \
            "ten.bin 10 1 1 1 1 1 1 1 1 1 1" "prime.bin 2 500002 500001" \
            "prime.bin 7 142858 142858 142858 142858 142858 142858 142855"; do
    set -- $case
    source=$1 parts=$2
    shift 2
    out="out-$source-$parts"
    run_tarv split "$source" "$out" --parts "$parts"
    expect_eq "$source in $parts: status" 0 "$status"
    names=$(cd "$out" && ls "$source".[0-9]*)
    expect_eq "$source in $parts: pieces" "$parts" "$(printf '%s\n' $names | wc -l)"
    expect_eq "$source in $parts: lengths" "$*" "$(cd "$out" && stat -c %s $names | tr '\n' ' ' | sed 's/ $//')"
    (cd "$out" && cat $names) | cmp - "$source" || fail "$source in $parts: the pieces do not join to the source"
    expect_eq "$source in $parts: line 2" "$parts $(stat -c %s "$source") $1 $(($(stat -c %s "$source") % $1))" \
        "$(sed -n 2p "$out/$source.tarv.ini" | tr -d '\r')"
done

# No size gives these counts: refused before anything is made.
for case in "6 pieces of 2 bytes make 5" "9 pieces of 2 bytes make 5" "11 none of them empty"; do
    parts=${case%% *}
    reason=${case#* }
    run_tarv split ten.bin refused --parts "$parts"
    expect_eq "ten.bin in $parts: status" 2 "$status"
    tr -d '\r' < err.txt | grep -q "$reason" || fail "ten.bin in $parts: the reason is not given: $(cat err.txt)"
done
: > empty.bin
run_tarv split empty.bin refused --parts 1
expect_eq "an empty source in 1: status" 2 "$status"
for parts in 0 -1 x 2147483648 18446744073709551616; do
    run_tarv split ten.bin refused --parts "$parts"
    expect_eq "--parts $parts: status" 2 "$status"
    grep -q -- '--parts takes a count' err.txt || fail "--parts $parts: no reason given: $(cat err.txt)"
done
run_tarv split ten.bin refused 2 --parts 5
expect_eq "a SIZE beside --parts" 2 "$status"
[ -e refused ] && fail "a refused split made its destination"

# --resume with --parts keeps the pieces that are whole.
run_tarv split prime.bin out-prime.bin-7 --parts 7 --resume
expect_eq "resume status" 0 "$status"
expect_eq "resume" "7 piece(s) kept, 0 written" "$(tr -d '\r' < out.txt | tail -n 1)"

echo "split_parts: ok"
