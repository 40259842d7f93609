#include "recovery/SliceRebuild.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>

#include "framework/File.h"
#include "framework/FileException.h"
#include "pieces/Md5Digest.h"
#include "recovery/AlignedBuffer.h"
#include "recovery/Gf16Region.h"
#include "recovery/HelperThreads.h"
#include "recovery/Par2Crc32.h"

namespace {

// Bytes of a batch's tile of each source: a batch of 16 then takes 256 KiB
// of the cache, beside the one output tile being summed.
const size_t kTileBytes = 16 << 10;

// One slice that the rebuild reads: where it lies, how many of its bytes
// the file holds (the rest are zeros), and its factor in each missing slice.
struct Source {
    size_t file;  // index into the open files
    uint64_t offset;
    uint64_t length;
    std::vector<uint16_t> factors;  // per missing slice
};

// The open files, each once, however many slices it gives.
class CSourceFiles {
public:
    size_t Index(const std::string& path)
    {
        auto at = m_index.find(path);
        if (at != m_index.end())
            return at->second;
        std::unique_ptr<CFile> file(new CFile);
        file->OpenOrThrow(path.c_str(), CFile::modeRead);
        m_files.push_back(std::move(file));
        m_index[path] = m_files.size() - 1;
        return m_files.size() - 1;
    }
    // `width` bytes of a slice from `column` on: those past the slice's
    // length in its file are zeros.
    void Read(const Source& source, uint64_t column, uint8_t* into, size_t width)
    {
        size_t have = column >= source.length ? 0 : static_cast<size_t>(std::min<uint64_t>(width, source.length - column));
        size_t done = 0;
        while (done < have) {
            UINT got = m_files[source.file]->ReadAt(source.offset + column + done, into + done,
                                                    static_cast<UINT>(have - done));
            if (got == 0)
                throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, m_files[source.file]->GetFilePath().c_str());
            done += got;
        }
        std::fill(into + have, into + width, 0);
    }

private:
    std::map<std::string, size_t> m_index;
    std::vector<std::unique_ptr<CFile>> m_files;
};

}  // namespace

bool SliceRebuildResult::AllProved() const
{
    return done && std::find(proved.begin(), proved.end(), false) == proved.end();
}

SliceRebuildResult RebuildSlices(const Par2Set& set, const std::vector<std::string>& paths, const RepairPlan& plan,
                                 IRebuiltSlices& out, const SliceRebuildLimits& limits)
{
    SliceRebuildResult result;
    const size_t m = plan.missing.size();
    if (m == 0) {
        result.done = true;
        return result;
    }
    const uint64_t sliceSize = set.sliceSize;
    try {
        result.proved.assign(m, false);
        std::vector<const Par2SliceChecksum*> expected(m, nullptr);
        CSourceFiles files;
        std::vector<Source> sources;
        // The present input slices, with their factors in every missing one.
        std::vector<bool> isMissing(static_cast<size_t>(set.InputSliceCount()), false);
        for (size_t j = 0; j < m; ++j)
            isMissing[plan.missing[j]] = true;
        uint32_t index = 0;
        for (size_t f = 0; f < set.files.size(); ++f) {
            const Par2FileEntry& entry = set.files[f];
            for (size_t s = 0; s < entry.slices.size(); ++s, ++index) {
                if (isMissing[index]) {
                    for (size_t j = 0; j < m; ++j)
                        if (plan.missing[j] == index)
                            expected[j] = &entry.slices[s];
                    continue;
                }
                Source source;
                source.file = files.Index(paths[f]);
                source.offset = s * sliceSize;
                source.length = std::min(sliceSize, entry.length - source.offset);
                for (size_t j = 0; j < m; ++j)
                    source.factors.push_back(plan.PresentFactor(j, index));
                sources.push_back(std::move(source));
            }
        }
        for (size_t i = 0; i < m; ++i) {
            auto slice = std::find_if(set.recovery.begin(), set.recovery.end(),
                                      [&](const Par2RecoverySlice& r) { return r.exponent == plan.exponents[i]; });
            if (slice == set.recovery.end()) {
                result.error = "the recovery slice of exponent " + std::to_string(plan.exponents[i]) + " is not in the set";
                return result;
            }
            Source source;
            source.file = files.Index(slice->path);
            source.offset = slice->dataOffset;
            source.length = sliceSize;
            for (size_t j = 0; j < m; ++j)
                source.factors.push_back(plan.Factor(j, i));
            sources.push_back(std::move(source));
        }

        const size_t batch = std::max<size_t>(1, std::min(limits.batch, sources.size()));
        // The widest column that the bound holds, whole vectors wide.
        uint64_t width = limits.memoryBound / (m + batch);
        width -= width % CAlignedBuffer::kVectorAlignment;
        width = std::max<uint64_t>(width, CAlignedBuffer::kVectorAlignment);
        width = std::min(width, sliceSize);
        const size_t columnWidth = static_cast<size_t>(width);
        CAlignedBuffer outputs(m * columnWidth), inputs(batch * columnWidth);
        std::vector<CMd5Digest> md5(m);
        std::vector<uint32_t> crc(m, 0);
        for (CMd5Digest& digest : md5)
            digest.Init();
        const gf16::RegionPath& path = gf16::FastestPath();
        // Every thread's tile pointers, and the batch's factors
        // (factors[j * count + b]), made here: a helper allocates nothing.
        const unsigned mostParts = std::max(1u, limits.threads);
        std::vector<const uint8_t*> tiles(static_cast<size_t>(mostParts) * batch);
        std::vector<uint16_t> factors(m * batch);

        for (uint64_t column = 0; column < sliceSize; column += columnWidth) {
            const size_t w = static_cast<size_t>(std::min<uint64_t>(columnWidth, sliceSize - column));
            std::fill(outputs.Data(), outputs.Data() + m * columnWidth, 0);
            for (size_t first = 0; first < sources.size(); first += batch) {
                const size_t count = std::min(batch, sources.size() - first);
                for (size_t b = 0; b < count; ++b)
                    files.Read(sources[first + b], column, inputs.Data() + b * columnWidth, w);
                for (size_t j = 0; j < m; ++j)
                    for (size_t b = 0; b < count; ++b)
                        factors[j * count + b] = sources[first + b].factors[j];
                const size_t tileCount = (w + kTileBytes - 1) / kTileBytes;
                const unsigned parts = static_cast<unsigned>(std::min<size_t>(mostParts, tileCount));
                // Part k's tiles, summed into every missing slice.
                auto sum = [&](unsigned k, unsigned into) {
                    const uint8_t** own = tiles.data() + static_cast<size_t>(into) * batch;
                    for (size_t tile = tileCount * k / parts; tile < tileCount * (k + 1) / parts; ++tile) {
                        const size_t at = tile * kTileBytes;
                        const size_t bytes = std::min(kTileBytes, w - at);
                        for (size_t b = 0; b < count; ++b)
                            own[b] = inputs.Data() + b * columnWidth + at;
                        for (size_t j = 0; j < m; ++j)
                            path.gather(outputs.Data() + j * columnWidth + at, own, &factors[j * count], count, bytes);
                    }
                };
                CHelperThreads helpers;
                const unsigned started =
                    parts > 1 ? helpers.Start(parts - 1, [&sum](unsigned t) { sum(t + 1, t + 1); }) : 0;
                sum(0, 0);
                // The parts of helpers that did not start.
                for (unsigned k = started + 1; k < parts; ++k)
                    sum(k, 0);
                helpers.Join();
            }
            for (size_t j = 0; j < m; ++j) {
                const uint8_t* data = outputs.Data() + j * columnWidth;
                md5[j].Update(data, static_cast<uint32_t>(w));
                crc[j] = Par2Crc32(crc[j], data, w);
                out.Take(j, column, data, w);
            }
            ++result.passes;
        }
        for (size_t j = 0; j < m; ++j)
            result.proved[j] = expected[j] != nullptr && crc[j] == expected[j]->crc32 && FinalId(md5[j]) == expected[j]->md5;
        result.done = true;
    } catch (const CFileException& error) {
        result.error = error.ReportText();
    } catch (const std::bad_alloc&) {
        // The columns or a batch did not fit: said as the system says it.
        result.error = CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY).ReportText();
    }
    return result;
}
