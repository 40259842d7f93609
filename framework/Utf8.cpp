#include "framework/Utf8.h"

#include <cstring>

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point at `p` (of `left` bytes) and its length in bytes. Surrogate
// code points in their three-byte form are taken as they stand; a byte that
// begins no sequence counts as U+FFFD, one byte long (no text of ours holds
// one: every text comes from Windows or from a checked file).
char32_t DecodeOne(const unsigned char* p, size_t left, size_t* length)
{
    unsigned char c = p[0];
    if (c < 0x80) {
        *length = 1;
        return c;
    }
    size_t need = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        value = c & 0x1F;
        lowest = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        value = c & 0x0F;
        lowest = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        value = c & 0x07;
        lowest = 0x10000;
    }
    if (need == 0 || need >= left) {
        *length = 1;
        return 0xFFFD;
    }
    for (size_t i = 1; i <= need; ++i) {
        if (!IsContinuation(p[i])) {
            *length = 1;
            return 0xFFFD;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF) {
        *length = 1;
        return 0xFFFD;
    }
    *length = need + 1;
    return value;
}

void AppendUtf8(std::string& out, char32_t value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

}  // namespace

std::wstring Wide(const char* text)
{
    return Wide(std::string(text != nullptr ? text : ""));
}

std::wstring Wide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        size_t length = 1;
        char32_t value = DecodeOne(p, left, &length);
        if (value >= 0x10000) {
            value -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (value >> 10));
            out += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
        } else {
            out += static_cast<wchar_t>(value);
        }
        p += length;
        left -= length;
    }
    return out;
}

std::string Utf8(const wchar_t* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t unit = static_cast<char32_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            char32_t low = static_cast<char32_t>(text[i + 1]);
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else {
            // A lone surrogate keeps its own three-byte form.
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string Utf8(const wchar_t* text)
{
    return text != nullptr ? Utf8(text, std::wcslen(text)) : std::string();
}

std::string Utf8(const std::wstring& text)
{
    return Utf8(text.data(), text.size());
}

size_t Utf16Length(const std::string& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t at = 0, units = 0;
    while (at < text.size()) {
        size_t length = 1;
        units += DecodeOne(p + at, text.size() - at, &length) >= 0x10000 ? 2 : 1;
        at += length;
    }
    return units;
}

size_t Utf8FitLength(const std::string& text, size_t maxUnits, size_t maxBytes)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t at = 0, units = 0;
    while (at < text.size()) {
        size_t length = 1;
        char32_t value = DecodeOne(p + at, text.size() - at, &length);
        size_t width = value >= 0x10000 ? 2 : 1;
        if (units + width > maxUnits || at + length > maxBytes)
            break;
        units += width;
        at += length;
    }
    return at;
}

bool Utf8Copy(char* dst, size_t dstSize, const std::string& src)
{
    if (dstSize == 0)
        return src.empty();
    size_t n = Utf8FitLength(src, std::string::npos, dstSize - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
    return n == src.size();
}

bool IsValidUtf8(const char* data, size_t size)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    size_t at = 0;
    while (at < size) {
        size_t length = 1;
        char32_t value = DecodeOne(p + at, size - at, &length);
        if (value == 0xFFFD && length == 1 && p[at] >= 0x80)
            return false;
        if (value >= 0xD800 && value <= 0xDFFF)
            return false;
        at += length;
    }
    return true;
}

bool DecodeCodePage(UINT codePage, const std::string& bytes, std::string* text)
{
    text->clear();
    if (bytes.empty())
        return true;
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                        &wide[0], n);
    *text = Utf8(wide);
    return true;
}

bool EncodeCodePage(UINT codePage, const std::string& text, std::string* bytes)
{
    bytes->clear();
    if (text.empty())
        return true;
    std::wstring wide = Wide(text);
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                nullptr, 0, nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        return false;
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), &out[0], n,
                        nullptr, &usedDefault);
    // Only a form that reads back as the same text is exact.
    std::string back;
    if (usedDefault || !DecodeCodePage(codePage, out, &back) || back != text)
        return false;
    *bytes = out;
    return true;
}
