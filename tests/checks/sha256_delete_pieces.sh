# tarv split --sha256 against GNU sha256sum, and tarv merge --delete-pieces:
# the digest file that sha256sum -c accepts in the joined file's folder and
# that the merge checks, and what a merge removes or keeps of the set.
. "$(dirname "$0")/common.inc"

mkdir src
head -c 9437184 /dev/urandom > src/data.bin   # 9 MiB: pieces of 4 + 4 + 1 MiB
desc='set\data.bin.tarv.ini'
set_files="data.bin.001 data.bin.002 data.bin.003 data.bin.sha256 data.bin.tarv.ini"
expect_set() {  # what, the names the set's folder must hold
    expect_eq "$1" "$2" "$(ls set | tr '\n' ' ' | sed 's/ $//')"
}

run_tarv split 'src\data.bin' set 4M --sha256
expect_eq "split status" 0 "$status"
expect_set "split" "$set_files"
expect_eq "digest line" "$(cd src && sha256sum -b data.bin)" "$(cat set/data.bin.sha256)"
expect_eq "one line, LF" "1 0" "$(wc -l < set/data.bin.sha256) $(tr -cd '\r' < set/data.bin.sha256 | wc -c)"
(cd src && sha256sum -c --strict --quiet ../set/data.bin.sha256) || fail "sha256sum -c rejected the digest file"

# The merge checks the joined file against it, and so does sha256sum -c in
# the joined file's folder.
echo "the user's" > set/notes.txt
run_tarv merge "$desc" joined
expect_eq "merge status" 0 "$status"
grep -q '^SHA256 OK : joined\\data\.bin (set\\data\.bin\.sha256 line 1)' out.txt ||
    fail "the joined file's digest is not checked: $(cat out.txt)"
cmp joined/data.bin src/data.bin || fail "the joined file differs from the source"
(cd joined && sha256sum -c --strict --quiet ../set/data.bin.sha256) || fail "sha256sum -c rejected the joined file"

# A wrong digest: the merge fails, sha256sum -c too, and nothing is removed.
cp set/data.bin.sha256 good.sha256
printf '%064d *data.bin\n' 0 > set/data.bin.sha256
run_tarv merge "$desc" wrong --delete-pieces
expect_eq "wrong digest status" 1 "$status"
grep -q '^SHA256 FAILED : ' out.txt || fail "the wrong digest is not named: $(cat out.txt)"
expect_eq "wrong digest refusal" "tarv: --delete-pieces: nothing was removed: the joined file's digest failed" \
    "$(tail -n 1 err.txt | tr -d '\r')"
(cd wrong && sha256sum -c --status ../set/data.bin.sha256) && fail "sha256sum -c took the wrong digest"
expect_set "after a wrong digest" "$set_files notes.txt"
cp good.sha256 set/data.bin.sha256

# A damaged piece: joined, not proved, nothing removed.
cp set/data.bin.002 good.002
printf 'X' | dd of=set/data.bin.002 bs=1 seek=4321 conv=notrunc status=none
run_tarv merge "$desc" damaged --delete-pieces
expect_eq "damaged piece status" 1 "$status"
expect_eq "damaged piece refusal" "tarv: --delete-pieces: nothing was removed: 1 piece(s) failed their check" \
    "$(tail -n 1 err.txt | tr -d '\r')"
expect_set "after a damaged piece" "$set_files notes.txt"
cp good.002 set/data.bin.002

# Without checks nothing could prove the join: refused before it starts.
run_tarv merge "$desc" unchecked --delete-pieces --no-check
expect_eq "--no-check status" 2 "$status"
grep -q '^tarv: --delete-pieces removes the pieces only once their digests prove the join' err.txt ||
    fail "--no-check with --delete-pieces is not refused: $(cat err.txt)"
[ -e unchecked ] && fail "a refused merge made its destination"
expect_set "after --no-check" "$set_files notes.txt"

# A proved join, into the set's own folder: the pieces, the descriptor and
# the digest file go; the user's file stays, and so does the joined file.
run_tarv merge "$desc" set --delete-pieces
expect_eq "proved merge status" 0 "$status"
expect_eq "removal line" "Removed the set's 3 piece(s), 1 check file(s) and the descriptor." \
    "$(tail -n 1 out.txt | tr -d '\r')"
expect_set "after a proved merge" "data.bin notes.txt"
cmp set/data.bin src/data.bin || fail "the joined file differs from the source"
rm set/data.bin

# A name beyond ASCII is written as sha256sum reads it on the disk: UTF-8
# (功 is A5 5C in code page 950, a backslash to the tools).
head -c 3000 /dev/urandom > src/成功.bin
run_tarv split 'src\成功.bin' wide 1K --sha256
expect_eq "wide split status" 0 "$status"
expect_eq "wide digest line" "$(cd src && sha256sum -b 成功.bin)" "$(cat wide/成功.bin.sha256)"
(cd src && sha256sum -c --strict --quiet ../wide/成功.bin.sha256) || fail "sha256sum -c rejected a wide name"
run_tarv merge 'wide\成功.bin.tarv.ini' wide --delete-pieces
expect_eq "wide merge status" 0 "$status"
expect_eq "wide set after the merge" "成功.bin" "$(ls wide)"
cmp wide/成功.bin src/成功.bin || fail "the wide joined file differs from its source"

# A resumed split reads the whole source too: it writes the digest afresh,
# over one that a split of another source left.
run_tarv split 'src\data.bin' set 4M
printf '%064d *data.bin\n' 0 > set/data.bin.sha256
rm set/data.bin.002
run_tarv split 'src\data.bin' set 4M --resume --sha256
expect_eq "resume status" 0 "$status"
expect_eq "resume report" "2 piece(s) kept, 1 written" "$(tail -n 1 out.txt | tr -d '\r')"
(cd src && sha256sum -c --strict --quiet ../set/data.bin.sha256) || fail "sha256sum -c rejected the resumed digest"

echo "sha256_delete_pieces: ok"
