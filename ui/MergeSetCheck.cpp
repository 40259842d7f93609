#include "ui/MergeSetCheck.h"

#include <cstdint>
#include <cstdio>

#include "framework/Path.h"
#include "pieces/PieceNames.h"

namespace {

const char kDigestsContradict[] = "檢查碼互相矛盾, 無法合併:\n%s";
const char kUnfinished[] = "分割未完成: 描述檔 %s 只列出 %d / %d 個分割檔. 只合併列出的分割檔.";
const char kUnfinishedNothing[] = "分割未完成: 描述檔 %s 只列出 %d / %d 個分割檔, 沒有可合併的分割檔.";
const char kBeforeTheSet[] = "分割檔組從 %s 開始.";
const char kPastTheSet[] = "分割檔組只有 %d 個分割檔 (到 %s): 分割檔數目最多為 %d.";

}  // namespace

MergeSetVerdict JudgeMergeOfSet(const PieceSet& set, int start, int count)
{
    MergeSetVerdict verdict;
    char text[2 * kPathBytes + 256];
    if (!set.digests.Contradictions().empty()) {
        std::string lines;
        for (const std::string& line : set.digests.Contradictions())
            lines += line + "\n";
        std::snprintf(text, sizeof text, kDigestsContradict, lines.c_str());
        verdict.refused = true;
    } else if (set.countKnown && start < set.first) {
        std::snprintf(text, sizeof text, kBeforeTheSet, NamePart(set.PiecePath(set.first)).c_str());
        verdict.refused = true;
    } else if (set.unfinished) {
        // Only the pieces the descriptor lists are joined, if any.
        verdict.refused = set.listed == 0 || start > set.LastJoinable();
        std::snprintf(text, sizeof text, verdict.refused ? kUnfinishedNothing : kUnfinished, set.descriptor.c_str(),
                      set.listed, set.count);
    } else if (set.countKnown && static_cast<int64_t>(start) + count - 1 > set.Last()) {
        std::snprintf(text, sizeof text, kPastTheSet, set.count, NamePart(set.PiecePath(set.Last())).c_str(),
                      set.Contains(start) ? set.Last() - start + 1 : 0);
        verdict.refused = true;
    } else {
        return verdict;
    }
    verdict.box = text;
    return verdict;
}

PieceSet SetOfTypedPiece(const std::string& firstPiece)
{
    PathParts parts = DividePath(firstPiece);
    PieceSet set;
    if (!IsSuffixOfWidth(parts.ext, kOwnPieceWidth) && parts.ext.size() >= 2)
        set.width = static_cast<int>(parts.ext.size() - 1);
    set.first = StartNumberIn(parts, set.width);
    return set;
}
