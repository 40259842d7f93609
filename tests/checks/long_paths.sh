# Paths as long as Windows holds them, names that Windows reads as devices
# or trims, and the "\\?\" form that names what it says: what tarv makes,
# reads and refuses, checked natively with cmp and ls.
. "$(dirname "$0")/common.inc"

# The Windows form of a path under this check's directory: Wine's Z: drive.
verbatim() { printf '\\\\?\\%s' "$(win "$1")"; }

# Split, verify and merge in folders 300 characters and more deep, and into
# a destination of a folder name of 235 characters.
deep=$(i=0; while [ $i -lt 6 ]; do printf 'level%02d%s/' $i "$(printf '%043d' 0)"; i=$((i + 1)); done)
mkdir -p "$deep"
head -c 70000 /dev/urandom > "${deep}data.bin"
for dest in "${deep}out" "$(printf 'w%0234d' 0)"; do
    [ ${#dest} -ge 235 ] || fail "the destination [$dest] is short"
    run_tarv split "$(win "${deep}data.bin")" "$(win "$dest")" 30K
    expect_eq "deep split status" 0 "$status"
    expect_eq "deep split pieces" "$(printf 'data.bin.001\ndata.bin.002\ndata.bin.003\ndata.bin.tarv.ini')" "$(ls "$dest")"
    run_tarv verify "$(win "$dest/data.bin.tarv.ini")"
    expect_eq "deep verify status" 0 "$status"
    run_tarv merge "$(win "$dest/data.bin.tarv.ini")" "$(win "${dest}/joined")"
    expect_eq "deep merge status" 0 "$status"
    cmp "${deep}data.bin" "$dest/joined/data.bin" || fail "the deep merge differs"
done
[ ${#work} -gt 0 ] && [ $(( ${#work} + ${#deep} )) -gt 300 ] || fail "the deep path is not past 300 characters"

# Device names, as a source, a destination and a set: refused with the name,
# nothing made. Each is a real file on the disk, which only "\\?\" reaches.
mkdir devices
cd devices
n=0
for name in nul.bin NUL Con aux.txt prn.tar.gz COM1 com9.log LPT1 'lpt9 .dat' 'nul.' conout\$; do
    n=$((n + 1))
    head -c 70000 /dev/urandom > "$name"
    cp "$name" "../copy$n"
    run_tarv split "$name" "D$n" 30K
    expect_eq "[$name] as the source: status" 2 "$status"
    utf8 err.txt | grep -qF "$name" || fail "[$name] as the source is not named: $(utf8 err.txt)"
    run_tarv split "../copy$n" "$name" 30K
    expect_eq "[$name] as the destination: status" 2 "$status"
    run_tarv split "../copy$n" "D$n\\$name\\x" 30K
    expect_eq "[$name] inside the destination: status" 2 "$status"
    run_tarv verify "$name"
    expect_eq "[$name] as a set: status" 2 "$status"
    run_tarv merge "$name" "D$n" --overwrite
    expect_eq "[$name] as a set to merge: status" 2 "$status"
    cmp "$name" "../copy$n" || fail "[$name] was changed"
    expect_eq "[$name]: nothing made" "$(printf '%s\nerr.txt\nout.txt' "$name" | LC_ALL=C sort)" "$(ls | LC_ALL=C sort)"
    rm "$name"
done
cd ..

# In the "\\?\" form such a name is the file's: split, verified and merged.
mkdir named
head -c 70000 /dev/urandom > named/nul.bin
run_tarv split "$(verbatim named/nul.bin)" "$(verbatim named/CON.d)" 30K
expect_eq "verbatim split status" 0 "$status"
expect_eq "verbatim split pieces" "$(printf 'nul.bin.001\nnul.bin.002\nnul.bin.003\nnul.bin.tarv.ini')" "$(ls named/CON.d)"
run_tarv verify "$(verbatim named/CON.d/nul.bin.tarv.ini)"
expect_eq "verbatim verify status" 0 "$status"
run_tarv merge "$(verbatim named/CON.d/nul.bin.002)" "$(verbatim named/joined.)"
expect_eq "verbatim merge status" 0 "$status"
cmp named/nul.bin named/joined./nul.bin || fail "the verbatim merge differs"
# The same destination again, made afresh each time it is gone.
for round in 1 2; do
    run_tarv split "$(verbatim named/nul.bin)" "$(verbatim named/again)" 30K
    expect_eq "verbatim destination, round $round" 0 "$status"
    cat named/again/nul.bin.00[123] | cmp - named/nul.bin ||
        fail "verbatim destination, round $round: the pieces differ"
    rm -r named/again
done

# Names with a trailing dot or blank, anywhere in a path: refused, nothing
# made under the name or under its trimmed form.
mkdir trimmed
cd trimmed
head -c 1000 /dev/urandom > data.bin
for dest in 'spc ' 'spc \s' 'dot.' 'dot.\s' 'a\b.\c' 'a\ \c' 'e..'; do
    run_tarv split data.bin "$dest" 1K
    expect_eq "[$dest]: status" 2 "$status"
    utf8 err.txt | grep -q '以句點或空格結尾' || fail "[$dest]: no reason given: $(utf8 err.txt)"
    expect_eq "[$dest]: nothing made" "$(printf 'data.bin\nerr.txt\nout.txt')" "$(ls | LC_ALL=C sort)"
done
for source in 'data.bin.' 'data.bin ' 'data.bin. .'; do
    run_tarv split "$source" out 1K
    expect_eq "source [$source]: status" 2 "$status"
    expect_eq "source [$source]: nothing made" "$(printf 'data.bin\nerr.txt\nout.txt')" "$(ls | LC_ALL=C sort)"
done
cd ..

# A set whose descriptor names its pieces and its output after a device: the
# merge is refused before its destination is made, and the check reads no
# device in place of a piece.
mkdir deviceset
cd deviceset
head -c 1000 /dev/urandom > nul.bin.001
printf 'nul.bin.001\r\n1 1000 1000 0\r\n\r\n%s *nul.bin.001\r\n' "$(md5sum < nul.bin.001 | cut -c1-32)" > set.tarv.ini
run_tarv merge set.tarv.ini D
expect_eq "a device's set: merge status" 2 "$status"
utf8 err.txt | grep -qF 'D\nul.bin 中的 "nul.bin" 是裝置的名稱' || fail "the device's output is not named: $(utf8 err.txt)"
run_tarv verify set.tarv.ini
expect_eq "a device's set: verify status" 1 "$status"
expect_eq "a device's set: nothing made" "$(printf 'err.txt\nnul.bin.001\nout.txt\nset.tarv.ini')" "$(ls | LC_ALL=C sort)"
