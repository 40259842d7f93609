/*
 * Compares computed digests with expected ones and turns the totals of a job into its last
 * sentence. CheckPiece and CheckWholeFile give a verdict together with log text, and touch no
 * tally. ClosingLine and ProvedWhole read a CheckTally that must already be filled in, and have to
 * agree on what counts as success. Nothing here keeps state between calls.
 */
#include "engine/PieceChecks.h"

#include <cstdio>

#include "engine/PieceLog.h"

PieceCheck CheckPiece(const std::vector<ExpectedDigest>* expected, const CMultiDigest& computed,
                      std::string* prefix)
{
    // An empty list counts as no digest, not as a match; the loop below would otherwise accept a
    // piece that nothing had checked.
    if (expected == nullptr || expected->empty()) {
        *prefix = "NO DIGEST : ";
        return PieceCheck::noDigest;
    }
    unsigned kinds = 0;
    // The first mismatch decides: the prefix then names that kind alone, even if earlier kinds
    // matched.
    for (const ExpectedDigest& digest : *expected) {
        const char* hex = computed.Hex(digest.kind);
        // A damaged line (no digest text) matches nothing.
        if (!SameDigest(hex, digest.hex)) {
            *prefix = std::string(NameOf(digest.kind)) + " FAILED : " + hex + " *";
            return PieceCheck::failed;
        }
        kinds |= KindBit(digest.kind);
    }
    *prefix = KindNames(kinds) + " OK : ";
    return PieceCheck::matched;
}

bool CheckWholeFile(const std::vector<ExpectedDigest>& expected, const CMultiDigest& computed,
                    const std::string& file, std::vector<std::string>* lines)
{
    // Unlike CheckPiece, this goes on after a mismatch, so each digest gets its line. Lines are
    // appended to what the caller holds; an empty list adds none and returns true.
    bool all = true;
    for (const ExpectedDigest& digest : expected) {
        const char* hex = computed.Hex(digest.kind);
        if (SameDigest(hex, digest.hex)) {
            lines->push_back(std::string(NameOf(digest.kind)) + " OK : " + file + " (" + digest.origin + ")");
        } else {
            all = false;
            lines->push_back(std::string(NameOf(digest.kind)) + " FAILED : " + hex + " * " + file + " (" +
                             digest.origin + " gives " + (digest.hex.empty() ? "no digest" : digest.hex) + ")");
        }
    }
    return all;
}

std::string KindNames(unsigned kinds)
{
    std::string names;
    // This list fixes the order, whatever order the digests came in: the bits of SHA256 and MD5
    // give "MD5+SHA256", and 0 gives an empty text.
    for (DigestKind kind : {DigestKind::md5, DigestKind::sha1, DigestKind::sha256, DigestKind::sha512})
        if (kinds & KindBit(kind))
            names += (names.empty() ? "" : "+") + std::string(NameOf(kind));
    return names;
}

namespace {

// The count of failed pieces, and a length that is not the source's: in the
// words every Tarvell has used when MD5 alone checked the pieces.
std::string FailedLine(const CheckTally& tally)
{
    // An exact comparison: MD5 together with another kind takes the wording below.
    if (tally.pieceKinds == KindBit(DigestKind::md5))
        return SummaryLine(tally.failed, tally.count, tally.lengthFailed);
    char line[160];
    // Callers come here only with a failed piece or a failed length, so no failed piece means that
    // the length failed.
    if (tally.failed == 0)
        std::snprintf(line, sizeof line, "%d file(s) checked OK, but the length check failed.", tally.count);
    else
        std::snprintf(line, sizeof line,
                      tally.lengthFailed ? "%d of %d file(s) failed their check, and the length check."
                                         : "%d of %d file(s) failed their check.",
                      tally.failed, tally.count);
    return line;
}

}  // namespace

bool ProvedWhole(const CheckTally& tally)
{
    // Pieces without a digest are allowed once the joined file's digest matched: 2 unchecked of 5
    // pass with wholeChecked set and wholeFailed clear. A condition changed here must change in
    // ClosingLine too.
    return tally.verifying && tally.failed == 0 && !tally.lengthFailed && !tally.wholeFailed &&
           tally.notNamed.empty() && !tally.partial && (tally.unchecked == 0 || tally.wholeChecked);
}

std::string ClosingLine(const CheckTally& tally)
{
    char line[1024];
    if (tally.partial) {
        // The suffix stays empty after a failure, because the failure sentence is put in front
        // below.
        std::snprintf(line, sizeof line, "Pieces %s to %s %s, %d of the set's %d%s: not the whole file.",
                      tally.from.c_str(), tally.to.c_str(), tally.verb, tally.count, tally.setCount,
                      !tally.verifying                               ? ", nothing checked"
                      : tally.failed != 0 || tally.lengthFailed     ? ""
                      : tally.unchecked != 0                         ? ", not all of them checked"
                                                                     : ", all checked OK");
        std::string text = line;
        if (tally.verifying && tally.failed != 0) {
            CheckTally failed = tally;
            failed.lengthFailed = false;  // no length is compared for part of a set
            text = FailedLine(failed) + " " + text;
        }
        return text;
    }
    if (!tally.verifying)
        return kNothingCheckedLine;
    // The order of these tests sets which problem is reported; piece and length failures come
    // before the rest.
    if (tally.failed != 0 || tally.lengthFailed) {
        std::string text = FailedLine(tally);
        if (tally.wholeFailed)
            text += " The whole file's digest failed too.";
        return text;
    }
    if (tally.wholeFailed) {
        if (tally.unchecked == 0)
            return "Every piece checked OK, but the whole file's digest failed.";
        std::snprintf(line, sizeof line, "The whole file's digest failed; %d of %d piece(s) have no digest of their own.",
                      tally.unchecked, tally.count);
        return line;
    }
    if (!tally.notNamed.empty())
        return "The set and its digests disagree: " + tally.notNamed +
               " lies beside the set, and no check file names it.";
    if (tally.unchecked != 0 && !tally.wholeChecked) {
        std::snprintf(line, sizeof line, "%d of %d piece(s) have no digest: the file is not proved whole.",
                      tally.unchecked, tally.count);
        return line;
    }
    // Reached exactly when ProvedWhole is true.
    return SummaryLine(0, tally.count);
}
