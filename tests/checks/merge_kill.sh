# kill -9 of a merge at chosen moments, each looked at while tarv is held
# still: the output lies under its marked name, nothing under its own, and
# --resume makes it the source, keeping every piece that was logged before
# the kill. A resume killed in turn is resumed again, also one killed as it
# writes past pieces it has not yet proved; one stopped keeps the
# mark unless its whole pieces cover what the kill left. A Ctrl+C cuts the
# output back to its whole pieces under its own name, and a resume from
# there keeps them.
. "$(dirname "$0")/common.inc"
. "$here/background.inc"

need=$((5 * 1024 * 1024))   # KiB: the source, two sets of it and the output
free=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "$free" -lt "$need" ]; then
    echo "merge_kill: skipped, needs 5 GiB free here" >&2
    exit 77
fi

mkdir src big many
# Random, not zeros: a hole that a kill leaves must not pass for the
# source's bytes. Pieces of 256 MiB take the lanes seconds to write whole;
# 64 pieces are more than the lanes, so some are still to be written when
# the first are logged.
head -c 1073741824 /dev/urandom > src/data.bin
run_tarv split 'src\data.bin' big 256M
expect_eq "split into 4 pieces" 0 "$status"
run_tarv split 'src\data.bin' many 16M
expect_eq "split into 64 pieces" 0 "$status"
marked=out/data.bin.tarv-part

# Starts a merge of set $1 into out, with the rest of the arguments.
start_merge() {
    set_dir=$1; shift
    start_tarv merge "$set_dir\\data.bin.tarv.ini" out "$@"
}
# Waits with the arguments; then holds tarv, notes how many pieces it has
# logged ($logged) and whether it has finished ($finished), and kills it.
kill_when() {
    "$@"
    pause merge
    logged=$(grep -c '^MD5 OK' out.txt || true)
    finished=no; [ -e out/data.bin ] && finished=yes
    kill_hard merge
}
# What a kill leaves: under the output's own name nothing, unless the merge
# had finished (then the source); under its marked name the pieces logged.
check_killed() {
    if [ $finished = yes ]; then
        cmp out/data.bin src/data.bin || fail "$1: a finished merge's output is not the source"
        [ -e $marked ] && fail "$1: a finished merge left its marked output"
        return 0
    fi
    [ -e out/data.bin ] && fail "$1: the killed merge left a file under the output's own name"
    [ -e $marked ] || fail "$1: the killed merge left no marked output ($(ls out 2>&1); $(tail -n 3 err.txt out.txt 2>&1))"
    cmp -n $((logged * piece)) $marked src/data.bin || fail "$1: a piece logged before the kill is not whole"
}
# Resumes the merge of set $1 ($2 pieces) and checks that it made the
# source: every piece kept or written, at least $3 kept, each kept one
# logged as such; the counts in $kept.
resume() {
    run_tarv merge "$1\\data.bin.tarv.ini" out --resume
    expect_eq "$4: resume status" 0 "$status"
    cmp out/data.bin src/data.bin || fail "$4: the resumed output is not the source"
    [ -e $marked ] && fail "$4: the resume left its marked output"
    tr -d '\r' < out.txt > log.txt
    line=$(grep '^Resumed: ' log.txt) || fail "$4: no Resumed line in: $(tail -n 5 log.txt)"
    kept=$(echo "$line" | sed -n 's/^Resumed: \([0-9]*\) piece(s) kept as the output held them, \([0-9]*\) written\.$/\1/p')
    written=$(echo "$line" | sed -n 's/^Resumed: \([0-9]*\) piece(s) kept as the output held them, \([0-9]*\) written\.$/\2/p')
    [ -n "$kept" ] && [ -n "$written" ] || fail "$4: the Resumed line is not as expected: $line"
    expect_eq "$4: pieces kept and written" "$2" $((kept + written))
    [ "$kept" -ge "$3" ] || fail "$4: only $kept pieces kept, $3 were whole before"
    expect_eq "$4: pieces logged as kept" "$kept" "$(grep -c ', kept as the output held it$' log.txt || true)"
    expect_eq "$4: the lines that close the log" \
        "$(printf '%s\nSuccess. All Checked OK.\nFile "out\\data.bin" Saved.' "$line")" "$(tail -n 4 log.txt | head -n 3)"
}

# Before any piece is whole: its first bytes are on the disk.
piece=268435456
rm -rf out
start_merge big
kill_when wait_for $marked 1 blocks
expect_eq "pieces logged before the first kill" 0 "$logged"
check_killed "killed at once"
resume big 4 0 "killed at once"

# While the lanes write, before any piece is whole.
rm -rf out
start_merge big
kill_when wait_for $marked $((128 << 20)) blocks
expect_eq "pieces logged before the kill while lanes write" 0 "$logged"
check_killed "killed while lanes write"
resume big 4 0 "killed while lanes write"

# Just after the first whole pieces are logged: they are kept.
piece=16777216
rm -rf out
start_merge many
kill_when wait_for_line '^MD5 OK' out.txt
check_killed "killed after whole pieces"
# (A merge that finished before its kill is resumed from its own name.)
resume many 64 "$logged" "killed after whole pieces"

# A resume killed once it has kept a piece: what it kept stays in the
# marked output, and the next resume keeps it again.
rm -rf out
start_merge many
kill_when wait_for_line '^MD5 OK' out.txt
check_killed "the merge before the killed resume"
whole=$logged
start_merge many --resume
kill_when wait_for_line 'kept as the output held it' out.txt
check_killed "killed resume"
[ "$logged" -gt "$whole" ] && whole=$logged
resume many 64 "$whole" "killed resume"

# A resume of a marked output that holds the first half, killed once it
# writes past what was there: its checks of the pieces held make way for
# those writes, so the kill finds pieces written beyond pieces not yet
# proved. What was there is as it was, and the next resume makes the source.
rm -rf out && mkdir out
head -c $((32 * piece)) src/data.bin > $marked
start_merge many --resume
kill_when wait_for $marked $((32 * piece + 1))
check_killed "resume killed as it writes past what was there"
[ $finished = yes ] || cmp -n $((32 * piece)) $marked src/data.bin ||
    fail "the killed resume changed the pieces the output held"
resume many 64 32 "resumed after a resume killed as it wrote past what was there"

# A Ctrl+C of a resume of what a kill left, once it has written a piece:
# the output takes its own name when its whole pieces reach as far as the
# bytes that the kill left, and else keeps its mark, holding all of them.
rm -rf out
start_merge many
kill_when wait_for_line '^MD5 OK' out.txt
check_killed "the merge before the stopped resume"
left=$(stat -c %s $marked 2>/dev/null || stat -c %s out/data.bin)
start_merge many --resume
wait_for_line '^MD5 OK .*k/sec\)[[:space:]]*$' out.txt   # written, not kept
pause merge
interrupt merge
expect_eq "stopped resume status" 2 "$status"
joined=$(utf8 out.txt | tr -d '\r' | sed -n 's|^合併已停止: 輸出檔含 \([0-9]*\) / 64 個分割檔\.$|\1|p')
[ "${joined:-0}" -ge 1 ] || fail "the stopped resume does not say that it joined pieces: $(utf8 out.txt | tail -n 3)"
if [ $((joined * piece)) -ge "$left" ]; then
    [ -e $marked ] && fail "the stopped resume's whole pieces reach past what was there, but it stays marked"
    expect_eq "the stopped resume's output" $((joined * piece)) "$(stat -c %s out/data.bin)"
else
    [ -e out/data.bin ] && fail "the stopped resume put bytes no digest proved under the output's name"
    grep -q '^The output stays as out\\data\.bin\.tarv-part: ' out.txt ||
        fail "the stopped resume does not say that the output stays marked: $(tail -n 4 out.txt)"
    expect_eq "the stopped resume's marked output" "$left" "$(stat -c %s $marked)"
fi
cmp -n $((joined * piece)) out/data.bin* src/data.bin || fail "a piece the stopped resume joined is not whole"
resume many 64 "$joined" "resumed after a stopped resume"

# A Ctrl+C once whole pieces are logged: the output takes its own name,
# cut back to the pieces the log counts, each as its piece file holds it.
rm -rf out
start_merge many
wait_for_line '^MD5 OK' out.txt
pause merge
interrupt merge
expect_eq "stopped merge status" 2 "$status"
joined=$(utf8 out.txt | tr -d '\r' | sed -n 's|^合併已停止: 輸出檔含 \([0-9]*\) / 64 個分割檔\.$|\1|p')
[ "${joined:-0}" -ge 1 ] || fail "the stopped merge does not say that it joined pieces: $(utf8 out.txt | tail -n 3)"
[ -e $marked ] && fail "the stopped merge left its marked output"
expect_eq "the stopped merge's output" $((joined * piece)) "$(stat -c %s out/data.bin)"
cat $(seq -f 'many/data.bin.%03g' 1 "$joined") | cmp - out/data.bin || fail "the stopped merge's pieces are not whole"
resume many 64 "$joined" "resumed after a stop"
expect_eq "pieces kept after a stop" "$joined" "$kept"
echo "merge_kill: ok"
