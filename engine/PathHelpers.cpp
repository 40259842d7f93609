#include "engine/PathHelpers.h"

#include <windows.h>

#include <cstring>

#include "engine/PieceSetPaths.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/PieceNames.h"

namespace {

const char kNotADirectory[] = " 不是一個有效目錄";
// The refusal fits the 256-character buffer it was always shown from.
const size_t kRefusalUnits = 255;

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:", "X:\\" or "X:/" exactly: a drive root as the user types it, also
// behind "\\?\".
bool IsDriveRoot(const std::string& given)
{
    const std::string text = WithoutVerbatimPrefix(given);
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

// A name that the system cannot make a folder of: a character that no
// name may hold, or a colon past the drive.
bool HoldsForbiddenCharacter(const std::string& path)
{
    if (IsVerbatimPath(path))
        return false;
    for (size_t i = RootLength(path); i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr)
            return true;
    }
    return false;
}

}  // namespace

std::string NameFaultRefusal(const std::string& path)
{
    std::string name;
    NameFault fault = FindNameFault(path, &name);
    std::string which = name == path ? path : path + " 中的 \"" + name + "\"";
    switch (fault) {
    case NameFault::deviceName:
        return which + " 是裝置的名稱, 不是檔案的; 同名的檔案要寫成 \\\\?\\ 加完整路徑.";
    case NameFault::trailingDotOrSpace:
        return which + " 以句點或空格結尾, Windows 會把它去掉; 請改名.";
    case NameFault::none:
        break;
    }
    return std::string();
}

std::vector<std::string> SplitMadePaths(const std::string& dest, const std::string& base, uint64_t pieceCount)
{
    // The last piece has the longest number.
    std::string prefix = PrefixIn(dest, base);
    return {DescriptorPathOf(prefix), PiecePathOf(prefix, static_cast<uint32_t>(pieceCount))};
}

std::vector<std::string> MergeMadePaths(const std::string& dest, const std::string& firstPiece,
                                        const std::string& descriptorDir)
{
    PathParts parts = DividePath(firstPiece);
    return {OutputPathFor(dest, parts), PiecePrefixFor(parts, descriptorDir)};
}

std::string MadePathsRefusal(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (!PathFits(path))
            return CFileException(CFileException::badPath, ERROR_FILENAME_EXCED_RANGE, path.c_str()).ReportText();
        std::string refusal = NameFaultRefusal(path);
        if (!refusal.empty())
            return refusal;
    }
    return std::string();
}

int GetPathKind(std::string& path)
{
    path = WithoutTrailingSlashes(path);
    // A pattern is no name: it would find whatever matches it. (The '?' of
    // "\\\\?\\" is none.)
    if (path.empty() || path.find_first_of("*?", IsVerbatimPath(path) ? 4 : 0) != std::string::npos)
        return kPathMissing;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(SystemPath(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return kPathMissing;
    int kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kPathDirectory : kPathFile;
    FindClose(search);
    return kind;
}

void MakeDirTree(const std::string& path)
{
    // Never the root the path opens with (a drive's, a share's, a lone
    // leading backslash), which exists or cannot be made.
    for (const std::string& dir : DirectoriesAlong(path))
        CreateDirectoryW(SystemPath(dir).c_str(), nullptr);
}

std::vector<std::string> MissingDirectoriesAlong(const std::string& path)
{
    std::vector<std::string> missing;
    for (const std::string& dir : DirectoriesAlong(path))
        if (!PathExists(dir))
            missing.push_back(dir);
    return missing;
}

void RemoveEmptyDirectories(const std::vector<std::string>& made)
{
    // A directory that holds anything is not removed, nor those around it.
    for (auto dir = made.rbegin(); dir != made.rend(); ++dir)
        if (!RemoveDirectoryW(SystemPath(*dir).c_str()))
            return;
}

bool FreeSpaceOf(const std::string& root, uint64_t* bytes)
{
    ULARGE_INTEGER available;
    // A drive's letter and colon alone would be its current directory.
    std::wstring wide = SystemPath(IsDriveRoot(root) && root.size() == 2 ? root + "\\" : root);
    if (!GetDiskFreeSpaceExW(root.empty() ? nullptr : wide.c_str(), &available, nullptr, nullptr))
        return false;
    *bytes = available.QuadPart;
    return true;
}

bool HasFreeSpace(const std::string& root, uint64_t bytes)
{
    uint64_t available = 0;
    return FreeSpaceOf(root, &available) && available >= bytes;
}

bool IsOnFixedDisk(const std::string& path)
{
    std::string drive = DividePath(WithoutVerbatimPrefix(GetFullPath(path.c_str()))).drive;
    if (drive.empty())
        return false;
    UINT type = GetDriveTypeW(Wide(drive + "\\").c_str());
    return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

bool TestDestination(std::string& text, std::string* refusal)
{
    // Everything that refuses the text is asked before anything is made.
    *refusal = NameFaultRefusal(text);
    if (!refusal->empty())
        return false;
    bool accepted;
    if (IsDriveRoot(text)) {
        switch (GetDriveTypeW(Wide(WithoutVerbatimPrefix(text)).c_str())) {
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
        // No folder along a text that no folder could have is made.
        bool makeable = PathFits(text) && !HoldsForbiddenCharacter(text);
        int kind = GetPathKind(text);
        if (kind == kPathMissing && makeable) {
            MakeDirTree(text);
            kind = GetPathKind(text);
        }
        accepted = makeable && kind == kPathDirectory;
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
    if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    *length = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}
