#include "framework/StringResource.h"

#include "framework/Utf8.h"

std::string LoadStringResource(HMODULE module, UINT id)
{
    // A string table is kept in blocks of 16 strings; block n holds the
    // strings 16(n-1) to 16n-1, each a count of UTF-16 units and the units,
    // with no terminator. FindResource takes the language as LoadString does.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id / 16 + 1), MAKEINTRESOURCEW(6) /* RT_STRING */);
    if (found == nullptr)
        return std::string();
    HGLOBAL loaded = LoadResource(module, found);
    const WORD* at = loaded != nullptr ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    if (at == nullptr)
        return std::string();
    const WORD* end = at + SizeofResource(module, found) / sizeof(WORD);
    for (UINT index = 0; index < id % 16; ++index) {
        if (at >= end)
            return std::string();
        at += 1 + *at;
    }
    if (at >= end || *at == 0 || end - (at + 1) < *at)
        return std::string();
    return Utf8(reinterpret_cast<const wchar_t*>(at + 1), *at);
}
