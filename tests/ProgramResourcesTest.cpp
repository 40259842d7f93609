// The manifest and the version resource, read back from the built programs
// as Windows and Explorer read them.
#include <gtest/gtest.h>

#include <windows.h>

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

std::string ManifestOf(const std::string& program)
{
    HMODULE module = LoadLibraryExW(Wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return std::string();
    std::string text;
    // Resource 1 of type 24: the manifest the loader applies to a program.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (found != nullptr) {
        const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        if (data != nullptr)
            text.assign(data, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

std::string VersionString(const std::vector<char>& block, const char* name)
{
    std::wstring key = Wide(std::string("\\StringFileInfo\\040404B0\\") + name);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || value == nullptr)
        return "(none)";
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return Utf8(text);
}

const struct Program {
    const char* file;
    const char* description;
} kPrograms[] = {
    {"Tarvell.exe", "Tarvell: 切割大檔案並以 MD5 驗證合併"},
    {"tarv.exe", "tarv: Tarvell 的命令列程式, 切割、合併並以 MD5 驗證"},
};

TEST(ProgramResources, EachProgramHasTheManifestOfAProgramOfToday)
{
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.file);
        std::string manifest = ManifestOf(ProgramPath(p.file));
        ASSERT_FALSE(manifest.empty()) << "no manifest in " << ProgramPath(p.file);
        const char* parts[] = {
            // Common Controls 6: visual styles
            "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
            "publicKeyToken=\"6595b64144ccf1df\"",
            "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
            // per-monitor v2, and the system's DPI where Windows has no more
            ">PerMonitorV2, System</dpiAwareness>",
            ">true</dpiAware>",
            // paths past 260 characters where the system itself takes them
            "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
            // Windows 7, 8, 8.1, 10 and 11
            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
            "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
            "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        };
        for (const char* part : parts)
            EXPECT_NE(std::string::npos, manifest.find(part)) << part;
    }
}

TEST(ProgramResources, EachProgramSaysWhatItIsAndItsVersion)
{
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.file);
        std::wstring path = Wide(ProgramPath(p.file));
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_NE(0u, size) << "no version resource";
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_NE(nullptr, fixed);
        EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
        // 1.0.0.0: the About box's "version 1.00".
        EXPECT_EQ(0x00010000u, fixed->dwFileVersionMS);
        EXPECT_EQ(0u, fixed->dwFileVersionLS);
        EXPECT_EQ(0x00010000u, fixed->dwProductVersionMS);
        EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);

        EXPECT_EQ("Tarvell", VersionString(block, "ProductName"));
        EXPECT_EQ("1.0.0.0", VersionString(block, "FileVersion"));
        EXPECT_EQ("1.0.0.0", VersionString(block, "ProductVersion"));
        EXPECT_EQ(p.description, VersionString(block, "FileDescription"));
        EXPECT_EQ(p.file, VersionString(block, "OriginalFilename"));
    }
}

}  // namespace
