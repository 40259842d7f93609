#include "recovery/Par2VolumeNames.h"

#include <algorithm>

namespace {

int Digits(uint64_t n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

std::string Padded(uint64_t n, int width)
{
    std::string text = std::to_string(n);
    return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, '0') + text;
}

// Doubling counts from `first`, the last one cut to what is left; at most
// `files` of them when that is not 0.
std::vector<uint32_t> DoublingCounts(uint32_t total, uint64_t first, uint32_t files)
{
    std::vector<uint32_t> counts;
    uint64_t left = total, next = first;
    while (left != 0 && (files == 0 || counts.size() < files)) {
        uint64_t n = std::min(next, left);
        counts.push_back(static_cast<uint32_t>(n));
        left -= n;
        next *= 2;
    }
    if (files != 0)
        counts.resize(files, 0);  // files past the slices: none left for them
    return counts;
}

}  // namespace

std::string Par2IndexName(const std::string& name)
{
    return name + ".par2";
}

bool PlanPar2Volumes(const std::string& name, const Par2VolumeOptions& options, std::vector<Par2Volume>* volumes)
{
    const uint32_t total = options.recoveryCount;
    if (total == 0 || static_cast<uint64_t>(options.firstExponent) + total > 65535)
        return false;
    std::vector<uint32_t> counts;
    if (options.uniform) {
        uint32_t files = options.fileCount != 0 ? options.fileCount
                                                : static_cast<uint32_t>(DoublingCounts(total, 1, 0).size());
        for (uint32_t i = 0; i < files; ++i)
            counts.push_back(total / files + (i < total % files ? 1 : 0));
    } else if (options.fileCount != 0) {
        // The least power of two that, doubled through every file, covers
        // the total; 2^N - 1 is capped where it already covers any total.
        uint64_t span = options.fileCount >= 32 ? (1ull << 32) : (1ull << options.fileCount) - 1;
        uint64_t first = 1;
        while (first * span < total)
            first *= 2;
        counts = DoublingCounts(total, first, options.fileCount);
    } else {
        counts = DoublingCounts(total, 1, 0);
    }
    if (std::find(counts.begin(), counts.end(), 0u) != counts.end())
        return false;

    const int firstWidth = Digits(static_cast<uint64_t>(options.firstExponent) + total);
    const int countWidth = Digits(*std::max_element(counts.begin(), counts.end()));
    volumes->clear();
    uint32_t exponent = options.firstExponent;
    for (uint32_t count : counts) {
        Par2Volume volume;
        volume.name = name + ".vol" + Padded(exponent, firstWidth) + "+" + Padded(count, countWidth) + ".par2";
        volume.firstExponent = exponent;
        volume.count = count;
        volumes->push_back(volume);
        exponent += count;
    }
    return true;
}
