# Sets cut by GNU split, with the check files that come with such sets
# (md5sum's, sha1sum's, sha256sum's and sha512sum's output under the set's
# name or as *SUMS, an MD5SUMS saved on Windows, --tag lines, only the joined
# file's sha256sum, none), and what a copy meets on its way (a piece missing,
# one too many, a damaged or cut piece, the lines in another order, a second
# check file that disagrees), each through verify and merge: the exit status,
# the closing line, the piece named, and the joined file against the source.
. "$(dirname "$0")/common.inc"

# Five pieces of 524288 bytes, the last one 402848.
head -c 2500000 /dev/urandom > data.bin
piece_size=524288

# The check files that `digests` stands for, written in the pieces' folder
# with the lines in the order of `order` (cat or tac).
write_check_files() {  # digests order
    case $1 in
    md5) md5sum data.bin.[0-9]* | $2 > data.bin.md5 ;;
    sha256) sha256sum data.bin.[0-9]* | $2 > data.bin.sha256 ;;
    SHA256SUMS) sha256sum data.bin.[0-9]* | $2 > SHA256SUMS ;;
    MD5SUMS-crlf-bom) { printf '\357\273\277'; md5sum -b data.bin.[0-9]* | $2 | sed 's/$/\r/'; } > MD5SUMS ;;
    md5-tag) md5sum --tag data.bin.[0-9]* | $2 > data.bin.md5 ;;
    sha1) sha1sum data.bin.[0-9]* | $2 > data.bin.sha1 ;;
    SHA512SUMS) sha512sum data.bin.[0-9]* | $2 > SHA512SUMS ;;
    whole) sha256sum data.bin > data.bin.sha256 ;;
    md5+sha256) md5sum data.bin.[0-9]* | $2 > data.bin.md5 && sha256sum data.bin.[0-9]* | $2 > data.bin.sha256 ;;
    sums+whole) sha256sum data.bin data.bin.[0-9]* | $2 > SHA256SUMS ;;
    none) ;;
    *) fail "no such digests: $1" ;;
    esac
}
check_file_of() {
    case $1 in
    md5 | md5-tag) echo data.bin.md5 ;;
    sha256 | whole | md5+sha256) echo data.bin.sha256 ;;
    SHA256SUMS | sums+whole) echo SHA256SUMS ;;
    MD5SUMS-crlf-bom) echo MD5SUMS ;;
    sha1) echo data.bin.sha1 ;;
    SHA512SUMS) echo SHA512SUMS ;;
    *) fail "no check file with $1" ;;
    esac
}
# The opening of a piece's log line when it checks out.
piece_ok_of() {
    case $1 in
    md5 | md5-tag | MD5SUMS-crlf-bom) echo "MD5 OK : " ;;
    sha256 | SHA256SUMS | sums+whole) echo "SHA256 OK : " ;;
    md5+sha256) echo "MD5+SHA256 OK : " ;;
    sha1) echo "SHA1 OK : " ;;
    SHA512SUMS) echo "SHA512 OK : " ;;
    *) echo ;;
    esac
}

flip_byte() {  # file offset: the byte there, each bit turned over
    byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    printf "\\$(printf %o $((255 - byte)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

lines_of() { utf8 "$1" | tr -d '\r' | grep -v '^$' || true; }

# What the log of one job says of the pieces: exactly the piece named and
# no other is called missing, failed or extra; with per-piece digests,
# every other piece checks out; on success, the joined file's digest too.
check_named() {  # job log
    bad=$(grep -E '^MISSING : | FAILED : |^EXTRA : ' "$2" || true)
    case $named in
    -) expect_eq "$what: $1: lines of pieces that did not check" "" "$bad" ;;
    missing:*)
        expect_eq "$what: $1: the missing piece" "MISSING : $named_path" "$bad" ;;
    failed:*)
        expect_eq "$what: $1: failed lines" 1 "$(printf '%s\n' "$bad" | grep -c .)"
        printf '%s\n' "$bad" | grep -qF " *$named_path , " ||
            fail "$what: $1: the failed line does not name $named_path: $bad"
        # The digest it shows is the piece's own, of the kind that failed.
        kind=$(printf '%s\n' "$bad" | cut -d' ' -f1 | tr A-Z a-z)
        expect_eq "$what: $1: the digest of the failed piece" \
            "$(${kind}sum < "$r/$(piece "${named#*:}")" | cut -d' ' -f1)" "$(printf '%s\n' "$bad" | cut -d' ' -f4)" ;;
    extra:*)
        if [ "$1" = verify ]; then
            expect_eq "$what: $1: the extra piece" "EXTRA : $named_path" "$bad"
        else
            expect_eq "$what: $1: lines of pieces that did not check" "" "$bad"
        fi
        grep -qF "$named_path lies beside the set" err.tx ||
            fail "$what: $1: no warning names $named_path: $(cat err.tx)" ;;
    whole)
        expect_eq "$what: $1: failed lines" 1 "$(printf '%s\n' "$bad" | grep -c .)"
        printf '%s\n' "$bad" | grep -qF "($r\\$(check_file_of "$digests") line " ||
            fail "$what: $1: the failed line does not name the check file: $bad"
        # What was computed is the digest of the pieces joined; what the
        # check file gives, the source's.
        expect_eq "$what: $1: the failed line's digests" \
            "$(sha256sum < "$r.joined" | cut -d' ' -f1) $(sha256sum < data.bin | cut -d' ' -f1)" \
            "$(printf '%s\n' "$bad" | sed -n 's/^SHA256 FAILED : \([0-9a-f]*\) \* .* gives \([0-9a-f]*\))$/\1 \2/p')" ;;
    esac
    ok=$(piece_ok_of "$digests")
    if [ -n "$ok" ] && [ "$outcome" != 2 ]; then
        good=5
        case $named in missing:* | failed:*) good=4 ;; esac
        expect_eq "$what: $1: pieces that checked out" $good "$(grep -cF "$ok$prefix" "$2" || true)"
    fi
    if [ "$outcome" = 0 ]; then
        case $digests in
        whole | sums+whole)
            expect_eq "$what: $1: the joined file's line" 1 "$(grep -cE "^SHA256 OK : .*data\\.bin \\(r[0-9]+\\\\$(check_file_of "$digests") line [0-9]+\\)\$" "$2" || true)" ;;
        esac
    fi
}

# Both lines that give one piece two digests are named, and nothing else is.
check_contradiction() {  # job
    expect_eq "$what: $1: pieces with two digests" 1 "$(grep -c ' has two ' err.tx || true)"
    grep -F "tarv: $named_path has two " err.tx | grep -F "$r\\$(check_file_of "$digests") line " |
        grep -qF "$r\\other." || fail "$what: $1: the two lines are not named: $(cat err.tx)"
    expect_eq "$what: $1: pieces checked" "" "$(cat out.tx)"
}

check_closing() {  # job log
    if grep -qx 'Success. All Checked OK.' "$2"; then said=yes; else said=no; fi
    want=no; [ "$outcome" = 0 ] && want=yes
    expect_eq "$what: $1: \"Success. All Checked OK.\" said" $want $said
}

# One line of the table: the set (split -a 2 or -a 3 numbered from 0, -a 3
# or -a 4 from 1), its check files, the fault, what the commands are given
# (the first piece, the 4th, the last, the check file, or gone: the first
# piece's name when it is not on the disk), the statuses of verify and
# merge, what the merge's output must be (source: the source; joined: the
# pieces on the disk, in order, which are not the source; none: nothing at
# all, not even its folder), and what the logs must name (missing:N,
# failed:N, extra:N for the Nth piece, two:N for the Nth piece's two
# digests, whole for the joined file's digest, - for nothing).
check_row() {  # set digests fault given verify merge output named
    what="row $row ($*)"
    digests=$2
    r=r$row
    case $1 in
    a2) options="-d -a 2" ;;
    a3) options="-d -a 3" ;;
    a3-1) options="-a 3 --numeric-suffixes=1" ;;
    a4-1) options="-a 4 --numeric-suffixes=1" ;;
    *) fail "$what: no such set" ;;
    esac
    mkdir "$r"
    cp data.bin "$r/"
    (cd "$r" && split $options -b $piece_size data.bin data.bin.)
    pieces=$(cd "$r" && echo data.bin.[0-9]*)
    expect_eq "$what: pieces" 5 "$(echo $pieces | wc -w)"
    # The number after the last, in the same width.
    last=${pieces##* }
    suffix=${last##*.}
    number=$(echo "$suffix" | sed 's/^0*//')
    pieces="$pieces data.bin.$(printf '%0*d' ${#suffix} $((${number:-0} + 1)))"
    piece() { echo "$pieces" | cut -d' ' -f"$1"; }
    order=cat
    [ "$3" = reversed ] && order=tac
    (cd "$r" && write_check_files "$2" $order && rm data.bin)
    case $3 in
    none | reversed) ;;
    no-first) rm "$r/$(piece 1)" ;;
    no-middle) rm "$r/$(piece 3)" ;;
    no-last) rm "$r/$(piece 5)" ;;
    extra) head -c 1000 "$r/$(piece 1)" > "$r/$(piece 6)" ;;
    flipped) flip_byte "$r/$(piece 3)" 100000 ;;
    short) truncate -s -1000 "$r/$(piece 2)" ;;
    contradict)  # another check file gives piece 3 the digest of piece 2
        kind=$(piece_ok_of "$2" | cut -d' ' -f1 | cut -d+ -f1 | tr A-Z a-z)
        (cd "$r" && ${kind}sum "$(piece 2)" | sed "s/$(piece 2)/$(piece 3)/" > other.$kind) ;;
    *) fail "$what: no such fault" ;;
    esac
    case $4 in
    first | gone) given=$(piece 1) ;;
    middle) given=$(piece 4) ;;
    last) given=$(piece 5) ;;
    check) given=$(check_file_of "$2") ;;
    *) fail "$what: no such argument" ;;
    esac
    given="$r\\$given"
    prefix="$r\\data.bin."
    named=$8
    case $named in
    -) ;;
    whole) ;;
    *) named_path="$r\\$(piece "${named#*:}")" ;;
    esac
    if [ "$7" = joined ]; then
        cat "$r"/data.bin.[0-9]* > "$r.joined"
        ! cmp -s "$r.joined" data.bin || fail "$what: the pieces on the disk are the source"
    fi

    run_tarv verify "$given"
    outcome=$5
    lines_of out.txt > out.tx
    lines_of err.txt > err.tx
    expect_eq "$what: verify" "$5" "$status"
    check_closing verify out.tx
    case $named in
    two:*) check_contradiction verify ;;
    *) [ "$5" = 2 ] || check_named verify out.tx ;;
    esac

    run_tarv merge "$given" "out$row"
    outcome=$6
    lines_of out.txt > out.tx
    lines_of err.txt > err.tx
    expect_eq "$what: merge" "$6" "$status"
    check_closing merge out.tx
    case $named in
    missing:*)
        expect_eq "$what: merge: the missing piece" "tarv: missing piece: $named_path" \
            "$(grep '^tarv: missing piece: ' err.tx || true)" ;;
    two:*) check_contradiction merge ;;
    *) check_named merge out.tx ;;
    esac
    case $7 in
    none) [ ! -e "out$row" ] || fail "$what: the merge wrote $(ls -R "out$row")" ;;
    source) cmp "out$row/data.bin" data.bin || fail "$what: the merged file is not the source" ;;
    joined) cmp "out$row/data.bin" "$r.joined" || fail "$what: the merged file is not the pieces joined" ;;
    *) fail "$what: no such output" ;;
    esac
}

rows='
# set  digests           fault      given   verify merge output named
# Each set with each kind of check file, given its first piece.
a2     md5               none       first   0 0 source -
a2     sha256            none       first   0 0 source -
a2     SHA256SUMS        none       first   0 0 source -
a2     MD5SUMS-crlf-bom  none       first   0 0 source -
a2     md5-tag           none       first   0 0 source -
a2     whole             none       first   0 0 source -
a2     none              none       first   2 3 source -
a3     md5               none       first   0 0 source -
a3     sha256            none       first   0 0 source -
a3     SHA256SUMS        none       first   0 0 source -
a3     MD5SUMS-crlf-bom  none       first   0 0 source -
a3     md5-tag           none       first   0 0 source -
a3     whole             none       first   0 0 source -
a3     none              none       first   2 3 source -
a3-1   md5               none       first   0 0 source -
a3-1   sha256            none       first   0 0 source -
a3-1   SHA256SUMS        none       first   0 0 source -
a3-1   MD5SUMS-crlf-bom  none       first   0 0 source -
a3-1   md5-tag           none       first   0 0 source -
a3-1   whole             none       first   0 0 source -
a3-1   none              none       first   2 3 source -
a4-1   md5               none       first   0 0 source -
a4-1   sha256            none       first   0 0 source -
a4-1   SHA256SUMS        none       first   0 0 source -
a4-1   MD5SUMS-crlf-bom  none       first   0 0 source -
a4-1   md5-tag           none       first   0 0 source -
a4-1   whole             none       first   0 0 source -
a4-1   none              none       first   2 3 source -
a3     md5+sha256        none       first   0 0 source -
a4-1   sums+whole        none       first   0 0 source -
a3     sha1              none       first   0 0 source -
# Given another piece, or the check file.
a2     md5               none       middle  0 0 source -
a3     SHA256SUMS        none       middle  0 0 source -
a3-1   MD5SUMS-crlf-bom  none       last    0 0 source -
a4-1   whole             none       middle  0 0 source -
a2     none              none       middle  2 3 source -
a3     none              none       last    2 3 source -
a2     md5               none       check   0 0 source -
a3     sha256            none       check   0 0 source -
a3-1   SHA256SUMS        none       check   0 0 source -
a4-1   MD5SUMS-crlf-bom  none       check   0 0 source -
a2     md5-tag           none       check   0 0 source -
a3     whole             none       check   0 0 source -
a3-1   sums+whole        none       check   0 0 source -
a4-1   SHA512SUMS        none       check   0 0 source -
# The lines in the reverse order.
a2     md5               reversed   first   0 0 source -
a3     sha256            reversed   first   0 0 source -
a3-1   SHA256SUMS        reversed   middle  0 0 source -
a4-1   MD5SUMS-crlf-bom  reversed   first   0 0 source -
a2     md5-tag           reversed   check   0 0 source -
a3     sums+whole        reversed   first   0 0 source -
# The first piece missing: a set from 0 that lost it looks like one from 1
# when nothing names piece 0.
a2     md5               no-first   middle  1 2 none   missing:1
a3     SHA256SUMS        no-first   check   1 2 none   missing:1
a3-1   MD5SUMS-crlf-bom  no-first   gone    1 2 none   missing:1
a4-1   md5-tag           no-first   middle  1 2 none   missing:1
a2     whole             no-first   middle  1 1 joined whole
a3-1   whole             no-first   check   1 2 none   missing:1
a3     none              no-first   middle  2 3 joined -
a4-1   none              no-first   middle  2 2 none   missing:1
# The third piece missing.
a2     sha256            no-middle  first   1 2 none   missing:3
a3     MD5SUMS-crlf-bom  no-middle  middle  1 2 none   missing:3
a3-1   md5-tag           no-middle  check   1 2 none   missing:3
a4-1   SHA256SUMS        no-middle  first   1 2 none   missing:3
a3     whole             no-middle  first   1 2 none   missing:3
a2     none              no-middle  first   2 2 none   missing:3
# The last piece missing: without digests of the pieces nothing tells.
a2     SHA256SUMS        no-last    first   1 2 none   missing:5
a3     md5               no-last    middle  1 2 none   missing:5
a3-1   md5-tag           no-last    first   1 2 none   missing:5
a4-1   MD5SUMS-crlf-bom  no-last    check   1 2 none   missing:5
a3-1   whole             no-last    first   1 1 joined whole
a4-1   none              no-last    first   2 3 joined -
a3-1   SHA512SUMS        no-last    first   1 2 none   missing:5
# A piece after the last: a copy of some bytes, under the next number.
a2     MD5SUMS-crlf-bom  extra      first   1 1 source extra:6
a3     md5               extra      middle  1 1 source extra:6
a3-1   sha256            extra      first   1 1 source extra:6
a4-1   md5-tag           extra      check   1 1 source extra:6
a2     whole             extra      first   1 1 joined whole
a3     none              extra      first   2 3 joined -
# One byte of the third piece turned over.
a2     md5-tag           flipped    first   1 1 joined failed:3
a3     SHA256SUMS        flipped    middle  1 1 joined failed:3
a3-1   MD5SUMS-crlf-bom  flipped    first   1 1 joined failed:3
a4-1   sha256            flipped    check   1 1 joined failed:3
a4-1   whole             flipped    first   1 1 joined whole
a3-1   none              flipped    first   2 3 joined -
a2     sha1              flipped    first   1 1 joined failed:3
# The second piece cut short by 1000 bytes.
a2     sha256            short      first   1 1 joined failed:2
a3     md5-tag           short      first   1 1 joined failed:2
a3-1   md5               short      middle  1 1 joined failed:2
a4-1   SHA256SUMS        short      first   1 1 joined failed:2
a3     whole             short      first   1 1 joined whole
a2     none              short      first   2 3 joined -
# A second check file gives the third piece the digest of the second.
a2     md5               contradict first   2 2 none   two:3
a3-1   SHA256SUMS        contradict check   2 2 none   two:3
a4-1   md5-tag           contradict middle  2 2 none   two:3
'

# Each row in a shell of its own, so that one failing row does not hide the
# others; the table reaches the loop on descriptor 3, away from tarv's input.
row=0
failed=0
exec 3<<EOF
$rows
EOF
while read -r line <&3; do
    case $line in '' | '#'*) continue ;; esac
    row=$((row + 1))
    set +e
    (set -e; check_row $line) </dev/null
    [ $? -eq 0 ] || failed=$((failed + 1))
    set -e
done
exec 3<&-
[ "$row" -gt 80 ] || fail "only $row rows were read"
[ "$failed" -eq 0 ] || fail "$failed of $row rows failed"
echo "gnu_sets: ok, $row rows"
