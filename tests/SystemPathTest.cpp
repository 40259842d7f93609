// The form in which paths reach the system, and what it makes of files
// whose names Windows would otherwise read as devices or trim: real files
// in a fresh directory.
#include "framework/SystemPath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "framework/File.h"
#include "framework/FileException.h"
#include "tests/TestFiles.h"

namespace {

std::string CurrentDirectory()
{
    std::vector<wchar_t> buffer(32768);
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return Utf8(buffer.data(), length);
}

TEST(SystemPath, EveryPathBecomesWholeBehindTheVerbatimPrefix)
{
    std::string here = CurrentDirectory();
    std::string name(300, 'n');
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"C:\\a\\b.bin", "\\\\?\\C:\\a\\b.bin"},
        {"C:/a/./x/../b.bin", "\\\\?\\C:\\a\\b.bin"},
        {"\\\\srv\\share\\a", "\\\\?\\UNC\\srv\\share\\a"},
        {"a.bin", "\\\\?\\" + here + (here.back() == '\\' ? "" : "\\") + "a.bin"},
        {"C:\\" + name + "\\" + name, "\\\\?\\C:\\" + name + "\\" + name},
        // As it is: what it names is what it says.
        {"\\\\?\\C:\\a\\..\\nul.", "\\\\?\\C:\\a\\..\\nul."},
        {"\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expected, Utf8(SystemPath(c.path)));
    }
}

// Files that Windows names only in the verbatim form: they are written
// and read as files; the same names without it are refused, and neither
// the device nor the trimmed name is touched.
TEST(SystemPath, NamesOfDevicesAndTrailingDotsAreFilesOnlyInTheVerbatimForm)
{
    TempDir dir;
    const std::vector<unsigned char> bytes = PatternBytes(5000, 3);
    for (const char* name : {"nul.bin", "CON", "aux.txt", "com1", "lpt9.log", "dot.", "blank "}) {
        SCOPED_TRACE(name);
        std::string plain = dir / name;
        std::string verbatim = "\\\\?\\" + plain;
        {
            CFile file;
            file.OpenOrThrow(verbatim.c_str(), CFile::modeCreate | CFile::modeWrite);
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        }
        CFile reader;
        reader.OpenOrThrow(verbatim.c_str(), CFile::modeRead);
        std::vector<unsigned char> back(bytes.size() + 1);
        EXPECT_EQ(bytes.size(), reader.Read(back.data(), static_cast<UINT>(back.size())));
        back.resize(bytes.size());
        EXPECT_EQ(bytes, back);
        reader.Close();
        EXPECT_TRUE(PathExists(verbatim));

        for (UINT flags : {static_cast<UINT>(CFile::modeRead), static_cast<UINT>(CFile::modeCreate | CFile::modeWrite)}) {
            CFile refused;
            CFileException error;
            EXPECT_FALSE(refused.Open(plain.c_str(), flags, &error));
            EXPECT_EQ(ERROR_INVALID_NAME, error.m_lOsError);
            EXPECT_EQ(plain, error.m_strFileName);
        }
        // Still what was written: the refused create emptied nothing.
        EXPECT_EQ(bytes.size(), FileSize(verbatim));
        EXPECT_TRUE(DeleteFileW(SystemPath(verbatim).c_str()));
    }
    // Nothing under a trimmed name either.
    EXPECT_TRUE(ListDirectory(dir.Path()).empty());
}

}  // namespace
