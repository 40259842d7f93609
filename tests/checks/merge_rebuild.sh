# Merges of sets whose recovery volumes par2 wrote: what is missing or
# damaged is rebuilt into the output from them, the pieces only read, on a
# folder without write permission. Each merge that the recovery covers
# joins into the source, logs each piece it rebuilt and closes as a checked
# merge; with more damage than it covers the merge says how many slices are
# missing and how many recovery slices are there, and leaves nothing under
# the output's own name but its whole pieces. The pieces stay as they were
# in every case.
. "$(dirname "$0")/common.inc"

command -v par2 >/dev/null || { echo "merge_rebuild: par2 is not installed"; exit 77; }

# 14 pieces of 256 KiB, 4 slices each; -r10 gives 5 recovery slices.
head -c 3500000 /dev/urandom > source.bin

# damage | merge status | the lines the merge writes (';' between them) | the pieces rebuilt |
# the bytes under the output's name after a merge that is not whole
n=0
while IFS="|" read -r damage want says rebuilt kept <&3; do
    n=$((n + 1))
    dir=case$n
    dest=out$n
    mkdir "$dir" "$dest"
    cp source.bin "$dir/p"
    (
        cd "$dir"
        split -b 256K -d -a 3 --numeric-suffixes=1 -- p p.
        rm p
        par2 create -q -q -s65536 -r10 -- p.par2 p.0* >/dev/null
        case $damage in
        none) ;;
        lose) rm p.002 ;;
        flip) flip4 p.003 70000 ;;
        two) flip4 p.001 5 && flip4 p.014 100000 ;;
        grow) printf 'more' >> p.004 ;;
        short) truncate -s 100000 p.005 ;;
        lastlost) rm p.014 ;;
        much) rm p.002 p.003 ;;
        toomuch) flip4 p.003 0 && flip4 p.003 70000 && flip4 p.003 140000 && flip4 p.003 210000 &&
            flip4 p.007 0 && flip4 p.007 70000 ;;
        esac
    ) || fail "$damage: making the set"
    chmod a-w "$dir" "$dir"/*
    before=$(sums "$dir")

    run_tarv merge "$(win "$dir/p.001")" "$(win "$dest")"
    expect_eq "$damage: merge status [$(cat err.txt)]" "$want" "$status"
    expect_eq "$damage: the pieces are as they were" "$before" "$(sums "$dir")"
    echo "$says" | tr ';' '\n' | while read -r line; do
        grep -qF -- "$line" out.txt err.txt || fail "$damage: no [$line] in [$(cat out.txt err.txt)]"
    done
    got=$(tr -d '\r' < out.txt | grep '^REBUILT : ' | sed 's/.*\\//; s/ from the recovery files//' | tr '\n' ' ')
    expect_eq "$damage: the pieces rebuilt" "$rebuilt" "$got"
    if [ "$want" = 0 ]; then
        cmp -s "$dest/p" source.bin || fail "$damage: the output is not the source"
        grep -qF 'Success. All Checked OK.' out.txt || fail "$damage: no checked ending in [$(cat out.txt)]"
    else
        grep -qF 'Success.' out.txt && fail "$damage: a merge that is not whole says [$(cat out.txt)]"
        # Only the whole pieces in order before the first that could not be
        # rebuilt lie under the output's name; nothing is left marked.
        size=$(stat -c %s "$dest/p" 2>/dev/null || echo 0)
        expect_eq "$damage: the bytes under the output's name" "$kept" "$size"
        head -c "$size" source.bin | cmp -s - "$dest/p" || [ "$size" = 0 ] ||
            fail "$damage: the output holds what is not the source's"
        [ ! -e "$dest/p.tarv-part" ] || fail "$damage: a marked output is left"
    fi
    chmod -R u+w "$dir"
done 3<<TABLE
none|0|Success. All Checked OK.|
lose|0|of the 14 pieces are missing: the recovery files rebuild them;MISSING : |p.002 
flip|0|MD5 FAILED : ;to be rebuilt from the recovery files|p.003 
two|0|Rebuilding 2 pieces from the recovery files.|p.001 p.014 
grow|0|LENGTH FAILED : |p.004 
short|0|LENGTH FAILED : |p.005 
lastlost|0|to be rebuilt from the recovery files|p.014 
much|2|8 slices are missing, 5 recovery slices are there: the recovery files cannot rebuild them;nothing was joined||0
toomuch|2|6 slices are missing, 5 recovery slices are there: the recovery files cannot rebuild them;NOT REBUILT : p.003;NOT REBUILT : p.007||524288
TABLE
expect_eq "cases run" 9 "$n"
