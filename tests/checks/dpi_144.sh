# The texts of the dialogs' labels at 144 DPI: the ControlTextFit tests of
# the test program, in a prefix of its own whose system DPI is 144 (Wine
# reads it when its server starts), where the dialogs' fonts and dialog
# units round differently from 96 DPI. The tests assert the DPI they ran at.
. "$(dirname "$0")/common.inc"

"$here/../../scripts/make-prefix.sh" "$build" dpi144
set +e
WINEPREFIX="$build/wineprefix-dpi144" TARVELL_EXPECT_DPI=144 \
    "$here/../../scripts/wine-run" "$build/tests/tarvell_tests.exe" --gtest_filter='ControlTextFit.*' \
    >out.txt 2>err.txt
status=$?
set -e
expect_eq "the ControlTextFit tests at 144 DPI" 0 "$status"
grep -q '^\[  PASSED  \] 3 tests' out.txt || fail "not every ControlTextFit test ran and passed: $(cat out.txt)"
grep -q 'SKIPPED' out.txt && fail "a ControlTextFit test was skipped: $(cat out.txt)"
echo "dpi_144: ok"
