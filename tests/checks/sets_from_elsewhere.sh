# Sets given by a piece instead of a descriptor: Tarvell's own (its
# descriptor beside the piece is used), and sets made by GNU split with
# md5sum's digests beside them (text mode, binary mode, --tag), merged and
# checked, a damaged piece found, and a set without any digests.
. "$(dirname "$0")/common.inc"

head -c 4500 /dev/urandom > movie.avi

# Tarvell's own set: the piece stands for its descriptor.
mkdir own
run_tarv split movie.avi own 1000
expect_eq "split" 0 "$status"
run_tarv verify 'own\movie.avi.tarv.ini'
from_descriptor=$(utf8 out.txt | sed 's/\[[0-9.]* sec\] [0-9.]* (k\/sec)//')
run_tarv verify 'own\movie.avi.001'
expect_eq "verify of a piece beside its descriptor" 0 "$status"
expect_eq "the same lines as from the descriptor" "$from_descriptor" \
    "$(utf8 out.txt | sed 's/\[[0-9.]* sec\] [0-9.]* (k\/sec)//')"

# GNU split's pieces, numbered from 1 as Tarvell numbers them.
mkdir gnu
(cd gnu && split -d -a 3 --numeric-suffixes=1 -b 1000 ../movie.avi movie.avi.)
expect_eq "GNU split's pieces" "movie.avi.001 movie.avi.002 movie.avi.003 movie.avi.004 movie.avi.005" \
    "$(cd gnu && echo movie.avi.0*)"

run_tarv verify 'gnu\movie.avi.001'
expect_eq "verify without digests" 2 "$status"
grep -q 'nothing to check' err.txt || fail "verify without digests gives no reason: $(utf8 err.txt)"
run_tarv merge 'gnu\movie.avi.001' out0
expect_eq "merge without digests" 3 "$status"
utf8 out.txt | grep -q '^沒有 MD5 資料: 未做任何檢查.' || fail "the merge does not say it checked nothing: $(utf8 out.txt)"
cmp out0/movie.avi movie.avi || fail "the merge without digests differs"
grep -q 'nothing was checked' err.txt || fail "the merge without digests does not say why it is no success: $(utf8 err.txt)"
# Asked for on purpose, an unchecked merge is a success; it still says so.
run_tarv merge --no-check 'gnu\movie.avi.001' out0nc
expect_eq "merge --no-check" 0 "$status"
utf8 out.txt | grep -q '^沒有 MD5 資料: 未做任何檢查.' || fail "merge --no-check does not say it checked nothing: $(utf8 out.txt)"
cmp out0nc/movie.avi movie.avi || fail "the merge with --no-check differs"

# Each form of md5sum's output, under the set's name or another.
for form in text binary tag; do
    rm -f gnu/*.md5
    case $form in
    text) (cd gnu && md5sum movie.avi.0* > movie.avi.md5) ;;
    binary) (cd gnu && md5sum -b movie.avi.0* > sums.md5) ;;
    tag) (cd gnu && md5sum --tag movie.avi.0* > sums.md5) ;;
    esac
    run_tarv verify 'gnu\movie.avi.001'
    expect_eq "$form: verify" 0 "$status"
    expect_eq "$form: pieces checked" 5 "$(utf8 out.txt | grep -c '^MD5 OK : ')"
    grep -q 'Success. All Checked OK.' out.txt || fail "$form: no success line: $(utf8 out.txt)"
    run_tarv merge 'gnu\movie.avi.001' "out-$form"
    expect_eq "$form: merge" 0 "$status"
    cmp "out-$form/movie.avi" movie.avi || fail "$form: the merged file differs"
    # --no-check skips the digests there are: a merge that checks nothing.
    run_tarv merge 'gnu\movie.avi.001' "out-$form-nc" --no-check
    expect_eq "$form: merge --no-check" 0 "$status"
    grep -q 'MD5 OK' out.txt && fail "$form: merge --no-check checked digests"
done

# A damaged piece is found and named; the merge says so too.
printf 'X' | dd of=gnu/movie.avi.003 bs=1 seek=10 conv=notrunc 2>/dev/null
run_tarv verify 'gnu\movie.avi.001'
expect_eq "verify of a damaged set" 1 "$status"
expect_eq "the damaged piece" 'MD5 FAILED' "$(utf8 out.txt | grep 'movie.avi.003' | cut -d' ' -f1-2)"
expect_eq "the others" 4 "$(utf8 out.txt | grep -c '^MD5 OK : ')"
run_tarv merge 'gnu\movie.avi.001' out-damaged
expect_eq "merge of a damaged set" 1 "$status"

# GNU split without -a names its pieces .00 to .89, then .9000 on: a set of
# 100 pieces is read in that naming, from any of them.
mkdir wide
head -c 100 /dev/urandom > wide.bin
(cd wide && split -d -b 1 ../wide.bin wide.bin. && md5sum wide.bin.* > wide.bin.md5)
expect_eq "GNU split's widening names" "wide.bin.89 wide.bin.9000" "$(cd wide && echo wide.bin.89 wide.bin.9000)"
run_tarv verify 'wide\wide.bin.9004'
expect_eq "verify of 100 pieces in widening names" 0 "$status"
expect_eq "pieces checked" 100 "$(grep -c '^MD5 OK : ' out.txt)"
rm wide/wide.bin.9003
run_tarv verify 'wide\wide.bin.00'
expect_eq "verify with a piece gone" 1 "$status"
grep -q '^MISSING : wide\\wide\.bin\.9003' out.txt || fail "the missing piece is not named in its own naming: $(utf8 out.txt)"

echo "sets_from_elsewhere: ok"
