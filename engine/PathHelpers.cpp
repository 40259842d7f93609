#include "engine/PathHelpers.h"

#include <windows.h>

#include "framework/File.h"
#include "framework/Path.h"
#include "framework/Utf8.h"

namespace {

const char kNotADirectory[] = " 不是一個有效目錄";
// The refusal fits the 256-character buffer it was always shown from.
const size_t kRefusalUnits = 255;

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:", "X:\\" or "X:/" exactly: a drive root as the user types it.
bool IsDriveRoot(const std::string& text)
{
    if (text.size() != 2 && text.size() != 3)
        return false;
    if (!IsAsciiLetter(text[0]) || text[1] != ':')
        return false;
    return text.size() == 2 || text[2] == '\\' || text[2] == '/';
}

// The refusal for `text`, shortened so that the whole message keeps within
// kRefusalUnits and still reads "... 不是一個有效目錄".
std::string FormatRefusal(const std::string& text)
{
    const size_t room = kRefusalUnits - Utf16Length(kNotADirectory);
    if (Utf16Length(text) <= room)
        return text + kNotADirectory;
    const char ellipsis[] = "...";
    return text.substr(0, Utf8FitLength(text, room - (sizeof ellipsis - 1))) + ellipsis + kNotADirectory;
}

}  // namespace

int GetPathKind(std::string& path)
{
    path = WithoutTrailingSlashes(path);
    // A pattern is no name: it would find whatever matches it.
    if (path.empty() || path.find_first_of("*?") != std::string::npos)
        return kPathMissing;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return kPathMissing;
    int kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kPathDirectory : kPathFile;
    FindClose(search);
    return kind;
}

void MakeDirTree(const std::string& path)
{
    // Never "X:" (a drive root, which exists or cannot be made) nor the ""
    // before a leading backslash.
    for (const std::string& dir : DirectoriesAlong(path))
        CreateDirectoryW(Wide(dir).c_str(), nullptr);
}

bool HasFreeSpace(const std::string& root, uint64_t bytes)
{
    ULARGE_INTEGER available;
    std::wstring wide = Wide(root);
    if (!GetDiskFreeSpaceExW(root.empty() ? nullptr : wide.c_str(), &available, nullptr, nullptr))
        return false;
    return available.QuadPart >= bytes;
}

bool IsOnFixedDisk(const std::string& path)
{
    std::string drive = DividePath(GetFullPath(path.c_str())).drive;
    if (drive.empty())
        return false;
    UINT type = GetDriveTypeW(Wide(drive + "\\").c_str());
    return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

bool TestDestination(std::string& text, std::string* refusal)
{
    bool accepted;
    if (IsDriveRoot(text)) {
        switch (GetDriveTypeW(Wide(text).c_str())) {
        case DRIVE_REMOVABLE:
        case DRIVE_FIXED:
        case DRIVE_REMOTE:
        case DRIVE_RAMDISK:
            accepted = true;
            break;
        default:  // unknown, no such root, or a CD-ROM that cannot be written
            accepted = false;
            break;
        }
    } else {
        if (GetPathKind(text) == kPathMissing)
            MakeDirTree(text);
        accepted = GetPathKind(text) == kPathDirectory;
    }

    if (accepted)
        refusal->clear();
    else
        *refusal = FormatRefusal(text);
    return accepted;
}

bool FileLengthOf(const std::string& path, uint64_t* length)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    *length = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}
