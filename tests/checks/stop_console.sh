# Ctrl+C during each tarv job, and two splits of one set at once: a stopped
# job says so and leaves only whole, listed pieces or an output of whole
# pieces; a second split fails on the descriptor before writing anything.
. "$(dirname "$0")/common.inc"
. "$here/background.inc"

mkdir src set
truncate -s 4G src/big.bin   # sparse: read fast, and far too long to finish first

# A split: the descriptor lists only whole pieces, all there; nothing else is.
start_tarv split 'src\big.bin' set 10M
# Pieces side by side are all begun at once: wait for a listed one.
wait_for set/big.bin.tarv.ini 4 lines
interrupt split
expect_eq "stopped split status" 1 "$status"
grep -Eq '^tarv: stopped; [0-9]+ of 410 pieces written' err.txt || fail "the split does not say it stopped: $(cat err.txt)"
listed=$(tail -n +4 set/big.bin.tarv.ini | wc -l)
grep -q "^tarv: stopped; $listed of 410 pieces" err.txt || fail "the count said is not the count listed ($listed)"
[ "$listed" -ge 1 ] || fail "no whole piece listed"
expect_eq "pieces on disk are the listed ones" "$listed" "$(ls set | grep -c '^big\.bin\.[0-9]')"
(cd set && tail -n +4 big.bin.tarv.ini | md5sum -c --quiet -) || fail "a listed piece is not whole"
grep -q '分割完成' out.txt && fail "a stopped split says it is done"

# A second split of the same set while one runs fails on the descriptor.
rm -rf set; mkdir set
start_tarv split 'src\big.bin' set 10M
wait_for set/big.bin.001 1
set +e; tarv split 'src\big.bin' set 10M >out2.txt 2>err2.txt; status2=$?; set -e
expect_eq "second split status" 1 "$status2"
utf8 err2.txt | grep -q '^當存取 .*big\.bin\.tarv\.ini 時發生分享違反(Sharing Violation)\.' ||
    fail "the second split does not name the descriptor: $(utf8 err2.txt)"
interrupt split
(cd set && tail -n +4 big.bin.tarv.ini | md5sum -c --quiet -) || fail "the first split's set was mixed"

# A merge: the output holds exactly the whole pieces the log says.
rm -rf set; mkdir set
# Long enough that a second tarv starts well before the first has ended.
truncate -s 3G src/mid.bin
run_tarv split 'src\mid.bin' set 10M
expect_eq "split for the merge" 0 "$status"
start_tarv merge 'set\mid.bin.tarv.ini' out
# Until it is whole the output is marked, and nothing lies under its name.
wait_for out/mid.bin.tarv-part 1
[ -e out/mid.bin ] && fail "an unfinished merge's output lies under its own name"
# A second merge onto the same output fails on it, naming it.
set +e; tarv merge 'set\mid.bin.tarv.ini' out --resume >out2.txt 2>err2.txt; status2=$?; set -e
expect_eq "second merge status" 2 "$status2"
utf8 err2.txt | grep -q '^當存取 .*out\\mid\.bin\.tarv-part 時發生分享違反(Sharing Violation)\.' ||
    fail "the second merge does not name the output: $(utf8 err2.txt)"
# Pieces side by side all finish late; once one is logged, the stop has
# whole pieces to keep.
i=0
until grep -q '^MD5 OK' out.txt; do
    i=$((i + 1)); [ $i -lt 600 ] || fail "the merge never logged a piece"
    sleep 0.1
done
interrupt merge
expect_eq "stopped merge status" 2 "$status"
grep -q '^tarv: stopped' err.txt || fail "the merge does not say it stopped: $(cat err.txt)"
joined=$(utf8 out.txt | tr -d '\r' | sed -n 's|^合併已停止: 輸出檔含 \([0-9]*\) / 308 個分割檔\.$|\1|p')
[ -n "$joined" ] || fail "the merge log does not say how far it came: $(utf8 out.txt | tail -n 3)"
expect_eq "output of whole pieces" $((joined * 10485760)) "$(stat -c %s out/mid.bin)"
[ -e out/mid.bin.tarv-part ] && fail "a stopped merge left its marked output beside the cut-back one"
grep -q 'Saved\.' out.txt && fail "a stopped merge says Saved"

# A check.
start_tarv verify 'set\mid.bin.tarv.ini'
wait_for out.txt 1
interrupt verify
expect_eq "stopped verify status" 2 "$status"
grep -Eq '^tarv: stopped after [0-9]+ of 308 pieces' err.txt || fail "verify does not say it stopped: $(cat err.txt)"
grep -q 'Success' out.txt && fail "a stopped verify claims success"

# Digests of files: the first one's line shows that tarv is listening.
printf 'abc' > src/small.bin
start_tarv md5 'src\small.bin' 'src\big.bin' 'src\mid.bin'
wait_for out.txt 1
interrupt md5
expect_eq "stopped md5 status" 1 "$status"
grep -q '^tarv: stopped; 1 of 3 files done' err.txt || fail "md5 does not say it stopped: $(cat err.txt)"
echo "stop_console: ok"
