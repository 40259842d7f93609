// Which files a recovery job may make: names and marked names up to 255
// UTF-16 units, paths and marked paths up to the longest path, counted in
// UTF-16 units (a character past the basic plane counts two). Paths this
// long cannot be made on the disks the tests write to, so they are texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/Path.h"
#include "recovery/MadeNameFit.h"

namespace {

std::string Repeat(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// A path of `units` UTF-16 units under C:\, of folders of 200 characters,
// ending in `name`.
std::string PathOfLength(size_t units, const std::string& name)
{
    std::string path = "C:";
    while (path.size() + 1 + 200 + 1 + name.size() <= units)
        path += "\\" + std::string(200, 'd');
    path += "\\" + std::string(units - path.size() - 2 - name.size(), 'e');
    return path + "\\" + name;
}

TEST(MadeNameFitTest, SaysWhichFileCannotBeMadeAndWhy)
{
    const std::string smiley = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const std::string emptyText;
    struct Case {
        const char* what;
        std::string path;
        std::string named;  // the path the refusal names, empty when it fits
        std::string why;
    };
    const Case cases[] = {
        {"a name whose marked name is 255 units", "D:\\out\\" + std::string(245, 'n'), emptyText, emptyText},
        {"one more: the marked name is refused", "D:\\out\\" + std::string(246, 'n'),
         "D:\\out\\" + std::string(246, 'n') + ".tarv-part", "its name has 256 characters"},
        {"a name of 256 units itself", "D:\\out\\" + std::string(256, 'n'), "D:\\out\\" + std::string(256, 'n'),
         "its name has 256 characters"},
        {"characters of two units, 245 in all", "D:\\" + Repeat(smiley, 122) + "a", emptyText, emptyText},
        {"characters of two units, 246 in all", "D:\\" + Repeat(smiley, 123), "D:\\" + Repeat(smiley, 123) + ".tarv-part",
         "its name has 256 characters"},
        {"a path whose marked path is the longest", PathOfLength(kMaxPathUnits - 10, "a.par2"), emptyText, emptyText},
        {"one more: the marked path is refused", PathOfLength(kMaxPathUnits - 9, "a.par2"),
         PathOfLength(kMaxPathUnits - 9, "a.par2") + ".tarv-part", "the path is longer than the system takes"},
    };
    for (const Case& c : cases) {
        std::string refusal = UnmakeableFileRefusal({"D:\\out\\short.par2", c.path});
        // The end of what is said: the paths are too long to show whole.
        const std::string said = refusal.substr(refusal.size() - std::min<size_t>(refusal.size(), 120));
        if (c.named.empty()) {
            EXPECT_TRUE(refusal.empty()) << c.what << ": " << said;
            continue;
        }
        EXPECT_EQ(0u, refusal.find(c.named + " cannot be made: ")) << c.what << ": " << said;
        EXPECT_NE(std::string::npos, refusal.find(c.why)) << c.what << ": " << said;
    }
}

// The first that cannot be made is named, of several.
TEST(MadeNameFitTest, NamesTheFirstThatCannotBeMade)
{
    const std::string first = "D:\\" + std::string(250, 'a');
    const std::string second = "D:\\" + std::string(260, 'b');
    EXPECT_EQ(0u, UnmakeableFileRefusal({"D:\\fits", first, second}).find(first + ".tarv-part cannot be made"));
    // Without the mark, only a name past 255 units is refused.
    EXPECT_EQ("", UnmakeablePathRefusal(first));
    EXPECT_EQ(0u, UnmakeablePathRefusal(second).find(second + " cannot be made: its name has 260 characters"));
}

}  // namespace
