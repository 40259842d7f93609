#include "ui/PieceSizeText.h"

#include <climits>
#include <cstdint>

int PieceSizeOf(const char* text, SizeUnit unit)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const uint64_t tooLarge = static_cast<uint64_t>(INT_MAX) + 1;
    uint64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Any number beyond the largest piece is as good as another.
        if (number < tooLarge)
            number = number * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (negative || number == 0 || number >= tooLarge || unit == SizeUnit::none)
        return 0;
    uint64_t bytes = number << (unit == SizeUnit::megabytes ? 20 : unit == SizeUnit::kilobytes ? 10 : 0);
    return bytes < tooLarge ? static_cast<int>(bytes) : 0;
}
