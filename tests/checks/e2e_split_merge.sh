# A split and a merge done through Tarvell.exe's windows from outside the
# process, checked by GNU md5sum and cmp: the end-to-end test keeps the
# source, the pieces and the merged file in a directory of this check.
. "$(dirname "$0")/common.inc"

e2e_exe="$build/tests/e2e/tarvell_e2e.exe"
mkdir kept
windows_kept="Z:$(printf '%s' "$work/kept" | tr / '\\')"
set +e
TARVELL_E2E_KEEP="$windows_kept" "$here/../../scripts/wine-run" "$e2e_exe" \
    --gtest_filter=Jobs.ASplitThenAMergeFromTheDescriptorOnTheCommandLine > test.txt 2>&1
status=$?
set -e
expect_eq "end-to-end test" 0 "$status"
grep -q '^\[  PASSED  \] 1 test' test.txt || fail "the end-to-end test did not run: $(cat test.txt)"
expect_eq "pieces" 3 "$(ls kept/pieces/movie.avi.0* | wc -l)"
(cd kept/pieces && tail -n +4 movie.avi.tarv.ini | md5sum -c --strict --quiet -) ||
    fail "md5sum -c rejected a digest line"
cat kept/pieces/movie.avi.001 kept/pieces/movie.avi.002 kept/pieces/movie.avi.003 |
    cmp - kept/source/movie.avi || fail "the pieces do not join into the source"
cmp kept/merged/movie.avi kept/source/movie.avi || fail "the merged file differs from the source"
echo "e2e_split_merge: ok"
