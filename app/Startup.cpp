#include "app/Startup.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <direct.h>
#include <string>

#include "framework/MbcsText.h"

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

DescriptorArgument TakeDescriptorArgument(const char* argumentText, char* path)
{
    path[0] = '\0';
    const char* begin = argumentText;
    size_t length = strlen(argumentText);
    if (length >= 2 && begin[0] == '"') {
        size_t end = length;
        while (end > 1 && IsBlank(begin[end - 1]))
            --end;
        // No code page 950 trail byte is a quote, so a '"' here is one.
        if (end >= 2 && begin[end - 1] == '"') {
            begin += 1;
            length = end - 2;
        }
    }
    if (length <= 1)
        return DescriptorArgument::None;
    if (length >= kPathSize)
        return DescriptorArgument::TooLong;
    memcpy(path, begin, length);
    path[length] = '\0';
    return DescriptorArgument::Path;
}

bool CurrentDriveIsFixed()
{
    int drive = _getdrive();
    char root[4];
    snprintf(root, sizeof root, "%c:\\", 64 + drive);
    // Drive 0 (no drive letter) names '@', which has no root directory.
    return drive != 0 && GetDriveTypeA(root) == DRIVE_FIXED;
}

static std::wstring LongWideForm(const char* path)
{
    char longPath[kPathSize * 2];
    DWORD length = GetLongPathNameA(path, longPath, sizeof longPath);
    const char* text = length > 0 && length < sizeof longPath ? longPath : path;
    int wide = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring result(wide > 0 ? wide - 1 : 0, L'\0');
    if (wide > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, &result[0], wide);
    while (!result.empty() && (result.back() == L'\\' || result.back() == L'/'))
        result.pop_back();
    return result;
}

bool SameDirectory(const char* dirA, const char* dirB)
{
    std::wstring a = LongWideForm(dirA), b = LongWideForm(dirB);
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

static bool EndsInSeparator(const char* path)
{
    size_t length = strlen(path);
    const char* last = MbcsFindLastOf(path, "\\");
    return length > 0 && last == path + length - 1;
}

bool JoinCurrentDirectory(char* out, const char* cwd, const char* name)
{
    const char* separator = EndsInSeparator(cwd) ? "" : "\\";
    int written = snprintf(out, kPathSize, "%s%s%s", cwd, separator, name);
    if (written < 0 || written >= kPathSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool FormRelaunchCommand(char* out, size_t size, const char* program, const char* argument)
{
    int written = argument[0] != '\0' ? snprintf(out, size, "\"%s\" \"%s\"", program, argument)
                                      : snprintf(out, size, "\"%s\"", program);
    if (written < 0 || static_cast<size_t>(written) >= size) {
        if (size > 0)
            out[0] = '\0';
        return false;
    }
    return true;
}

bool RelaunchFromTemp(const char* modulePath, const char* programDir, const char* exeName,
                      const char* argument)
{
    char tempDir[kPathSize];
    DWORD length = GetTempPathA(sizeof tempDir, tempDir);
    if (length == 0 || length >= sizeof tempDir)
        return false;
    // A copy that already runs from there would otherwise copy itself onto
    // itself and start the next copy, without end.
    if (SameDirectory(programDir, tempDir))
        return false;
    char target[kPathSize];
    int written = snprintf(target, sizeof target, "%s%s.EXE", tempDir, exeName);
    if (written < 0 || written >= kPathSize)
        return false;
    // Quoted program and argument (each at most 259 characters) and a blank.
    char command[2 * kPathSize + 8];
    if (!FormRelaunchCommand(command, sizeof command, target, argument))
        return false;
    // An earlier copy may have been left read-only.
    SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(modulePath, target, FALSE))
        return false;
    return WinExec(command, SW_SHOW) > 31;
}
