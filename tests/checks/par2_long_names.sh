# PAR2 files whose names would not fit: split --recovery and protect are
# refused before they write anything when a volume's name, or the marked
# name it is written under first, is past the 255 characters a file system
# takes; a name that just fits is written. tarv repair is refused, changing
# nothing, when the part it writes or the name it keeps a damaged piece
# under would not fit. Real files under Wine, listed and compared natively.
. "$(dirname "$0")/common.inc"

command -v par2 >/dev/null || { echo "par2_long_names: par2 is not installed"; exit 77; }

# A name of $1 characters.
long() { printf "n%0$(($1 - 1))d" 0; }

head -c 70000 /dev/urandom > source.bin

# How much longer than its source's name the longest PAR2 file of this
# split is: the volumes' names hang on the recovery slices, not the name.
mkdir src measure
cp source.bin "src/$(long 200)"
run_tarv split "src\\$(long 200)" measure 30K --recovery 10%
expect_eq "measuring split status ($(cat err.txt))" 0 "$status"
longest=$(ls measure | grep 'par2$' | awk '{ print length($0) }' | sort -n | tail -n 1)
# The longest base whose PAR2 files fit under their marked names.
marked=.tarv-part
fits=$((255 - ${#marked} - (longest - 200)))
[ "$fits" -gt 200 ] || fail "the longest PAR2 name [$longest] leaves no room"

# how | the base's length | whether the PAR2 files are written
n=0
while IFS="|" read -r how length written <&3; do
    n=$((n + 1))
    base=$(long "$length")
    dest=out$n
    mkdir "$dest"
    cp source.bin "src/$base"
    if [ "$how" = split ]; then
        run_tarv split "src\\$base" "$dest" 30K --recovery 10%
    else
        run_tarv split "src\\$base" "$dest" 30K
        expect_eq "protect of $length: split status" 0 "$status"
        before=$(sums "$dest")
        run_tarv protect "$dest\\$base.tarv.ini" --recovery 10%
    fi
    if [ "$written" = yes ]; then
        expect_eq "$how of $length: status ($(cat err.txt))" 0 "$status"
        (cd "$dest" && par2 verify -q -q "$base.par2" >/dev/null 2>&1) || fail "$how of $length: par2 verify rejects the set"
    else
        [ "$status" -ne 0 ] || fail "$how of $length: not refused"
        utf8 err.txt | grep -q "$base\.vol.*par2.* cannot be made: its name has" ||
            fail "$how of $length: the volume is not named: $(utf8 err.txt)"
        if [ "$how" = split ]; then
            expect_eq "$how of $length: nothing written" "" "$(ls "$dest")"
        else
            expect_eq "$how of $length: nothing written" "$before" "$(sums "$dest")"
        fi
    fi
    ls "$dest" | grep -q 'tarv-part' && fail "$how of $length: a marked file is left"
    rm "src/$base"
done 3<<TABLE
split|$fits|yes
split|$((fits + 1))|no
protect|$fits|yes
protect|$((fits + 1))|no
TABLE
expect_eq "split and protect cases run" 4 "$n"

# Pieces of long names that par2 protects as "a.par2" (which tarv finds for
# "a.NAME.001"), one piece damaged, and names "NAME.damaged" to "-K" taken
# already.
# the pieces' name | the last aside taken | repair status | what the error names
n=0
while IFS="|" read -r name taken want named <&3; do
    n=$((n + 1))
    dir=repair$n
    mkdir "$dir"
    cp source.bin "$dir/$name"
    (
        cd "$dir"
        split -b 20000 -d -a 3 --numeric-suffixes=1 -- "$name" "$name."
        rm -- "$name"
        par2 create -q -q -s4096 -c8 -- a.par2 "$name".0* >/dev/null
        flip4 "$name.003" 5000
        cp -- "$name.003" ../damaged.bin
        [ "$taken" = - ] || touch -- "$name.003.damaged"
        k=2
        while [ "$taken" != - ] && [ "$k" -le "$taken" ]; do
            touch -- "$name.003.damaged-$k"
            k=$((k + 1))
        done
    ) || fail "repair of ${#name}: making the set"
    before=$(sums "$dir")
    run_tarv repair "$(win "$dir/$name.001")"
    expect_eq "repair of ${#name} ($taken taken): status [$(utf8 err.txt)]" "$want" "$status"
    if [ "$want" = 0 ]; then
        cat "$dir/$name".00[0-9] | cmp -s - source.bin || fail "repair of ${#name}: the pieces do not join into the source"
        cmp -s "$dir/$name.003.damaged-$((taken + 1))" damaged.bin || fail "repair of ${#name}: the damaged piece was not kept aside"
    else
        utf8 err.txt | grep -qF "$name.003$named cannot be made: its name has" ||
            fail "repair of ${#name}: [$named] is not named: $(utf8 err.txt)"
        expect_eq "repair of ${#name}: nothing changed" "$before" "$(sums "$dir")"
    fi
    ls "$dir" | grep -q 'tarv-part' && fail "repair of ${#name}: a marked file is left"
done 3<<TABLE
a.$(long 241)|-|2|.tarv-part
a.$(long 239)|9|2|.damaged-10
a.$(long 239)|8|0|-
TABLE
expect_eq "repair cases run" 3 "$n"
