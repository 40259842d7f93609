// The string table read without user32: every string the test program's
// own table holds reads as LoadStringW reads it, and what the table lacks
// reads as empty.
#include <gtest/gtest.h>

#include <string>

#include "framework/StringResource.h"
#include "framework/Utf8.h"

TEST(StringResource, ReadsEveryStringAsLoadStringDoes)
{
    HMODULE module = GetModuleHandleW(nullptr);
    int present = 0;
    for (UINT id = 0; id <= 0xFFFF; ++id) {
        const wchar_t* text = nullptr;
        int length = LoadStringW(module, id, reinterpret_cast<wchar_t*>(&text), 0);
        std::string expected = length > 0 ? Utf8(text, static_cast<size_t>(length)) : std::string();
        ASSERT_EQ(expected, LoadStringResource(module, id)) << "string " << id;
        present += length > 0;
    }
    // The reports of file errors alone are more than a dozen strings.
    EXPECT_GT(present, 12);
}
