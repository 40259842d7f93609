# tarv's exit statuses and messages on bad input: nothing is written that the
# user did not ask for, and every refusal says why.
. "$(dirname "$0")/common.inc"

mkdir out
run_tarv split missing.bin out 1M
expect_eq "missing source status" 1 "$status"
utf8 err.txt | tr -d '\r' | grep -q '^沒有找到 .*\\missing\.bin \.$' ||
    fail "the missing source is not named: $(utf8 err.txt)"
expect_eq "no closing text after a failure" "" "$(utf8 out.txt | tr -d '\r')"
expect_eq "nothing written" "" "$(ls out)"

head -c 1000 /dev/urandom > data.bin
for size in 0 0K 12x -5 1.5M "" M 1T 1iB 18446744073709551616 17179869184G; do
    run_tarv split data.bin out "$size"
    expect_eq "size [$size] status" 2 "$status"
    grep -q 'SIZE must be' err.txt || fail "size [$size]: no reason given"
done
expect_eq "nothing written for bad sizes" "" "$(ls out)"
grep -q 'does not fit in 64 bits' err.txt || fail "a size beyond 64 bits is not said to be: $(cat err.txt)"
# Beyond the window's 2047 MB, up to what 64 bits hold: one piece of the
# 1000 bytes, and the size as given on line 2 of the descriptor.
for size in 1 2047M 2097151K 2147483647 2048M 2097152K 4097M 2147483648 4095MiB 1gb fat32 DVD \
            18446744073709551615; do
    run_tarv split data.bin out "$size"
    expect_eq "size [$size] status" 0 "$status"
done
expect_eq "the largest size on line 2" "1 1000 18446744073709551615 1000" \
    "$(sed -n 2p out/data.bin.tarv.ini | tr -d '\r')"
cmp out/data.bin.001 data.bin || fail "the piece of the largest size differs from the source"

# A missing destination is made; a file as destination is refused.
run_tarv split data.bin 'new\dir' 1M
expect_eq "split into a missing directory" 0 "$status"
cmp new/dir/data.bin.001 data.bin || fail "the piece in the new directory differs"
: > afile
run_tarv split data.bin afile 1M
expect_eq "split into a file" 2 "$status"
expect_eq "split refusal" "afile 不是一個有效目錄" "$(utf8 err.txt | tr -d '\r')"
expect_eq "the file is left alone" 0 "$(wc -c < afile)"

# A path past the old limit of 259 characters is taken as any other: here
# it names nothing.
long=$(printf '%0300d' 0)
before=$(ls out)
run_tarv split "$long" out 1M
expect_eq "long missing path status" 1 "$status"
utf8 err.txt | tr -d '\r' | grep -q "^沒有找到 .*\\\\$long \.\$" || fail "the long missing path is not named: $(utf8 err.txt)"
expect_eq "nothing written for a long missing path" "$before" "$(ls out)"
run_tarv
expect_eq "no command" 2 "$status"
grep -q '^usage: tarv split' err.txt || fail "no usage text"
run_tarv split data.bin out
expect_eq "too few arguments" 2 "$status"
run_tarv frobnicate
expect_eq "unknown command" 2 "$status"
tr -d '\r' < err.txt | grep -q '^tarv: unknown command frobnicate$' || fail "the unknown command is not named: $(cat err.txt)"

run_tarv md5 data.bin missing.bin
expect_eq "md5 of a missing file" 1 "$status"
utf8 err.txt | tr -d '\r' | grep -q '^沒有找到 .*\\missing\.bin \.$' ||
    fail "md5 does not name the missing file: $(utf8 err.txt)"
expect_eq "md5 goes on after a missing file" 1 "$(wc -l < out.txt)"

# A failing source is reported before any destination is made.
run_tarv split missing.bin 'never\made' 1M
expect_eq "missing source, new destination" 1 "$status"
[ -e never ] && fail "a split of a missing source made its destination"
run_tarv split data.bin '' 1M
expect_eq "empty destination" 2 "$status"

# Digests that do not reach standard output are no success.
set +e; tarv md5 data.bin > /dev/full 2>err.txt; status=$?; set -e
expect_eq "md5 into a full disk" 1 "$status"
grep -q '^tarv: cannot write to standard output' err.txt || fail "a failed write is not reported: $(cat err.txt)"


# Into a file or a pipe, lines are UTF-8 and end in CR LF, as Windows texts do.
printf 'x' > 'crlf é.bin'
run_tarv md5 'crlf é.bin'
expect_eq "md5 status" 0 "$status"
expect_eq "md5 line" "9dd4e461268c8034f5c8564e155c67a6 *crlf é.bin$(printf '\r')" "$(utf8 out.txt)"
expect_eq "md5 line end" '\r \n' "$(tail -c 2 out.txt | od -An -c | tr -s ' ' | sed 's/^ //;s/ $//')"

echo "console_errors: ok"
