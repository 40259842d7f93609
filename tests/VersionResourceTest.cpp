// tarv's own reading of a version resource, against what the system's
// version library reads from the same programs.
#include "app/tarv/VersionResource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/Utf8.h"

namespace {

// The tests are built as <build>\tests\, the programs as <build>\app\.
std::string ProgramPath(const char* name)
{
    wchar_t self[MAX_PATH * 2] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    std::string path = Utf8(self);
    for (int i = 0; i < 2; ++i)
        path.erase(path.find_last_of('\\'));
    return path + "\\app\\" + name;
}

// What version.dll reads: the fixed part's file version and the first
// string table's ProductName.
VersionFacts SystemFacts(const std::string& program)
{
    VersionFacts facts;
    std::wstring path = Wide(program);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return facts;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
        char text[48];
        std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
                      fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
        facts.fileVersion = text;
    }
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                       &length) &&
        length >= sizeof(Translation)) {
        wchar_t key[64];
        swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\ProductName", translations->language,
                 translations->codePage);
        wchar_t* name = nullptr;
        if (VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&name), &length) && name != nullptr)
            facts.productName = Utf8(name);
    }
    return facts;
}

// The program's version resource, as its image holds it.
std::vector<unsigned char> ResourceBytes(HMODULE module)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
    if (found == nullptr)
        return {};
    const unsigned char* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    return data != nullptr ? std::vector<unsigned char>(data, data + SizeofResource(module, found))
                           : std::vector<unsigned char>();
}

TEST(VersionResource, ReadsWhatTheSystemReadsFromEachProgram)
{
    for (const char* program : {"tarv.exe", "Tarvell.exe"}) {
        SCOPED_TRACE(program);
        VersionFacts expected = SystemFacts(ProgramPath(program));
        ASSERT_FALSE(expected.fileVersion.empty());
        ASSERT_FALSE(expected.productName.empty());
        HMODULE module = LoadLibraryExW(Wide(ProgramPath(program)).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        VersionFacts facts;
        EXPECT_TRUE(ReadVersionResource(module, &facts));
        FreeLibrary(module);
        EXPECT_EQ(expected.fileVersion, facts.fileVersion);
        EXPECT_EQ(expected.productName, facts.productName);
    }
}

// A block cut short anywhere, or with another signature, is no version
// resource; nothing is read past its end.
TEST(VersionResource, RefusesABlockCutShortOrWithoutItsSignature)
{
    HMODULE module = LoadLibraryExW(Wide(ProgramPath("tarv.exe")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    std::vector<unsigned char> block = ResourceBytes(module);
    FreeLibrary(module);
    ASSERT_GT(block.size(), 100u);
    VersionFacts facts;
    ASSERT_TRUE(ParseVersionBlock(block.data(), block.size(), &facts));
    for (size_t size = 0; size < block.size(); ++size) {
        // Each in a buffer of its own size, so that a read past it is seen
        // by a checking heap rather than read from the rest of the block.
        std::vector<unsigned char> cut(block.begin(), block.begin() + size);
        EXPECT_FALSE(ParseVersionBlock(cut.data(), cut.size(), &facts)) << size << " bytes";
    }
    std::vector<unsigned char> wrongSignature = block;
    // The fixed part follows the root's 6 bytes and its key of 16 wide
    // characters, aligned: at byte 40.
    ASSERT_EQ(0xBDu, wrongSignature[40]);
    wrongSignature[40] = 0xBC;
    EXPECT_FALSE(ParseVersionBlock(wrongSignature.data(), wrongSignature.size(), &facts));
}

}  // namespace
