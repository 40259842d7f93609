#pragma once
// Texts inside the program are UTF-8; Windows takes and gives UTF-16. The
// conversions here are exact both ways: a lone surrogate, which a Windows
// file name may hold, is carried as its own three-byte form, so that no two
// names ever become the same text and nothing is replaced on the way.
#include <windows.h>

#include <cstddef>
#include <string>

std::wstring Wide(const char* text);
std::wstring Wide(const std::string& text);
std::string Utf8(const wchar_t* text);
std::string Utf8(const wchar_t* text, size_t length);
std::string Utf8(const std::wstring& text);

// The number of UTF-16 units that `text` takes, as Windows counts a path.
size_t Utf16Length(const std::string& text);

// The number of bytes of `text` that hold at most `maxUnits` UTF-16 units
// and at most `maxBytes` bytes without cutting a character in two.
size_t Utf8FitLength(const std::string& text, size_t maxUnits, size_t maxBytes = std::string::npos);

// Copies `src` into `dst` of `dstSize` bytes (terminator included), cut at a
// character boundary when it is too long. Returns false when it was cut.
bool Utf8Copy(char* dst, size_t dstSize, const std::string& src);

// Strict UTF-8 as a file holds it: no overlong form, no surrogate, nothing
// above U+10FFFF.
bool IsValidUtf8(const char* data, size_t size);

// The text of `bytes` in code page `codePage`; false when they are no valid
// text in it.
bool DecodeCodePage(UINT codePage, const std::string& bytes, std::string* text);
// `text` in code page `codePage`; false when any character has no exact
// form there (nothing is replaced by a look-alike).
bool EncodeCodePage(UINT codePage, const std::string& text, std::string* bytes);
