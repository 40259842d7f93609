# The README's recipes for Linux, run as they are printed there: md5sum -c
# of the digest lines, and the join by the descriptor's count, on a set of
# more than 999 pieces beside a higher piece that an earlier split left.
. "$(dirname "$0")/common.inc"

readme="$here/../../README.md"
# The lines of the README's block that joins the pieces, from its "n=" on.
recipe=$(sed -n '/^n=\$(sed -n 2p movie.avi.tarv.ini/,/^seq -f/p' "$readme")
[ "$(printf '%s\n' "$recipe" | wc -l)" -eq 2 ] || fail "the README's join recipe was not found: [$recipe]"

mkdir pieces
head -c 1100 /dev/urandom > movie.avi
run_tarv split movie.avi pieces 1
expect_eq "split status" 0 "$status"
cd pieces
echo stale > movie.avi.1200  # from an earlier, longer split
tail -n +4 movie.avi.tarv.ini | md5sum -c --quiet || fail "md5sum -c refuses the digest lines"
sh -c "set -e; $recipe"
cmp movie.avi ../movie.avi || fail "the README's join does not give the source back"
cd ..

echo "readme_recipes: ok"
