#include "framework/MbcsText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

// The literals below are compiled to code page 950: "成" is A6 A8 and "功"
// is A5 5C, whose second byte is the code of '\\'. "\xA5" alone is a lead
// byte without its second byte.

namespace {

TEST(MbcsText, LiteralsAndCodePageAreBig5)
{
    // Without these the other tests of this file prove nothing.
    EXPECT_EQ(std::string("\xA5\x5C"), std::string("功"));
    EXPECT_EQ(std::string("\xA6\xA8"), std::string("成"));
    EXPECT_NE(IsDBCSLeadByte(0xA5), 0);
    EXPECT_NE(IsDBCSLeadByte(0xA6), 0);
    EXPECT_EQ(IsDBCSLeadByte('\\'), 0);
}

struct FindLastOfCase {
    const char* text;
    int expected;  // offset of the character found, -1 for none
};

TEST(MbcsText, FindLastOfStepsOverDoubleByteCharacters)
{
    const FindLastOfCase cases[] = {
        {"C:\\data\\movie.avi", 7},
        {"C:movie.avi", 1},
        {"\\movie.avi", 0},
        {"movie.avi", -1},
        {"", -1},
        {"D:\\成功.avi", 2},        // not the 5C of "功" at offset 6
        {"成功.avi", -1},
        {"D:\\功", 2},              // a trail byte 5C as the last byte
        {"成功\\片.avi", 4},        // the scan goes on after double-byte text
        {"a:b\\c" "\xA5", 3},       // a lone lead byte at the end
    };
    for (const FindLastOfCase& c : cases) {
        SCOPED_TRACE(c.text);
        const char* found = MbcsFindLastOf(c.text, "\\:");
        if (c.expected < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, c.text + c.expected);
    }
}

struct FitLengthCase {
    const char* text;
    size_t maxBytes;
    size_t expected;
};

TEST(MbcsText, FitLengthCutsAtCharacterBoundaries)
{
    const FitLengthCase cases[] = {
        {"abc", 2, 2},
        {"abc", 3, 3},
        {"abc", 10, 3},
        {"", 5, 0},
        {"成功", 4, 4},
        {"成功", 3, 2},   // "功" does not fit and is left out whole
        {"成功", 1, 0},
        {"成功", 0, 0},
        {"a成b", 2, 1},
        {"a成b", 3, 3},
        {"ab" "\xA5", 3, 3},  // the lone lead byte at the end is one byte
        {"ab" "\xA5", 2, 2},
    };
    for (const FitLengthCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.maxBytes));
        EXPECT_EQ(MbcsFitLength(c.text, c.maxBytes), c.expected);
    }
}

struct CopyCase {
    const char* src;
    size_t dstSize;
    const char* expected;
    bool whole;
};

TEST(MbcsText, CopyCutsAtCharacterBoundariesAndStaysInItsBuffer)
{
    const CopyCase cases[] = {
        {"movie", 10, "movie", true},
        {"movie", 6, "movie", true},
        {"movie", 5, "movi", false},
        {"movie", 1, "", false},
        {"", 1, "", true},
        {"a成功", 6, "a成功", true},
        {"a成功", 5, "a成", false},
        {"a成功", 4, "a成", false},
        {"成", 2, "", false},
        {"ab" "\xA5", 4, "ab" "\xA5", true},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " into " + std::to_string(c.dstSize));
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(MbcsCopy(buffer, c.dstSize, c.src), c.whole);
        EXPECT_STREQ(buffer, c.expected);
        for (size_t i = c.dstSize; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written";
    }
}

}  // namespace
