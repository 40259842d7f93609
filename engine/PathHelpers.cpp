#include "engine/PathHelpers.h"

#include <windows.h>
#include <direct.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/MbcsText.h"
#include "framework/MessageBox.h"

namespace {

const char kNotADirectory[] = " 不是一個有效目錄";

// The width in bytes of the character at `p`: 2 for a lead byte followed by
// its trail byte, else 1 (a lone lead byte at the end counts as one).
size_t CharWidth(const char* p)
{
    return (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') ? 2 : 1;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:", "X:\\" or "X:/" exactly: a drive root as the user types it.
bool IsDriveRoot(const char* text, int length)
{
    if (length != 2 && length != 3)
        return false;
    if (!IsAsciiLetter(text[0]) || text[1] != ':')
        return false;
    return length == 2 || text[2] == '\\' || text[2] == '/';
}

// The refusal for `text`, shortened so that the whole message fits in
// `size` bytes and still reads "... 不是一個有效目錄".
void FormatRefusal(char* refusal, size_t size, const char* text)
{
    const size_t room = size - 1 - (sizeof kNotADirectory - 1);
    if (std::strlen(text) <= room) {
        std::snprintf(refusal, size, "%s%s", text, kNotADirectory);
        return;
    }
    const char ellipsis[] = "...";
    size_t shown = MbcsFitLength(text, room - (sizeof ellipsis - 1));
    std::snprintf(refusal, size, "%.*s%s%s", static_cast<int>(shown), text, ellipsis,
                  kNotADirectory);
}

}  // namespace

void GetDirPart(char* dst, const char* src)
{
    MbcsCopy(dst, MAX_PATH, src);
    const char* last = MbcsFindLastOf(dst, "\\/:");
    if (last == nullptr)
        dst[0] = '\0';
    else
        dst[last - dst + 1] = '\0';
}

int GetPathKind(char* path)
{
    // Scanned from the front: seen from the back, the trail byte of a
    // character such as "功" cannot be told from a backslash.
    size_t end = 0;
    for (size_t i = 0; path[i] != '\0';) {
        size_t width = CharWidth(path + i);
        if (width == 2 || (path[i] != '\\' && path[i] != '/'))
            end = i + width;
        i += width;
    }
    path[end] = '\0';
    if (path[0] == '\0')
        return kPathMissing;

    _finddata_t found;
    intptr_t search = _findfirst(path, &found);
    if (search == -1)
        return kPathMissing;
    int kind = (found.attrib & _A_SUBDIR) ? kPathDirectory : kPathFile;
    _findclose(search);
    return kind;
}

void MakeDirTree(const char* path)
{
    std::string partial(path);
    // Each directory above the last one, but not "X:" (a drive root, which
    // exists or cannot be made) and not the "" before a leading backslash.
    bool afterColon = false;
    for (size_t i = 0; i < partial.size();) {
        size_t width = CharWidth(partial.c_str() + i);
        char c = partial[i];
        if (width == 1 && (c == '\\' || c == '/') && i > 0 && !afterColon) {
            partial[i] = '\0';
            _mkdir(partial.c_str());
            partial[i] = c;
        }
        afterColon = width == 1 && partial[i] == ':';
        i += width;
    }
    _mkdir(partial.c_str());
}

bool HasFreeSpace(const char* root, uint64_t bytes)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(root[0] != '\0' ? root : nullptr, &available, nullptr, nullptr))
        return false;
    return available.QuadPart >= bytes;
}

bool TestDestination(char* text, int length, char* refusal)
{
    bool accepted;
    if (IsDriveRoot(text, length)) {
        switch (GetDriveTypeA(text)) {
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
        refusal[0] = '\0';
    else
        FormatRefusal(refusal, 256, text);
    return accepted;
}

bool CheckDestination(char* text, int length)
{
    char refusal[256];
    if (TestDestination(text, length, refusal))
        return true;
    AfxMessageBox(refusal, MB_OK);
    return false;
}
