#include "engine/PieceChecks.h"

#include <cstdio>

#include "engine/PieceSetPaths.h"

PieceCheck CheckPiece(const std::vector<ExpectedDigest>* expected, const CMultiDigest& computed,
                      std::string* prefix)
{
    if (expected == nullptr || expected->empty()) {
        *prefix = "NO DIGEST : ";
        return PieceCheck::noDigest;
    }
    std::string kinds;
    for (const ExpectedDigest& digest : *expected) {
        const char* hex = computed.Hex(digest.kind);
        // A damaged line (no digest text) matches nothing.
        if (!SameDigest(hex, digest.hex)) {
            *prefix = std::string(NameOf(digest.kind)) + " FAILED : " + hex + " *";
            return PieceCheck::failed;
        }
        if (kinds.find(NameOf(digest.kind)) == std::string::npos)
            kinds += (kinds.empty() ? "" : "+") + std::string(NameOf(digest.kind));
    }
    *prefix = kinds + " OK : ";
    return PieceCheck::matched;
}

bool CheckWholeFile(const std::vector<ExpectedDigest>& expected, const CMultiDigest& computed,
                    const std::string& file, std::vector<std::string>* lines)
{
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

bool ProvedWhole(const CheckTally& tally)
{
    return tally.verifying && tally.failed == 0 && !tally.lengthFailed && !tally.wholeFailed &&
           tally.notNamed.empty() && !tally.partial && (tally.unchecked == 0 || tally.wholeChecked);
}

std::string ClosingLine(const CheckTally& tally)
{
    char line[1024];
    if (tally.partial) {
        std::snprintf(line, sizeof line, "Pieces %s to %s %s, %d of the set's %d%s: not the whole file.",
                      tally.from.c_str(), tally.to.c_str(), tally.verb, tally.count, tally.setCount,
                      !tally.verifying                               ? ", nothing checked"
                      : tally.failed != 0 || tally.lengthFailed     ? ""
                      : tally.unchecked != 0                         ? ", not all of them checked"
                                                                     : ", all checked OK");
        std::string text = line;
        if (tally.verifying && tally.failed != 0)
            text = SummaryLine(tally.failed, tally.count) + " " + text;
        return text;
    }
    if (!tally.verifying)
        return kNothingCheckedLine;
    if (tally.failed != 0 || tally.lengthFailed) {
        std::string text = SummaryLine(tally.failed, tally.count, tally.lengthFailed);
        if (tally.wholeFailed)
            text += " The whole file's digest failed too.";
        return text;
    }
    if (tally.wholeFailed)
        return "Every piece checked OK, but the whole file's digest failed.";
    if (!tally.notNamed.empty())
        return "The set and its digests disagree: " + tally.notNamed +
               " lies beside the set, and no check file names it.";
    if (tally.unchecked != 0 && !tally.wholeChecked) {
        std::snprintf(line, sizeof line, "%d of %d piece(s) have no digest: the file is not proved whole.",
                      tally.unchecked, tally.count);
        return line;
    }
    return SummaryLine(0, tally.count);
}
