#include "app/tarv/SizeArgument.h"

#include <cstring>
#include <iterator>

// Each disc's figure is the count of 2048-byte data sectors that its
// recordable format has, from the formats' standards (the smaller of the +
// and - formats, so that a piece fits either; a BD as it is without the
// spare area that defect management sets aside when it is formatted):
//   CD-R, 80 minutes     360,000 sectors, 75 a second in Mode 1 (ECMA-130)
//   DVD+R              2,295,104 (ECMA-349; DVD-R has 2,298,496)
//   DVD-R DL           4,171,712 (ECMA-382; DVD+R DL has 4,173,824)
//   BD-R              12,219,392 a layer (ISO/IEC 30190)
// FAT32 keeps a file's length in 32 bits.
const MediumSize kMediumSizes[] = {
    {"fat32", 4294967295ull, "the largest file FAT32 holds (4 GiB - 1)"},
    {"cd", 360000ull * 2048, "CD-R of 80 minutes"},
    {"dvd", 2295104ull * 2048, "DVD+R or DVD-R"},
    {"dvd-dl", 4171712ull * 2048, "DVD+R DL or DVD-R DL"},
    {"bd", 12219392ull * 2048, "BD-R"},
    {"bd-dl", 2 * 12219392ull * 2048, "BD-R DL"},
};
const size_t kMediumSizeCount = std::size(kMediumSizes);

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (Lower(*a) != Lower(*b))
            return false;
    return *a == *b;
}

// The shift of a unit: "" and "b" bytes; k, m, g with nothing, "b" or "ib"
// after them. -1 for anything else.
int UnitShift(const char* unit)
{
    if (*unit == '\0' || SameWord(unit, "b"))
        return 0;
    static const struct {
        char letter;
        int shift;
    } kUnits[] = {{'k', 10}, {'m', 20}, {'g', 30}};
    for (const auto& u : kUnits) {
        if (Lower(*unit) != u.letter)
            continue;
        const char* rest = unit + 1;
        if (*rest == '\0' || SameWord(rest, "b") || SameWord(rest, "ib"))
            return u.shift;
    }
    return -1;
}

// The digits at the front of `text` as a number, and where they end;
// tooLarge once the number leaves 64 bits.
SizeRead ReadDigits(const char* text, uint64_t* value, const char** end)
{
    const char* p = text;
    uint64_t n = 0;
    bool fits = true;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (n > (UINT64_MAX - digit) / 10)
            fits = false;
        else
            n = n * 10 + digit;
    }
    *end = p;
    if (p == text)
        return SizeRead::notASize;
    *value = n;
    return fits ? SizeRead::ok : SizeRead::tooLarge;
}

}  // namespace

SizeRead ParseSizeArgument(const char* text, uint64_t* size)
{
    for (const MediumSize& medium : kMediumSizes) {
        if (SameWord(text, medium.name)) {
            *size = medium.bytes;
            return SizeRead::ok;
        }
    }
    uint64_t value = 0;
    const char* unit = text;
    SizeRead digits = ReadDigits(text, &value, &unit);
    int shift = UnitShift(unit);
    // What is no size is said to be none, however long its digits.
    if (digits == SizeRead::notASize || shift < 0)
        return SizeRead::notASize;
    if (digits == SizeRead::tooLarge || value > (UINT64_MAX >> shift))
        return SizeRead::tooLarge;
    if (value == 0)
        return SizeRead::zero;
    *size = value << shift;
    return SizeRead::ok;
}

SizeRead ParseCountArgument(const char* text, uint64_t* count)
{
    uint64_t value = 0;
    const char* end = text;
    SizeRead digits = ReadDigits(text, &value, &end);
    if (digits == SizeRead::notASize || *end != '\0')
        return SizeRead::notASize;
    if (digits == SizeRead::tooLarge)
        return digits;
    if (value == 0)
        return SizeRead::zero;
    *count = value;
    return SizeRead::ok;
}
