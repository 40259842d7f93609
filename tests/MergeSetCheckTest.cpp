// What the main dialog says of a merge before it starts, from the set its
// first-piece field names: each row a set, where the merge starts and how
// many pieces it takes, and the refusal or notice that comes of it.
#include <gtest/gtest.h>

#include <string>

#include "ui/MergeSetCheck.h"

namespace {

// A descriptor's set of `count` pieces "C:\\in\\m.bin.001" on, of which a
// split that did not finish listed `listed` (all when -1).
PieceSet DescriptorSet(int count, int listed = -1)
{
    PieceSet set;
    set.descriptor = "C:\\in\\m.bin.tarv.ini";
    set.prefix = "C:\\in\\m.bin";
    set.count = count;
    set.countKnown = true;
    set.unfinished = listed >= 0;
    set.listed = listed;
    return set;
}

PieceSet Contradicting()
{
    PieceSet set = DescriptorSet(3);
    set.digests.AddPiece(2, {DigestKind::md5, std::string(32, 'a'), "m.bin.tarv.ini line 3"});
    set.digests.AddPiece(2, {DigestKind::md5, std::string(32, 'b'), "MD5SUMS line 2"});
    return set;
}

PieceSet GnuSetFromZero(int count)
{
    PieceSet set;
    set.prefix = "C:\\in\\x";
    set.width = 2;
    set.first = 0;
    set.count = count;
    set.countKnown = true;
    return set;
}

TEST(MergeSetCheck, RefusesOrWarnsAsTheSetSays)
{
    const struct {
        const char* name;
        PieceSet set;
        int start, count;
        bool refused;
        const char* box;  // the start of the box's text; empty: no box
    } cases[] = {
        {"the whole set", DescriptorSet(3), 1, 3, false, ""},
        {"a run inside it", DescriptorSet(5), 2, 3, false, ""},
        {"a count past its end", DescriptorSet(3), 2, 3, true, "分割檔組只有 3 個分割檔 (到 m.bin.003): 分割檔數目最多為 2."},
        {"a start past its end", DescriptorSet(3), 4, 1, true, "分割檔組只有 3 個分割檔 (到 m.bin.003): 分割檔數目最多為 0."},
        {"a start before its first", GnuSetFromZero(4), -1, 1, true, "分割檔組從 x.00 開始."},
        {"digests that contradict", Contradicting(), 1, 3, true, "檢查碼互相矛盾, 無法合併:\n"},
        {"an unfinished split, from a listed piece", DescriptorSet(5, 2), 2, 5, false,
         "分割未完成: 描述檔 C:\\in\\m.bin.tarv.ini 只列出 2 / 5 個分割檔. 只合併列出的分割檔."},
        {"an unfinished split, from past its listed pieces", DescriptorSet(5, 2), 3, 1, true,
         "分割未完成: 描述檔 C:\\in\\m.bin.tarv.ini 只列出 2 / 5 個分割檔, 沒有可合併的分割檔."},
        {"an unfinished split that listed none", DescriptorSet(5, 0), 1, 5, true,
         "分割未完成: 描述檔 C:\\in\\m.bin.tarv.ini 只列出 0 / 5 個分割檔, 沒有可合併的分割檔."},
        {"a count that goes past what 32 bits hold", DescriptorSet(3), 2, 2147483647, true,
         "分割檔組只有 3 個分割檔"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MergeSetVerdict verdict = JudgeMergeOfSet(c.set, c.start, c.count);
        EXPECT_EQ(c.refused, verdict.refused);
        EXPECT_EQ(0u, verdict.box.find(c.box)) << verdict.box;
        EXPECT_EQ(std::string(c.box).empty(), verdict.box.empty()) << verdict.box;
    }
    // The contradiction names both lines.
    MergeSetVerdict verdict = JudgeMergeOfSet(Contradicting(), 1, 3);
    EXPECT_NE(std::string::npos, verdict.box.find("m.bin.tarv.ini line 3")) << verdict.box;
    EXPECT_NE(std::string::npos, verdict.box.find("MD5SUMS line 2")) << verdict.box;
}

TEST(MergeSetCheck, APieceWithNoSetIsNamedAsItWasTyped)
{
    const struct {
        const char* typed;
        int width, first;
    } cases[] = {
        {"A:\\movie.avi.001", 3, 1},
        {"A:\\movie.avi.004", 3, 4},
        {"A:\\movie.avi.1000", 3, 1000},  // outgrown width 3, not a width of 4
        {"A:\\x.07", 2, 7},
        {"A:\\x.00000", 5, 0},
    };
    for (const auto& c : cases) {
        PieceSet set = SetOfTypedPiece(c.typed);
        EXPECT_EQ(c.width, set.width) << c.typed;
        EXPECT_EQ(c.first, set.first) << c.typed;
        EXPECT_TRUE(set.digests.Empty());
    }
}

}  // namespace
