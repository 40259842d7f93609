#include "recovery/SlicePlan.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "recovery/Par2Set.h"

namespace {

const uint64_t kMaxTargetSlice = 4u << 20;
const uint64_t kTargetInputSlices = 512;
const uint32_t kMaxRecoverySlices = 65535;
// With the encoder's staging (128 MiB at most), 512 MiB.
const uint64_t kDefaultMemoryBound = 384u << 20;

uint64_t RoundUp4(uint64_t value)
{
    return (value + 3) / 4 * 4;
}

uint64_t TotalSlices(const std::vector<uint64_t>& lengths, uint64_t sliceSize)
{
    uint64_t total = 0;
    for (uint64_t length : lengths)
        total += Par2SliceCount(length, sliceSize);
    return total;
}

// The least multiple of 4 that keeps the set within the field's input
// slices (the total falls as the size grows).
uint64_t LeastFittingSize(const std::vector<uint64_t>& lengths, uint64_t largest)
{
    uint64_t low = 4, high = RoundUp4(largest);
    while (low < high) {
        uint64_t middle = (low + high) / 2 / 4 * 4;
        if (TotalSlices(lengths, middle) <= kPar2MaxInputSlices)
            high = middle;
        else
            low = middle + 4;
    }
    return low;
}

}  // namespace

bool ParseRecoveryRequest(const std::string& text, RecoveryRequest* request)
{
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 6)
        return false;
    uint32_t amount = static_cast<uint32_t>(std::strtoul(text.substr(0, digits).c_str(), nullptr, 10));
    std::string unit = text.substr(digits);
    if (unit == "%" && amount >= 1 && amount <= 100) {
        request->kind = RecoveryRequest::Kind::percent;
    } else if ((unit == "pieces" || unit == "piece") && amount >= 1) {
        request->kind = RecoveryRequest::Kind::files;
    } else {
        return false;
    }
    request->amount = amount;
    return true;
}

uint64_t RecoveryMemoryBound()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return kDefaultMemoryBound;
    return std::min<uint64_t>(kDefaultMemoryBound, status.ullAvailVirtual / 2);
}

uint64_t ChooseSliceSize(const std::vector<uint64_t>& lengths)
{
    uint64_t total = 0, largest = 0, nonempty = 0;
    for (uint64_t length : lengths) {
        total += length;
        largest = std::max(largest, length);
        nonempty += length != 0;
    }
    if (nonempty == 0 || nonempty > kPar2MaxInputSlices)
        return 0;
    uint64_t target = std::min(kMaxTargetSlice, std::max<uint64_t>(4, RoundUp4(total / kTargetInputSlices)));
    target = std::max(target, LeastFittingSize(lengths, largest));
    if (target >= largest)
        return RoundUp4(largest);
    // Slices per largest file: as many as the target allows, fewer (each
    // larger, so the set still fits) when a few less cut it exactly.
    uint64_t most = largest / target;
    for (uint64_t count = most; count >= 1 && count * 4 >= most * 3; --count) {
        if (largest % (count * 4) == 0)
            return largest / count;
    }
    return RoundUp4((largest + most - 1) / most);
}

bool PlanSlices(const std::vector<uint64_t>& lengths, const RecoveryRequest& request, uint64_t memoryBound,
                SlicePlan* plan, std::string* error)
{
    uint64_t nonempty = 0, largest = 0;
    for (uint64_t length : lengths) {
        nonempty += length != 0;
        largest = std::max(largest, length);
    }
    if (nonempty == 0) {
        *error = "the files hold no byte to protect";
        return false;
    }
    if (nonempty > kPar2MaxInputSlices) {
        *error = "more than 32768 files hold bytes: PAR2 gives each at least one of its 32768 slices";
        return false;
    }
    SlicePlan made;
    made.sliceSize = ChooseSliceSize(lengths);
    made.inputSlices = static_cast<uint32_t>(TotalSlices(lengths, made.sliceSize));
    uint64_t recovery = 0;
    if (request.kind == RecoveryRequest::Kind::percent) {
        recovery = (static_cast<uint64_t>(made.inputSlices) * request.amount + 99) / 100;
    } else {
        if (request.amount > nonempty) {
            *error = "cannot ask to rebuild more pieces than the set has";
            return false;
        }
        recovery = static_cast<uint64_t>(request.amount) * Par2SliceCount(largest, made.sliceSize);
    }
    recovery = std::max<uint64_t>(recovery, 1);
    if (recovery > kMaxRecoverySlices) {
        *error = "that needs more than 65535 recovery slices";
        return false;
    }
    if (made.sliceSize > memoryBound) {
        *error = "one recovery slice would not fit in the memory the recovery data may take";
        return false;
    }
    made.recoverySlices = static_cast<uint32_t>(recovery);
    made.slicesPerPass = static_cast<uint32_t>(std::min<uint64_t>(recovery, memoryBound / made.sliceSize));
    made.passes = (made.recoverySlices + made.slicesPerPass - 1) / made.slicesPerPass;
    *plan = made;
    return true;
}
