#include "framework/MbcsText.h"

#include <windows.h>
#include <cstring>

static bool IsLead(char c)
{
    return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0;
}

const char* MbcsFindLastOf(const char* text, const char* set)
{
    const char* last = nullptr;
    for (const char* p = text; *p != '\0'; ++p) {
        if (IsLead(*p)) {
            if (p[1] == '\0')
                break;  // a lone lead byte at the end ends the text
            ++p;
        } else if (std::strchr(set, *p) != nullptr) {
            last = p;
        }
    }
    return last;
}

size_t MbcsFitLength(const char* text, size_t maxBytes)
{
    size_t i = 0;
    while (text[i] != '\0') {
        size_t width = (IsLead(text[i]) && text[i + 1] != '\0') ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return i;
}

bool MbcsCopy(char* dst, size_t dstSize, const char* src)
{
    if (dstSize == 0)
        return src[0] == '\0';
    size_t n = MbcsFitLength(src, dstSize - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return src[n] == '\0';
}
