# tarv merge and tarv verify on a piece set that tarv split wrote: the output
# equals the source (cmp), the log lines, the exit statuses, and what each
# refusal leaves on disk.
. "$(dirname "$0")/common.inc"

mkdir src set
head -c 26214400 /dev/urandom > src/data.bin   # pieces of 7 + 7 + 7 + 4 MiB
run_tarv split 'src\data.bin' set 7M
expect_eq "split" 0 "$status"
desc='set\data.bin.tarv.ini'
timing='[0-9]+\.[0-9] sec\] [0-9]+\.[0-9] \(k/sec\)'

run_tarv merge "$desc" 'out\new'
expect_eq "merge status" 0 "$status"
cmp out/new/data.bin src/data.bin || fail "the merged file differs from the source"
tr -d '\r' < out.txt > log.txt
for n in 1 2 3 4; do
    size=7340032; [ $n -eq 4 ] && size=4194304
    grep -Eq "^MD5 OK : set\\\\data\\.bin\\.00$n , $size bytes \\[$timing\$" log.txt ||
        fail "no log line for piece $n in: $(cat log.txt)"
done
expect_eq "log tail" "$(printf 'Success. All Checked OK.\nFile "out\\new\\data.bin" Saved.\n')" \
    "$(tail -n 3 log.txt)"
expect_eq "log length" 11 "$(wc -l < log.txt)"   # a line and an empty line per piece, the summary, the saved line and its end

run_tarv verify "$desc"
expect_eq "verify status" 0 "$status"
expect_eq "verify lines" 5 "$(wc -l < out.txt)"
expect_eq "verify summary" "Success. All Checked OK." "$(tail -n 1 out.txt | tr -d '\r')"

# An output that holds data is left alone unless the command line says what to do.
run_tarv merge "$desc" 'out\new'
expect_eq "existing output status" 2 "$status"
cmp out/new/data.bin src/data.bin || fail "an existing output was changed without --overwrite or --append"
utf8 err.txt | tr -d '\r' | grep -q '^大小為 26214400 位元組$' || fail "the existing output's size is not shown: $(utf8 err.txt)"
run_tarv merge "$desc" 'out\new' --append
expect_eq "append status" 0 "$status"
cat src/data.bin src/data.bin | cmp - out/new/data.bin || fail "--append did not keep the content in front"
run_tarv merge "$desc" 'out\new' --overwrite
expect_eq "overwrite status" 0 "$status"
cmp out/new/data.bin src/data.bin || fail "--overwrite did not replace the content"

# One changed byte: verify names the piece; merge still joins every piece.
printf 'X' | dd of=set/data.bin.003 bs=1 seek=12345 conv=notrunc status=none
bad=$(md5sum < set/data.bin.003 | cut -c1-32)
run_tarv verify "$desc"
expect_eq "verify of a bad piece" 1 "$status"
grep -Eq "^MD5 FAILED : $bad \\*set\\\\data\\.bin\\.003 , 7340032 bytes" out.txt || fail "the bad piece is not named: $(cat out.txt)"
expect_eq "verify summary" "1 of 4 file(s) MD5 Check failed." "$(tail -n 1 out.txt | tr -d '\r')"
run_tarv merge "$desc" 'out\bad'
expect_eq "merge of a bad piece" 1 "$status"
cat set/data.bin.00[1-4] | cmp - out/bad/data.bin || fail "a failed digest left the output incomplete"

# A missing piece: a console cannot change discs.
mv set/data.bin.004 data.bin.004
run_tarv verify "$desc"
expect_eq "verify of a missing piece" 1 "$status"
grep -q '^MISSING : set\\data\.bin\.004' out.txt || fail "the missing piece is not named: $(cat out.txt)"
run_tarv merge "$desc" 'out\short'
expect_eq "merge with a missing piece" 2 "$status"
grep -q 'missing piece: set\\data\.bin\.004' err.txt || fail "the missing piece is not named: $(cat err.txt)"
# Known missing before the merge, it is named before anything is written.
[ -e out/short/data.bin ] && fail "a merge with a missing piece wrote an output"
mv data.bin.004 set/data.bin.004

run_tarv merge missing.tarv.ini out
expect_eq "missing descriptor" 2 "$status"
utf8 err.txt | grep -q '沒有找到 .*missing\.tarv\.ini \.' || fail "the missing descriptor is not named: $(utf8 err.txt)"

# A destination where nothing can be made: the output is named, with the cause.
if mountpoint -q "$build/drives/readonly" 2>/dev/null; then
    run_tarv merge "$desc" 'R:'
    expect_eq "read-only destination" 2 "$status"
    # The file it could not make is the output under its marked name.
    expect_eq "read-only report" "存取 R:\data.bin.tarv-part 遭受拒絕." "$(utf8 err.txt | tr -d '\r')"
else
    echo "merge_console: no read-only test disk; that case is skipped"
fi
: > afile
run_tarv merge "$desc" afile
expect_eq "destination is a file" 2 "$status"
expect_eq "refusal" "afile 不是一個有效目錄" "$(utf8 err.txt | tr -d '\r')"
echo "merge_console: ok"
