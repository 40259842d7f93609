// The order and repetition of packets in par2's files, as read from par2
// 0.8.1's own (the check par2_peer holds whole files against it).
#include <gtest/gtest.h>

#include "recovery/Par2Layout.h"

namespace {

// The count of critical packets behind each recovery slice.
std::vector<size_t> Runs(const std::vector<Par2LayoutItem>& items)
{
    std::vector<size_t> runs;
    for (const Par2LayoutItem& item : items) {
        if (item.kind == Par2LayoutItem::kRecovery)
            runs.push_back(0);
        else if (item.kind == Par2LayoutItem::kCritical && !runs.empty())
            ++runs.back();
    }
    return runs;
}

}  // namespace

TEST(Par2Layout, CopiesOfTheCriticalPackets)
{
    struct Case {
        uint32_t slices, copies;
    } cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {7, 3}, {8, 4}, {9, 4}, {15, 4}, {16, 5},
        {31, 5}, {32, 6}, {127, 7}, {128, 8}, {1000, 10}, {1024, 11}, {2048, 12}, {3000, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.copies, Par2CriticalCopies(c.slices)) << c.slices;
}

TEST(Par2Layout, IndexHoldsOneCopyAndTheCreator)
{
    std::vector<Par2LayoutItem> items = Par2FileLayout(7, 0);
    ASSERT_EQ(8u, items.size());
    for (size_t j = 0; j < 7; ++j) {
        EXPECT_EQ(Par2LayoutItem::kCritical, items[j].kind);
        EXPECT_EQ(j, items[j].index);
    }
    EXPECT_EQ(Par2LayoutItem::kCreator, items.back().kind);
}

// Recovery slices first, each followed by its share of the copies; the
// copies in order, one after another; the creator last.
TEST(Par2Layout, CopiesSpreadBehindTheRecoverySlices)
{
    struct Case {
        size_t critical;
        uint32_t slices;
        std::vector<size_t> runs;
    } cases[] = {
        {7, 1, {7}},
        {7, 2, {7, 7}},
        {7, 4, {5, 5, 5, 6}},
        {7, 8, {3, 4, 3, 4, 3, 4, 3, 4}},
        {5, 3, {3, 3, 4}},
        {5, 7, {2, 2, 2, 2, 2, 2, 3}},
        {81, 5, {48, 49, 48, 49, 49}},
        {5, 31, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<Par2LayoutItem> items = Par2FileLayout(c.critical, c.slices);
        SCOPED_TRACE(testing::Message() << c.critical << " critical, " << c.slices << " slices");
        EXPECT_EQ(c.runs, Runs(items));
        EXPECT_EQ(Par2LayoutItem::kRecovery, items.front().kind);
        EXPECT_EQ(Par2LayoutItem::kCreator, items.back().kind);
        size_t critical = 0, recovery = 0;
        for (const Par2LayoutItem& item : items) {
            if (item.kind == Par2LayoutItem::kCritical) {
                EXPECT_EQ(critical++ % c.critical, item.index);
            } else if (item.kind == Par2LayoutItem::kRecovery) {
                EXPECT_EQ(recovery++, item.index);
            }
        }
        EXPECT_EQ(c.critical * Par2CriticalCopies(c.slices), critical);
        EXPECT_EQ(c.slices, recovery);
    }
}
