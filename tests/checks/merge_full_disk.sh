# A merge onto a disk that the set does not fit (Y:, a 1 MiB disk that no
# other test uses): the console names the full disk, and the output takes
# its own name, cut back to the pieces it holds whole, with nothing left
# under its marked name. A resume and an overwrite there end the same way;
# an output that holds no whole piece is removed.
. "$(dirname "$0")/common.inc"

disk="$build/drives/full-y"
if ! mountpoint -q "$disk"; then
    echo "merge_full_disk: skipped, Y: is not the 1 MiB test disk" >&2
    exit 77
fi
rm -rf "$disk/merge"
trap 'rm -rf "$disk/merge"; cd "$build"; rm -rf "$work"' EXIT

mkdir set
head -c 3000000 /dev/urandom > data.bin   # 31 pieces of 96 KiB, about three times the disk
run_tarv split data.bin set 96K
expect_eq "split" 0 "$status"
piece=98304
output="$disk/merge/data.bin"

fits=
for option in "" --resume --overwrite; do
    what="merge ${option:-onto an empty disk}"
    run_tarv merge 'set\data.bin.tarv.ini' 'Y:\merge' $option
    expect_eq "$what: status" 2 "$status"
    expect_eq "$what: report" "磁碟 Y: 空間不足!" "$(utf8 err.txt | tr -d '\r')"
    joined=$(utf8 out.txt | tr -d '\r' | sed -n 's|^合併已中止: 輸出檔含 \([0-9]*\) / 31 個分割檔\.$|\1|p')
    [ "${joined:-0}" -ge 1 ] || fail "$what: the log does not say that pieces were joined: $(utf8 out.txt | tail -n 3)"
    # Each run fills the disk as far as the first did.
    expect_eq "$what: pieces joined" "${fits:-$joined}" "$joined"
    fits=$joined
    [ -e "$output.tarv-part" ] && fail "$what: the marked output stays"
    expect_eq "$what: the output's length" $((joined * piece)) "$(stat -c %s "$output")"
    cat $(seq -f 'set/data.bin.%03g' 1 "$joined") | cmp - "$output" || fail "$what: a piece of the output is not whole"
    if [ "$option" = --resume ]; then
        expect_eq "$what: the Resumed line" "Resumed: $joined piece(s) kept as the output held them, 0 written." \
            "$(tr -d '\r' < out.txt | grep '^Resumed: ')"
    fi
done

mkdir large
run_tarv split data.bin large 2M
expect_eq "split into pieces larger than the disk" 0 "$status"
rm -rf "$disk/merge"
run_tarv merge 'large\data.bin.tarv.ini' 'Y:\merge'
expect_eq "a piece larger than the disk: status" 2 "$status"
expect_eq "a piece larger than the disk: report" "磁碟 Y: 空間不足!" "$(utf8 err.txt | tr -d '\r')"
expect_eq "a piece larger than the disk: log" "合併已中止: 沒有合併任何分割檔 (共 2 個), 已移除輸出檔." \
    "$(utf8 out.txt | tr -d '\r')"
expect_eq "a piece larger than the disk: what is left" "" "$(ls "$disk/merge")"
echo "merge_full_disk: ok"
