#include "app/tarv/ConsoleText.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "framework/Utf8.h"

namespace {

DWORD g_outError = 0;  // the first failure of a write to standard output

bool IsConsole(HANDLE handle)
{
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

// False with the system's error when the text did not reach the handle.
bool WriteTo(DWORD which, const std::string& text, DWORD* error)
{
    if (text.empty())
        return true;
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        *error = ERROR_INVALID_HANDLE;
        return false;
    }
    if (IsConsole(handle)) {
        // In parts: older consoles refuse a long write, and a short one
        // goes on where it stopped.
        std::wstring wide = Wide(text);
        for (size_t at = 0; at < wide.size();) {
            DWORD part = static_cast<DWORD>(wide.size() - at < 8192 ? wide.size() - at : 8192);
            DWORD done = 0;
            if (!WriteConsoleW(handle, wide.data() + at, part, &done, nullptr)) {
                *error = GetLastError();
                return false;
            }
            if (done == 0) {
                *error = ERROR_WRITE_FAULT;
                return false;
            }
            at += done;
        }
        return true;
    }
    // A file or a pipe gets the line ends of a Windows text: CR LF, as the
    // C runtime's text mode always wrote them.
    std::string bytes;
    bytes.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    size_t at = 0;
    while (at < bytes.size()) {
        DWORD done = 0;
        if (!WriteFile(handle, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &done, nullptr)) {
            *error = GetLastError();
            return false;
        }
        if (done == 0) {
            *error = ERROR_DISK_FULL;
            return false;
        }
        at += done;
    }
    return true;
}

}  // namespace

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}

void WriteOut(const std::string& text)
{
    DWORD error = 0;
    if (!WriteTo(STD_OUTPUT_HANDLE, text, &error) && g_outError == 0)
        g_outError = error != 0 ? error : ERROR_WRITE_FAULT;
}

void WriteErr(const std::string& text)
{
    DWORD error = 0;
    WriteTo(STD_ERROR_HANDLE, text, &error);
}

bool ErrIsConsole()
{
    return IsConsole(GetStdHandle(STD_ERROR_HANDLE));
}

bool OutputWritten(std::string* cause)
{
    if (g_outError == 0)
        return true;
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, g_outError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    *cause = n > 0 && text != nullptr ? Utf8(text, n) : FormatText("error %lu", g_outError);
    if (text != nullptr)
        LocalFree(text);
    while (!cause->empty() && (cause->back() == '\n' || cause->back() == '\r' || cause->back() == ' '))
        cause->pop_back();
    return false;
}
