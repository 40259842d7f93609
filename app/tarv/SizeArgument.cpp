#include "app/tarv/SizeArgument.h"

#include <climits>

bool ParseSizeArgument(const char* text, uint32_t* size)
{
    uint64_t value = 0;
    const char* p = text;
    if (*p < '0' || *p > '9')
        return false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > INT_MAX)
            return false;
    }
    int shift = 0;
    if (*p == 'K' || *p == 'k')
        shift = 10;
    else if (*p == 'M' || *p == 'm')
        shift = 20;
    if (shift != 0)
        ++p;
    if (*p != '\0')
        return false;
    value <<= shift;
    if (value < 1 || value > INT_MAX)
        return false;
    *size = static_cast<uint32_t>(value);
    return true;
}
