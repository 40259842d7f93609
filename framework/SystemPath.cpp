#include "framework/SystemPath.h"

#include <windows.h>

#include "framework/Utf8.h"

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

}  // namespace

std::wstring FullPathOf(const std::wstring& path)
{
    // Made whole, a verbatim path would lose the ".." or the trailing dot
    // that it names as they stand.
    if (path.empty() || StartsWith(path, L"\\\\?\\"))
        return path;
    // The length asked first: the system makes a path of any length, a
    // fixed buffer would cut it at MAX_PATH.
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (written == 0 || written >= needed)
        return path;
    full.resize(written);
    return full;
}

std::wstring SystemPath(const std::string& path)
{
    std::wstring full = FullPathOf(Wide(path));
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\"))
        return full;
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}
