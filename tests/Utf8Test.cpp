// The conversions between the program's UTF-8 texts and Windows' UTF-16,
// and to and from code page 950: exact both ways, nothing replaced.
#include "framework/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, WideAndBackGiveTheSameText)
{
    const struct {
        const char* what;
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {"ASCII", L"movie.avi", "movie.avi"},
        {"Latin", L"caf\u00E9", "caf\xC3\xA9"},
        {"Chinese", L"\u6210\u529F", "\xE6\x88\x90\xE5\x8A\x9F"},
        {"a surrogate pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        // Windows allows a lone surrogate in a name: it keeps a form of its
        // own, so that no two names become the same text.
        {"a lone high surrogate", std::wstring(L"a\xD83D" L"b"), "a\xED\xA0\xBD" "b"},
        {"a lone low surrogate", std::wstring(L"\xDE00"), "\xED\xB8\x80"},
        {"the replacement character itself", L"\uFFFD", "\xEF\xBF\xBD"},
        {"empty", L"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.utf8, Utf8(c.wide));
        EXPECT_EQ(c.wide, Wide(c.utf8));
        EXPECT_EQ(c.wide.size(), Utf16Length(c.utf8));
    }
    EXPECT_NE(Utf8(std::wstring(L"\xD83D")), Utf8(std::wstring(L"\xFFFD")));
}

TEST(Utf8, FitLengthCutsOnlyBetweenCharacters)
{
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z: units 1, 1, 2, 1
    const struct {
        size_t units, bytes, expected;
    } cases[] = {
        {0, std::string::npos, 0}, {1, std::string::npos, 1}, {2, std::string::npos, 3},
        {3, std::string::npos, 3},  // half a pair is not taken
        {4, std::string::npos, 7},  {5, std::string::npos, 8}, {99, std::string::npos, 8},
        {99, 2, 1},  // "é" takes two bytes, and only one is left
        {99, 6, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units, " << c.bytes << " bytes");
        EXPECT_EQ(c.expected, Utf8FitLength(text, c.units, c.bytes));
    }
    char small[4];
    EXPECT_FALSE(Utf8Copy(small, sizeof small, text));
    EXPECT_EQ(std::string("a\xC3\xA9"), small);
}

TEST(Utf8, ValidityIsStrict)
{
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},                // cut short
        {"\xA9", false},                // a continuation alone
        {"\xC0\xAF", false},            // an overlong '/'
        {"\xE0\x80\xAF", false},        // another
        {"\xED\xA0\xBD", false},        // a surrogate
        {"\xF4\x90\x80\x80", false},    // above U+10FFFF
        {"\xA6\xA8\xA5\x5C", false},    // code page 950's "成功"
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, IsValidUtf8(c.bytes.data(), c.bytes.size())) << testing::PrintToString(c.bytes);
}

// Code page 950 with no best fit: a character without a form there is
// refused, never turned into a look-alike ("é" into "e").
TEST(Utf8, CodePage950IsExactOrRefused)
{
    const struct {
        const char* what;
        std::string text;
        bool encodes;
        std::string bytes;
    } cases[] = {
        {"ASCII", "movie.avi", true, "movie.avi"},
        {"a trail byte of 5C", "成功", true, "\xA6\xA8\xA5\x5C"},
        {"a full-width colon", "：", true, "\xA1\x47"},
        {"Latin with an accent", "café", false, ""},
        {"a-umlaut", "ä", false, ""},
        {"Cyrillic", "Привет", false, ""},
        {"an emoji", "😀", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = "stale";
        EXPECT_EQ(c.encodes, EncodeCodePage(950, c.text, &bytes));
        EXPECT_EQ(c.bytes, bytes);
        if (c.encodes) {
            std::string back;
            ASSERT_TRUE(DecodeCodePage(950, bytes, &back));
            EXPECT_EQ(c.text, back);
        }
    }
    std::string text;
    EXPECT_FALSE(DecodeCodePage(950, "a\xA6", &text));  // a lead byte without its trail
}

}  // namespace
