# A set split with the joined file's SHA-256 and recovery files beside it,
# merged with a piece lost: the lanes' merge leaves the lost piece's place
# to the rebuild, and the joined file's digest is checked once the rebuild
# has filled it, wherever the piece lay. The last piece's place lies past
# the output's end until it is rebuilt. The set is read only.
. "$(dirname "$0")/common.inc"

trap 'chmod -R u+w "$work"; cd "$build"; rm -rf "$work"' EXIT
mkdir src set
head -c 13000000 /dev/urandom > src/data.bin   # 13 pieces, the last one short
run_tarv split 'src\data.bin' set 1000000 --sha256 --recovery 20%
expect_eq "split status [$(cat err.txt)]" 0 "$status"

for lost in 013 001 007; do
    what="data.bin.$lost lost"
    mv "set/data.bin.$lost" lost.bin
    chmod a-w set set/*
    before=$(sums set)
    rm -rf out
    run_tarv merge 'set\data.bin.tarv.ini' out
    expect_eq "$what: merge status [$(cat err.txt)]" 0 "$status"
    cmp -s out/data.bin src/data.bin || fail "$what: the output is not the source"
    [ -e out/data.bin.tarv-part ] && fail "$what: a marked output is left"
    tr -d '\r' < out.txt > log.txt
    grep -qxF "REBUILT : set\\data.bin.$lost from the recovery files" log.txt ||
        fail "$what: the piece is not logged as rebuilt: $(tail -n 6 log.txt)"
    grep -qF 'SHA256 OK : out\data.bin (set\data.bin.sha256 line 1)' log.txt ||
        fail "$what: the joined file's digest is not checked: $(tail -n 6 log.txt)"
    grep -qxF 'Success. All Checked OK.' log.txt || fail "$what: no checked ending: $(tail -n 4 log.txt)"
    expect_eq "$what: the set is as it was" "$before" "$(sums set)"
    chmod -R u+w set
    mv lost.bin "set/data.bin.$lost"
done
echo "merge_rebuild_digest: ok"
