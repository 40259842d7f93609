#include "app/Startup.h"

#include <windows.h>

#include <cstring>
#include <direct.h>
#include <vector>

#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"

// The descriptor argument and the current directory's descriptor may be as
// long as any path. The copy in the temporary directory keeps to the
// classic 259 characters: CreateProcess starts no program from a longer
// path. The command line that starts it holds what a command line holds.
static const size_t kCopyPathUnits = 259;
static const size_t kCommandLineUnits = 32767;

static bool FitsStartupPath(const std::string& path, size_t limit = kMaxPathUnits)
{
    return Utf16Length(path) <= limit;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

DescriptorArgument TakeDescriptorArgument(const char* argumentText, std::string* path)
{
    path->clear();
    const char* begin = argumentText;
    size_t length = std::strlen(argumentText);
    if (length >= 2 && begin[0] == '"') {
        size_t end = length;
        while (end > 1 && IsBlank(begin[end - 1]))
            --end;
        // No byte of a longer UTF-8 character is a quote, so a '"' here is one.
        if (end >= 2 && begin[end - 1] == '"') {
            begin += 1;
            length = end - 2;
        }
    }
    std::string text(begin, length);
    size_t units = Utf16Length(text);
    if (units <= 1)
        return DescriptorArgument::None;
    if (units > kMaxPathUnits)
        return DescriptorArgument::TooLong;
    *path = text;
    return DescriptorArgument::Path;
}

bool CurrentDriveIsFixed()
{
    int drive = _getdrive();
    wchar_t root[4] = {static_cast<wchar_t>(L'@' + drive), L':', L'\\', L'\0'};
    // Drive 0 (no drive letter) names '@', which has no root directory.
    return drive != 0 && GetDriveTypeW(root) == DRIVE_FIXED;
}

static std::wstring LongWideForm(const std::string& path)
{
    std::wstring wide = Wide(path);
    std::vector<wchar_t> longPath(32768);
    DWORD length = GetLongPathNameW(wide.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    std::wstring result = length > 0 && length < longPath.size() ? std::wstring(longPath.data(), length) : wide;
    while (!result.empty() && (result.back() == L'\\' || result.back() == L'/'))
        result.pop_back();
    return result;
}

bool SameDirectory(const std::string& dirA, const std::string& dirB)
{
    std::wstring a = LongWideForm(dirA), b = LongWideForm(dirB);
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool JoinCurrentDirectory(std::string* out, const std::string& cwd, const std::string& name)
{
    *out = JoinPath(cwd, name);
    if (!FitsStartupPath(*out)) {
        out->clear();
        return false;
    }
    return true;
}

bool FormRelaunchCommand(std::string* out, size_t size, const std::string& program,
                         const std::string& argument)
{
    *out = "\"" + program + "\"";
    if (!argument.empty())
        *out += " \"" + argument + "\"";
    if (Utf16Length(*out) >= size) {
        out->clear();
        return false;
    }
    return true;
}

bool RelaunchFromTemp(const std::string& modulePath, const std::string& programDir,
                      const std::string& exeName, const std::string& argument)
{
    // Asked for its length first: the variables it comes from may hold more
    // than MAX_PATH.
    DWORD needed = GetTempPathW(0, nullptr);
    if (needed == 0)
        return false;
    std::vector<wchar_t> temp(needed + 1);
    DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    if (length == 0 || length >= temp.size())
        return false;
    std::string tempDir = Utf8(temp.data(), length);
    // A copy that already runs from there would otherwise copy itself onto
    // itself and start the next copy, without end.
    if (SameDirectory(programDir, tempDir))
        return false;
    std::string target = JoinPath(tempDir, exeName + ".EXE");
    if (!FitsStartupPath(target, kCopyPathUnits))
        return false;
    std::string command;
    if (!FormRelaunchCommand(&command, kCommandLineUnits, target, argument))
        return false;
    std::wstring wideTarget = Wide(target);
    // An earlier copy may have been left read-only.
    SetFileAttributesW(wideTarget.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileW(SystemPath(modulePath).c_str(), wideTarget.c_str(), FALSE))
        return false;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    std::wstring commandLine = Wide(command);  // CreateProcessW may write into it
    if (!CreateProcessW(wideTarget.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // The copy runs on its own; this instance keeps no hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
