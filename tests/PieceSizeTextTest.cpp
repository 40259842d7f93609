// The size field's text read as a piece size, in the rules the dialog's own
// table (SplitterDlgTest) does not reach through its labels.
#include <gtest/gtest.h>

#include "ui/PieceSizeText.h"

namespace {

TEST(PieceSizeText, ReadsTheFieldAsAtoiWouldWithoutWrapping)
{
    const struct {
        const char* text;
        SizeUnit unit;
        int bytes;
    } cases[] = {
        {" \t\r\n7", SizeUnit::bytes, 7},   // blanks before the number
        {"+7", SizeUnit::bytes, 7},         // a sign of its own
        {"7 MB", SizeUnit::kilobytes, 7 << 10},  // the digits up to the first other character
        {"- 5", SizeUnit::bytes, 0},        // a sign with no digits after it
        {"-0", SizeUnit::bytes, 0},
        {"1", SizeUnit::none, 0},           // no unit chosen yet: no size
        {"2047", SizeUnit::megabytes, 2047 << 20},
        {"4294967297", SizeUnit::bytes, 0}, // 2^32 + 1 is not 1
        {"2147483647", SizeUnit::bytes, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, PieceSizeOf(c.text, c.unit)) << "\"" << c.text << "\"";
}

}  // namespace
