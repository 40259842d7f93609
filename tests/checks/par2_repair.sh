# Sets whose recovery volumes par2 wrote, verified and repaired by tarv: a
# piece lost, damaged, two damaged, one grown, more damage than the volumes
# cover, a piece renamed, a Unicode name, the short last piece, a set of one
# piece, the index lost, a set that tarv split; and the set whose recovery
# matrix par2 cannot invert. After each repair the pieces join into the source again;
# after each failure every file is as it was.
. "$(dirname "$0")/common.inc"

command -v par2 >/dev/null || { echo "par2_repair: par2 is not installed"; exit 77; }

head -c 3500000 /dev/urandom > source.bin

# name | how the set is made | the damage | repair status | the count line of verify
n=0
while IFS="|" read -r name make damage want counts <&3; do
    n=$((n + 1))
    dir=case$n
    mkdir "$dir"
    cp source.bin "$dir/$name"
    (
        cd "$dir"
        case ${make%%:*} in
        gnu) split -b 1M -d -a 3 --numeric-suffixes=1 -- "$name" "$name." ;;
        one) split -b 4M -d -a 3 --numeric-suffixes=1 -- "$name" "$name." ;;
        esac
        rm -- "$name"
        par2 create -q -q -s65536 -c${make#*:} -- "$name.par2" "$name".0* >/dev/null
    ) || fail "$name: making the set"
    (
        cd "$dir"
        case $damage in
        lose) rm -- "$name.002" ;;
        flip) flip4 "$name.003" 70000 ;;
        two) flip4 "$name.001" 5 && flip4 "$name.004" 300000 ;;
        grow) printf 'more' >> "$name.004" ;;
        much) rm -- "$name.002" "$name.003" ;;
        rename) mv -- "$name.002" "copy of 2" ;;
        short) truncate -s 100000 -- "$name.004" ;;
        onlyone) flip4 "$name.001" 3000000 ;;
        noindex) rm -- "$name.par2" && flip4 "$name.002" 0 ;;
        esac
    ) || fail "$name: damaging the set"
    before=$(sums "$dir")
    [ "$damage" != flip ] || cp "$dir/$name.003" kept.bin
    first=$(cd "$dir" && ls -- "$name".0* | head -n 1)

    run_tarv verify "$(win "$dir/$first")"
    [ "$status" -ne 0 ] || fail "$name ($damage): verify passed a damaged set"
    grep -qF "$counts" err.txt || fail "$name ($damage): verify said [$(cat err.txt)], not [$counts]"
    expect_eq "$name ($damage): verify changed nothing" "$before" "$(sums "$dir")"

    run_tarv repair "$(win "$dir/$first")"
    expect_eq "$name ($damage): repair status [$(cat err.txt)]" "$want" "$status"
    if [ "$want" = 0 ]; then
        cat "$dir/$name".0?? | cmp -s - source.bin || fail "$name ($damage): the repaired pieces do not join into the source"
        case $damage in
        flip) cmp -s "$dir/$name.003.damaged" kept.bin || fail "$name: the damaged piece was not kept as it was" ;;
        rename) [ ! -e "$dir/copy of 2" ] || fail "$name: the renamed piece is still under its other name" ;;
        esac
        run_tarv verify "$(win "$dir/$name.001")"
        expect_eq "$name ($damage): verify after the repair [$(cat err.txt)]" 0 "$status"
        ls "$dir" | grep -q 'tarv-part' && fail "$name ($damage): a marked file is left"
    else
        expect_eq "$name ($damage): nothing changed by the failed repair" "$before" "$(sums "$dir")"
        grep -qF "$counts" err.txt || fail "$name ($damage): repair said [$(cat err.txt)], not [$counts]"
    fi
done 3<<TABLE
p|gnu:20|lose|0|16 slices are missing, 20 recovery slices are there
p|gnu:8|flip|0|1 slice is missing, 8 recovery slices are there
p|gnu:8|two|0|2 slices are missing, 8 recovery slices are there
p|gnu:8|grow|0|no slice is missing: a repair needs no recovery slice
p|gnu:20|much|1|32 slices are missing, 20 recovery slices are there
p|gnu:4|rename|0|holds its bytes
データ😀.bin|gnu:8|flip|0|1 slice is missing, 8 recovery slices are there
p|gnu:20|short|0|5 slices are missing, 20 recovery slices are there
p|one:4|onlyone|0|1 slice is missing, 4 recovery slices are there
p|gnu:8|noindex|0|1 slice is missing, 8 recovery slices are there
TABLE
expect_eq "cases run" 10 "$n"

# One piece of 500 slices of 4 bytes, slices 0 and 128 damaged: the rows of exponents 0
# and 257 are multiples of each other there. With 0, 257 and 300 at hand
# par2 takes the first two and aborts; tarv passes over 257 and repairs.
# With 0 and 257 alone no repair can be, and nothing changes.
singular() {  # dir exponents...
    dir=$1
    shift
    mkdir "$dir"
    head -c 2000 source.bin > "$dir/s"
    (
        cd "$dir"
        split -b 2000 -d -a 3 --numeric-suffixes=1 s s.
        rm s
        for e in "$@"; do
            mkdir vol && (cd vol && cp ../s.0* . && par2 create -q -q -s4 -c1 -f"$e" s.par2 s.0* >/dev/null)
            mv vol/s.par2 s.par2 && mv vol/s.vol*.par2 . && rm -r vol
        done
        flip4 s.001 0 && flip4 s.001 512
    ) || fail "singular: making the set"
}
singular whole3 0 257 300
expect_eq "the exponents written" "s.vol0+1.par2 s.vol257+1.par2 s.vol300+1.par2" "$(cd whole3 && echo s.vol*)"
cp -r whole3 peer
# The shell's own word on the abort goes with par2's output.
exec 3>&2 2>/dev/null
set +e
(cd peer && par2 repair -q -q s.par2 >/dev/null 2>&1)
peer_status=$?
set -e
exec 2>&3 3>&-
expect_eq "par2 on the singular set" 134 "$peer_status"
cp whole3/s.001 kept.bin
run_tarv repair "$(win whole3/s.001)"
expect_eq "the singular set: repair status [$(cat err.txt)]" 0 "$status"
head -c 2000 source.bin | cmp -s - whole3/s.001 || fail "the singular set: not repaired to the source"
cmp -s kept.bin whole3/s.001.damaged || fail "the singular set: the damaged piece was not kept"

singular pair 0 257
before=$(sums pair)
run_tarv verify "$(win pair/s.001)"
grep -qF "2 slices are missing, 2 recovery slices are there: the recovery files cannot rebuild them" err.txt || \
    fail "the singular pair: verify said [$(cat err.txt)]"
run_tarv repair "$(win pair/s.001)"
expect_eq "the singular pair: repair status [$(cat err.txt)]" 1 "$status"
expect_eq "the singular pair: nothing changed" "$before" "$(sums pair)"

# A set that tarv split, protected by par2: the repaired piece is proved by
# the descriptor's MD5 as well, and joins by tarv merge.
mkdir own
run_tarv split "$(win source.bin)" "$(win own)" 1M
expect_eq "own set: split" 0 "$status"
(cd own && par2 create -q -q -s65536 -c20 source.bin.par2 source.bin.0* >/dev/null) || fail "own set: par2"
flip4 own/source.bin.002 123456
rm own/source.bin.004
run_tarv verify "$(win own/source.bin.tarv.ini)"
[ "$status" -ne 0 ] || fail "own set: verify passed a damaged set"
grep -qF "7 slices are missing, 20 recovery slices are there: the recovery files can rebuild them" err.txt || \
    fail "own set: verify said [$(cat err.txt)]"
run_tarv repair "$(win own/source.bin.tarv.ini)"
expect_eq "own set: repair status [$(cat err.txt)]" 0 "$status"
mkdir joined
run_tarv merge "$(win own/source.bin.tarv.ini)" "$(win joined)"
expect_eq "own set: merge after the repair [$(cat err.txt)]" 0 "$status"
cmp -s joined/source.bin source.bin || fail "own set: the merge after the repair is not the source"

# A piece that the recovery files do not describe is no repair's: the one
# they describe is rebuilt, and the status says that the set is not whole.
# A set without recovery files is refused.
mkdir part
run_tarv split "$(win source.bin)" "$(win part)" 1M
expect_eq "part set: split" 0 "$status"
(cd part && par2 create -q -q -s65536 -c20 source.bin.par2 source.bin.001 source.bin.002 >/dev/null) || \
    fail "part set: par2"
cp part/source.bin.002 kept.bin
rm part/source.bin.002 part/source.bin.004
run_tarv repair "$(win part/source.bin.001)"
expect_eq "part set: repair status [$(cat err.txt)]" 1 "$status"
grep -qF 'source.bin.004 is missing, and no recovery file describes it' err.txt || \
    fail "part set: repair said [$(cat err.txt)]"
cmp -s part/source.bin.002 kept.bin || fail "part set: the described piece was not rebuilt"
rm part/*.par2
run_tarv repair "$(win part/source.bin.001)"
expect_eq "no recovery files: repair status" 2 "$status"
grep -qF 'no recovery files describe the pieces of' err.txt || fail "no recovery files: repair said [$(cat err.txt)]"
