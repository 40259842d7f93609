# tarv's command line as console programs read theirs: every form of help
# and --version on standard output with exit status 0, options before,
# between and after the other arguments, -- before a name that begins with
# -, and an unknown option refused by its name.
. "$(dirname "$0")/common.inc"

# Standard error's lines, without their CR.
err() { tr -d '\r' < err.txt; }
# The usage, whole: on standard output, nothing on standard error.
expect_help() {  # WHAT
    expect_eq "$1 status" 0 "$status"
    expect_eq "$1 standard error" "" "$(cat err.txt)"
}
run_tarv --help
expect_help "--help"
cp out.txt usage.txt
grep -q '^usage: tarv split SOURCE DESTDIR SIZE' usage.txt || fail "--help: no usage: $(cat usage.txt)"
grep -q '^exit status:' usage.txt || fail "the usage lists no exit status"
grep -Eq '^ +fat32 +4294967295 ' usage.txt || fail "the usage lists no fat32 size"
for form in -h '/?' help; do
    run_tarv "$form"
    expect_help "$form"
    cmp out.txt usage.txt || fail "$form prints another text than --help"
done

# A command's own part, by help COMMAND or by COMMAND --help, -h or /?.
for command in split merge verify md5 sha1 sha256 sha512; do
    run_tarv help "$command"
    expect_help "help $command"
    cp out.txt command.txt
    head -n 1 command.txt | grep -Eq "^usage: tarv ([a-z0-9]+\|)*$command[ |]" ||
        fail "help $command does not begin with its usage: $(head -n 1 command.txt)"
    grep -q '^exit status:' command.txt || fail "help $command lists no exit status"
    for form in --help -h '/?'; do
        run_tarv "$command" x "$form"
        expect_help "$command x $form"
        cmp out.txt command.txt || fail "$command $form prints another text than help $command"
    done
done
run_tarv help split
grep -q 'fat32' out.txt || fail "help split does not list the sizes"
run_tarv help merge
grep -q 'fat32' out.txt && fail "help merge lists the sizes of a split"
run_tarv help frobnicate
expect_eq "help of no command" 2 "$status"
grep -q 'frobnicate' err.txt || fail "help of no command does not name it: $(cat err.txt)"

# --version: the name and the version that the resource script gives.
rc="$here/../../res/Version.rc"
version=$(sed -n 's/^FILEVERSION *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1.\2.\3.\4/p' "$rc")
product=$(sed -n 's/.*VALUE "ProductName", "\(.*\)".*/\1/p' "$rc")
[ -n "$version" ] && [ -n "$product" ] || fail "no version in $rc"
for line in --version "split --version" "md5 a --version"; do
    run_tarv $line
    expect_help "$line"
    expect_eq "$line" "tarv ($product) $version" "$(utf8 out.txt | tr -d '\r')"
done
# A help that does not reach standard output is no success.
set +e; tarv --help > /dev/full 2>/dev/null; status=$?; set -e
expect_eq "help into a full disk" 1 "$status"

# Options before, between and after the paths: the same pieces each time.
head -c 3000 /dev/urandom > data.bin
run_tarv split data.bin first --parts 3
expect_eq "split --parts after" 0 "$status"
run_tarv split data.bin --parts 3 between
expect_eq "split --parts between" 0 "$status"
run_tarv split --parts=3 data.bin before
expect_eq "split --parts= before" 0 "$status"
for dir in between before; do
    for n in 1 2 3; do
        cmp "first/data.bin.00$n" "$dir/data.bin.00$n" || fail "piece $n differs in $dir"
    done
    expect_eq "$dir: descriptor" "$(tr -d '\r' < first/data.bin.tarv.ini)" "$(tr -d '\r' < "$dir/data.bin.tarv.ini")"
done
expect_eq "pieces of --parts 3" "1000 1000 1000" "$(stat -c %s first/data.bin.00[1-3] | tr '\n' ' ' | sed 's/ $//')"

# --overwrite in every place is taken: without it the merge is refused.
mkdir merged
: > merged/data.bin.keep
printf 'old' > merged/data.bin
run_tarv merge 'first\data.bin.tarv.ini' merged
expect_eq "merge onto a file without --overwrite" 2 "$status"
expect_eq "the file is left alone" "old" "$(cat merged/data.bin)"
for line in "merge --overwrite first\\data.bin.tarv.ini merged" \
            "merge first\\data.bin.tarv.ini --overwrite merged" \
            "merge first\\data.bin.tarv.ini merged --overwrite"; do
    printf 'old' > merged/data.bin
    run_tarv $line
    expect_eq "$line" 0 "$status"
    cmp merged/data.bin data.bin || fail "$line: the merged file differs"
done

# After --, a name that begins with - is a name.
cp data.bin ./-data.bin
run_tarv md5 -data.bin
expect_eq "md5 of -data.bin without --" 2 "$status"
err | grep -q '^tarv: unknown option -data.bin$' || fail "the option is not named: $(cat err.txt)"
run_tarv md5 -- -data.bin
expect_eq "md5 -- -data.bin" 0 "$status"
expect_eq "md5 -- -data.bin" "$(md5sum < data.bin | cut -d' ' -f1) *-data.bin" "$(tr -d '\r' < out.txt)"
run_tarv split --parts 2 -- -data.bin dashed
expect_eq "split -- -data.bin" 0 "$status"
cat dashed/-data.bin.001 dashed/-data.bin.002 | cmp - data.bin || fail "the pieces of -data.bin do not join to it"
run_tarv md5 -- --help
expect_eq "md5 -- --help: a missing file" 1 "$status"

# An unknown option is a usage error that names it, and nothing is written.
for line in "split data.bin unknown 1K --frobnicate" "merge --frobnicate first\\data.bin.tarv.ini unknown" \
            "verify first\\data.bin.tarv.ini --frobnicate" "sha256 -x data.bin" "split data.bin unknown --overwrite 1K"; do
    run_tarv $line
    expect_eq "$line" 2 "$status"
    option=$(printf '%s\n' $line | grep '^-')
    err | grep -q "^tarv: unknown option $option\$" || fail "$line: the option is not named: $(cat err.txt)"
    grep -q '^usage: tarv' err.txt || fail "$line: no usage after the error"
done
[ -e unknown ] && fail "a refused command wrote its destination"
run_tarv split data.bin out --parts
expect_eq "--parts without its count" 2 "$status"
err | grep -q '^tarv: --parts needs a value$' || fail "--parts without its count: $(cat err.txt)"

echo "console_options: ok"
