# A file's name goes through split, verify, merge and md5 exactly, whatever
# its characters: one table of names, each through the same steps, checked
# natively with GNU split, md5sum, cmp and iconv. The descriptor is in code
# page 950 when its names have a form there, else UTF-8 with a byte-order mark.
. "$(dirname "$0")/common.inc"

# The Windows form of a path under this check's directory: Wine's Z: drive.
bom=$(printf '\357\273\277')

# The table comes on descriptor 3: tarv, under Wine, keeps the loop's standard input.
# what | source directory | name | destination directory | size | look-alike beside it | descriptor encoding
n=0
while IFS="|" read -r what srcdir name dest size lookalike enc <&3; do
    n=$((n + 1))
    dir=case$n
    mkdir -p "$dir/$srcdir" "$dir/gnu"
    src="$dir/$srcdir/$name"
    head -c "$size" /dev/urandom > "$src"
    if [ -n "$lookalike" ]; then
        head -c $((size + 7)) /dev/urandom > "$dir/$srcdir/$lookalike"
        cp "$dir/$srcdir/$lookalike" "$dir/lookalike.copy"
    fi
    count=$(( (size + 999) / 1000 ))
    pieces=$(i=1; while [ $i -le $count ]; do printf '%s.%03d\n' "$name" $i; i=$((i + 1)); done)

    run_tarv split "$(win "$src")" "$(win "$dir/$dest")" 1000
    expect_eq "$what: split status" 0 "$status"
    expect_eq "$what: files in the destination" \
        "$(printf '%s\n%s.tarv.ini\n' "$pieces" "$name" | LC_ALL=C sort)" "$(ls "$dir/$dest" | LC_ALL=C sort)"

    # The descriptor as it must be, from GNU split's pieces of the source.
    split -b 1000 -d -a 3 --numeric-suffixes=1 "$src" "$dir/gnu/p."
    {
        printf '%s\r\n' "$name.001" "$count $size 1000 $((size - (count - 1) * 1000))" "$(win "$dir/$srcdir")"
        i=1
        while [ $i -le $count ]; do
            printf '%s *%s.%03d\r\n' "$(md5sum < "$dir/gnu/p.$(printf %03d $i)" | cut -c1-32)" "$name" $i
            i=$((i + 1))
        done
    } > "$dir/expected.txt"
    desc="$dir/$dest/$name.tarv.ini"
    first3=$(head -c 3 "$desc")
    if [ "$enc" = cp950 ]; then
        [ "$first3" != "$bom" ] || fail "$what: the descriptor starts with a UTF-8 byte-order mark"
        iconv -f UTF-8 -t CP950 "$dir/expected.txt" > "$dir/expected.bytes"
        iconv -f CP950 -t UTF-8 "$desc" > "$dir/decoded.txt" || fail "$what: the descriptor is not in code page 950"
    else
        expect_eq "$what: the descriptor's first bytes" "$(printf '%s' "$bom" | od -An -tx1)" \
            "$(printf '%s' "$first3" | od -An -tx1)"
        utf8 "$desc" > /dev/null
        { printf '%s' "$bom"; cat "$dir/expected.txt"; } > "$dir/expected.bytes"
        tail -c +4 "$desc" > "$dir/decoded.txt"
    fi
    cmp -s "$dir/expected.bytes" "$desc" ||
        fail "$what: the descriptor's bytes differ ($enc); as UTF-8: $(diff "$dir/expected.txt" "$dir/decoded.txt")"

    # GNU md5sum accepts every digest line of the decoded descriptor.
    set +e
    (cd "$dir/$dest" && tail -n +4 "$work/$dir/decoded.txt" | tr -d '\r' | LC_ALL=C md5sum -c --strict -) > "$dir/sums.txt" 2>&1
    sums=$?
    set -e
    expect_eq "$what: md5sum -c" "$(printf '%s\n' "$pieces" | sed 's/$/: OK/')" "$(cat "$dir/sums.txt")"
    expect_eq "$what: md5sum -c status" 0 "$sums"

    wdest=$(win "$dir/$dest")
    run_tarv verify "$wdest\\$name.tarv.ini"
    expect_eq "$what: verify status" 0 "$status"
    expect_eq "$what: verify lines" \
        "$(i=1; while [ $i -le $count ]; do
               psize=1000; [ $i -eq $count ] && psize=$((size - (count - 1) * 1000))
               printf 'MD5 OK : %s\\%s.%03d , %d bytes\n' "$wdest" "$name" $i $psize; i=$((i + 1))
           done; echo 'Success. All Checked OK.')" \
        "$(utf8 out.txt | tr -d '\r' | sed 's/ \[[0-9.]* sec\] [0-9.]* (k\/sec)$//')"

    merged="$dir/$dest.merged"
    run_tarv merge "$wdest\\$name.tarv.ini" "$(win "$merged")"
    expect_eq "$what: merge status" 0 "$status"
    expect_eq "$what: files merged" "$name" "$(ls "$merged")"
    cmp "$merged/$name" "$src" || fail "$what: the merged file differs from the source"
    utf8 out.txt | tr -d '\r' | grep -Fqx "File \"$(win "$merged/$name")\" Saved." ||
        fail "$what: merge does not name its output: $(utf8 out.txt)"

    run_tarv md5 "$(win "$src")"
    expect_eq "$what: md5 status" 0 "$status"
    expect_eq "$what: md5 line" "$(md5sum < "$src" | cut -c1-32) *$(win "$src")" "$(utf8 out.txt | tr -d '\r')"

    expect_eq "$what: files beside the source" "$(printf '%s\n' "$name" $lookalike | LC_ALL=C sort)" \
        "$(ls "$dir/$srcdir" | LC_ALL=C sort)"
    if [ -n "$lookalike" ]; then
        cmp "$dir/lookalike.copy" "$dir/$srcdir/$lookalike" || fail "$what: $lookalike was changed"
        expect_eq "$what: pieces of $lookalike" "" "$(find "$dir" -name "$lookalike.*")"
    fi
done 3<<TABLE
ASCII|src|movie.avi|out|2345||cp950
code page 950, a 0x5C trail byte|src|成功.avi|out|3001||cp950
Latin accents beside their look-alike|src|café.bin|out|4999|cafe.bin|utf8
Cyrillic|src|Привет.bin|out|1234||utf8
Japanese kana|src|かな.bin|out|2500||utf8
an emoji, a surrogate pair|src|😀.bin|out|3777||utf8
non-ASCII directories|Папка😀|データ.bin|Выход😀|5432||utf8
TABLE

expect_eq "cases run" 7 "$n"
echo "unicode_names: ok"
