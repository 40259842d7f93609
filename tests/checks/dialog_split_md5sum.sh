# A split started from the main dialog, checked by GNU md5sum: the dialog
# test keeps its pieces in a directory of this check.
. "$(dirname "$0")/common.inc"

tests_exe="$build/tests/tarvell_tests.exe"
mkdir out
windows_out="Z:$(printf '%s' "$work/out" | tr / '\\')"
set +e
TARVELL_DIALOG_SPLIT_DIR="$windows_out" "$here/../../scripts/wine-run" "$tests_exe" \
    --gtest_filter=SplitterDlg.ASplitStartedFromTheWindow > test.txt 2>&1
status=$?
set -e
expect_eq "dialog test" 0 "$status"
grep -q '^\[  PASSED  \] 1 test' test.txt || fail "the dialog test did not run: $(cat test.txt)"
expect_eq "pieces" 3 "$(ls out/movie.avi.0* | wc -l)"
(cd out && tail -n +4 movie.avi.tarv.ini | md5sum -c --strict --quiet -) || fail "md5sum -c rejected a digest line"
expect_eq "joined size" 2500000 "$(cat out/movie.avi.00[1-3] | wc -c)"
echo "dialog_split_md5sum: ok"
