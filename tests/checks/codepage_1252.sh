# The programs under a Windows whose ANSI code page is 1252, not 950: in a
# prefix of its own (a wineserver serves one prefix) with the C.UTF-8
# locale. The CodePage tests of the test program, which also assert that
# the code page was 1252; then tarv splits, verifies and merges Chinese and
# Cyrillic names, and reads descriptors written under code page 950.
. "$(dirname "$0")/common.inc"

"$here/../../scripts/make-prefix.sh" "$build" cp1252
prefix1252="$build/wineprefix-cp1252"
run1252() {
    set +e
    WINEPREFIX="$prefix1252" TARVELL_LOCALE=C.UTF-8 "$here/../../scripts/wine-run" "$@" >out.txt 2>err.txt
    status=$?
    set -e
}
tarv1252() { run1252 "$tarv_exe" "$@"; }

TARVELL_EXPECT_ACP=1252 run1252 "$build/tests/tarvell_tests.exe" --gtest_filter='CodePage.*'
expect_eq "the CodePage tests" 0 "$status"
grep -q '^ANSI code page: 1252' out.txt || fail "the tests did not run under code page 1252: $(cat out.txt)"
grep -q '^\[  PASSED  \] 4 tests' out.txt || fail "not every CodePage test ran and passed: $(cat out.txt)"
grep -q 'SKIPPED' out.txt && fail "a CodePage test was skipped: $(cat out.txt)"

# name | how the descriptor stores it: code page 950 when it has a form there
cases=$(cat <<TABLE
成功.avi|cp950
Привет.bin|utf8
TABLE
)
printf "%s\n" "$cases" | while IFS='|' read -r name encoding; do
    rm -rf src out merged
    mkdir src
    head -c 2500000 /dev/urandom > "src/$name"
    tarv1252 split "src\\$name" out 1M
    expect_eq "$name: split status" 0 "$status"
    expect_eq "$name: split output" "$(printf '分割檔案 1\n分割檔案 2\n分割檔案 3\n分割完成')" \
        "$(utf8 out.txt | tr -d '\r')"
    desc="out/$name.tarv.ini"
    if [ "$encoding" = cp950 ]; then
        expect_eq "$name: line 1 in code page 950" "$(printf '%s' "$name.001" | iconv -f UTF-8 -t CP950 | od -An -tx1)" \
            "$(sed -n 1p "$desc" | tr -d '\r\n' | od -An -tx1)"
        as_text() { iconv -f CP950 -t UTF-8; }
    else
        expect_eq "$name: line 1 in UTF-8 behind a mark" "$(printf '\357\273\277%s' "$name.001" | od -An -tx1)" \
            "$(sed -n 1p "$desc" | tr -d '\r\n' | od -An -tx1)"
        as_text() { cat; }
    fi
    expect_eq "$name: line 2" "3 2500000 1048576 402848" "$(sed -n 2p "$desc" | tr -d '\r')"
    (cd out && tail -n +4 "$name.tarv.ini" | as_text | md5sum -c --strict --quiet -) ||
        fail "$name: md5sum -c rejected a digest line"
    cat "out/$name.001" "out/$name.002" "out/$name.003" | cmp - "src/$name" ||
        fail "$name: the pieces do not join into the source"

    tarv1252 verify "out\\$name.tarv.ini"
    expect_eq "$name: verify status" 0 "$status"
    utf8 out.txt | grep -q "^MD5 OK : out\\\\$name\\.003 , 402848 bytes" ||
        fail "$name: verify does not name the last piece: $(utf8 out.txt)"
    expect_eq "$name: verify summary" "Success. All Checked OK." "$(tail -n 1 out.txt | tr -d '\r')"
    tarv1252 merge "out\\$name.tarv.ini" merged
    expect_eq "$name: merge status" 0 "$status"
    cmp "merged/$name" "src/$name" || fail "$name: the merged file differs from the source"
done

# Descriptors written under code page 950: one by tarv in the prefix of the
# other tests, one by hand in literal code page 950 bytes (成功.avi) for
# pieces cut by GNU split.
mkdir old hand
head -c 2500 /dev/urandom > 'old/舊檔案.bin'
run_tarv split 'old\舊檔案.bin' old 1000
expect_eq "split under code page 950" 0 "$status"
expect_eq "its line 1 in code page 950" "$(printf '舊檔案.bin.001' | iconv -f UTF-8 -t CP950 | od -An -tx1)" \
    "$(sed -n 1p 'old/舊檔案.bin.tarv.ini' | tr -d '\r\n' | od -An -tx1)"

head -c 2500 /dev/urandom > hand.src
(cd hand && split -b 1000 -d -a 3 --numeric-suffixes=1 ../hand.src '成功.avi.')
{
    printf '\246\250\245\134.avi.001\r\n3 2500 1000 500\r\n\r\n'
    for n in 001 002 003; do
        printf '%s *\246\250\245\134.avi.%s\r\n' "$(md5sum < "hand/成功.avi.$n" | cut -c1-32)" "$n"
    done
} > 'hand/成功.avi.tarv.ini'

for set in 'old|舊檔案.bin|old/舊檔案.bin' 'hand|成功.avi|hand.src'; do
    dir=${set%%|*}
    rest=${set#*|}
    name=${rest%%|*}
    source=${rest#*|}
    tarv1252 verify "$dir\\$name.tarv.ini"
    expect_eq "$dir: verify under code page 1252" 0 "$status"
    expect_eq "$dir: verify lines" 4 "$(wc -l < out.txt)"
    utf8 out.txt | grep -q "^MD5 OK : $dir\\\\$name\\.003 , 500 bytes" ||
        fail "$dir: verify does not name the last piece: $(utf8 out.txt)"
    expect_eq "$dir: verify summary" "Success. All Checked OK." "$(tail -n 1 out.txt | tr -d '\r')"
    tarv1252 merge "$dir\\$name.tarv.ini" "merged-$dir"
    expect_eq "$dir: merge under code page 1252" 0 "$status"
    cmp "merged-$dir/$name" "$source" || fail "$dir: the merged file differs from the source"
done
echo "codepage_1252: ok"
