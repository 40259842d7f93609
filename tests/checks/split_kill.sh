# kill -9 of a split while its lanes write, then the same split again: the
# killed split's descriptor lists only whole pieces, and the new split
# writes every piece whole and lists it, with none of the killed split's
# marked pieces left beside them.
. "$(dirname "$0")/common.inc"
. "$here/background.inc"

mkdir src set
head -c 268435456 /dev/urandom > src/data.bin   # 32 pieces of 8 MiB, more than the lanes
start_tarv split 'src\data.bin' set 8M
# Once a piece is listed, others are still being written.
wait_for set/data.bin.tarv.ini 4 lines
pause split
kill_hard split
listed=$(tail -n +4 set/data.bin.tarv.ini | wc -l)
[ "$listed" -ge 1 ] || fail "the killed split listed no piece"
(cd set && tail -n +4 data.bin.tarv.ini | md5sum -c --quiet -) || fail "the killed split listed a piece that is not whole"

run_tarv split 'src\data.bin' set 8M
expect_eq "the split after the kill" 0 "$status"
expect_eq "marked pieces left" "" "$(ls set | grep '\.tarv-part$' || true)"
expect_eq "pieces listed" 32 "$(tail -n +4 set/data.bin.tarv.ini | wc -l)"
(cd set && tail -n +4 data.bin.tarv.ini | md5sum -c --quiet -) || fail "a piece of the new split is not whole"
cat $(seq -f 'set/data.bin.%03g' 1 32) | cmp - src/data.bin || fail "the new split's pieces do not join to the source"
echo "split_kill: ok"
