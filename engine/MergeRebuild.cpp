#include "engine/MergeRebuild.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <new>

#include "engine/PieceChecks.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "pieces/MultiDigest.h"
#include "recovery/DamageScan.h"
#include "recovery/Gf16Solver.h"
#include "recovery/Par2Repair.h"
#include "recovery/SliceRebuild.h"

namespace {

const size_t kBlock = 1 << 20;
// The merge's transfer buffer is held beside the rebuild in a 32-bit
// process: the missing slices' columns get less than a repair's.
const size_t kRebuildMemory = 96u << 20;

// The number of the piece that a PAR2 file of `name` is in `set`, or -1:
// the digits it ends in, when they name it.
int PieceNumberOf(const PieceSet& set, const std::string& name)
{
    size_t digits = name.size();
    while (digits > 0 && isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    if (digits == name.size() || name.size() - digits > 10)
        return -1;
    int64_t number = std::stoll(name.substr(digits));
    if (number > INT32_MAX || !set.Contains(static_cast<int>(number)))
        return -1;
    return NamePart(set.PiecePath(static_cast<int>(number))) == name ? static_cast<int>(number) : -1;
}

// Writes the rebuilt slices of one PAR2 set at their places in the output.
class COutputSlices : public IRebuiltSlices {
public:
    COutputSlices(CFile& output, const Par2Set& set, const Par2Damage& damage, const RepairPlan& plan,
                  const std::vector<uint64_t>& fileOffsets, const std::function<bool()>& stopRequested)
        : m_output(output), m_set(set), m_stopRequested(stopRequested)
    {
        for (uint32_t index : plan.missing) {
            size_t f = 0;
            while (f + 1 < set.files.size() && damage.FirstSliceOf(f + 1) <= index)
                ++f;
            m_places.push_back({f, fileOffsets[f], (index - damage.FirstSliceOf(f)) * set.sliceSize});
        }
    }

    void Take(size_t j, uint64_t offset, const uint8_t* data, size_t length) override
    {
        if (m_stopRequested())
            throw CFileException(CFileException::generic, ERROR_CANCELLED);
        const Place& place = m_places[j];
        const uint64_t fileLength = m_set.files[place.file].length;
        const uint64_t at = place.inFile + offset;
        if (at >= fileLength)
            return;  // the last slice's padding
        const size_t bytes = static_cast<size_t>(std::min<uint64_t>(length, fileLength - at));
        m_output.WriteAt(place.outputOffset + at, data, static_cast<UINT>(bytes));
    }

private:
    struct Place {
        size_t file;
        uint64_t outputOffset;  // of the file's first byte
        uint64_t inFile;        // of the slice's first byte
    };
    CFile& m_output;
    const Par2Set& m_set;
    const std::function<bool()>& m_stopRequested;
    std::vector<Place> m_places;
};

// Copies the good slices of a piece that was not written into its place.
void CopyGoodSlices(const std::string& path, const Par2FileEntry& entry, const Par2FileDamage& damage,
                    uint64_t sliceSize, CFile& output, uint64_t offset)
{
    if (!damage.found || damage.BadSlices() == damage.good.size())
        return;
    CFile piece;
    piece.OpenOrThrow(path.c_str(), CFile::modeRead);
    std::vector<unsigned char> buffer(kBlock);
    for (size_t s = 0; s < damage.good.size(); ++s) {
        if (!damage.good[s])
            continue;
        uint64_t at = s * sliceSize;
        const uint64_t end = std::min(at + sliceSize, entry.length);
        while (at < end) {
            UINT want = static_cast<UINT>(std::min<uint64_t>(buffer.size(), end - at));
            UINT got = piece.ReadAt(at, buffer.data(), want);
            if (got == 0)
                throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, path.c_str());
            output.WriteAt(offset + at, buffer.data(), got);
            at += got;
        }
    }
}

// The output's `length` bytes at `offset` hold what every digest of the
// set for piece `number` says.
bool ProvedInOutput(CFile& output, uint64_t offset, uint64_t length, const std::vector<ExpectedDigest>* expected)
{
    if (expected == nullptr)
        return false;
    unsigned kinds = 0;
    for (const ExpectedDigest& digest : *expected)
        if (!digest.hex.empty())
            kinds |= KindBit(digest.kind);
    CMultiDigest digest;
    digest.Init(kinds);
    std::vector<unsigned char> buffer(kBlock);
    for (uint64_t done = 0; done < length;) {
        UINT want = static_cast<UINT>(std::min<uint64_t>(buffer.size(), length - done));
        UINT got = output.ReadAt(offset + done, buffer.data(), want);
        if (got != want)
            return false;
        digest.Update(buffer.data(), got);
        done += got;
    }
    digest.Final();
    std::string prefix;
    return CheckPiece(expected, digest, &prefix) == PieceCheck::matched;
}

}  // namespace

CMergeRebuild::CMergeRebuild(const PieceSet& set) : m_set(set) {}

void CMergeRebuild::Load(bool withRecovery) const
{
    if (m_loadedAll || (m_loaded && !withRecovery))
        return;
    // The volumes hold the recovery slices, which the reader digests
    // whole: a merge that has nothing to rebuild reads only the index
    // (a set without one reads them all).
    std::vector<std::string> files;
    for (const std::string& file : m_set.recoveryFiles) {
        std::string name = NamePart(file);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); });
        if (withRecovery || name.find(".vol") == std::string::npos)
            files.push_back(file);
    }
    if (files.empty())
        files = m_set.recoveryFiles;
    m_loaded = true;
    m_loadedAll = files.size() == m_set.recoveryFiles.size();
    m_sets.clear();
    m_takenSlices.clear();
    m_places.clear();
    CPar2Packets packets;
    for (const std::string& file : files)
        packets.AddFile(file);
    for (const Par2ReadSet& read : packets.Sets()) {
        // A set that lacks a description or a file's checksums cannot say
        // which slices are good.
        if (!read.Complete())
            continue;
        bool describesPiece = false;
        for (size_t f = 0; f < read.set.files.size(); ++f) {
            int number = PieceNumberOf(m_set, read.set.files[f].name);
            if (number < 0 || m_places.count(number) != 0)
                continue;
            m_places[number] = {m_sets.size(), f};
            describesPiece = true;
        }
        if (describesPiece) {
            m_sets.push_back(read);
            m_takenSlices.push_back(0);
        }
    }
}

bool CMergeRebuild::Describes(int number, uint64_t* length) const
{
    Load(false);
    auto place = m_places.find(number);
    if (place == m_places.end())
        return false;
    *length = m_sets[place->second.set].set.files[place->second.file].length;
    return true;
}

bool CMergeRebuild::Covers(const std::vector<int>& numbers, uint64_t* slices, uint64_t* recoverySlices) const
{
    Load(true);
    std::vector<uint64_t> wanted(m_sets.size(), 0);
    for (int number : numbers) {
        auto place = m_places.find(number);
        if (place == m_places.end())
            return false;
        const Par2Set& par2 = m_sets[place->second.set].set;
        wanted[place->second.set] += Par2SliceCount(par2.files[place->second.file].length, par2.sliceSize);
    }
    *slices = *recoverySlices = 0;
    for (size_t s = 0; s < m_sets.size(); ++s) {
        if (wanted[s] == 0)
            continue;
        if (wanted[s] > m_sets[s].set.recovery.size()) {
            *slices = wanted[s];
            *recoverySlices = m_sets[s].set.recovery.size();
            return false;
        }
        *slices += wanted[s];
        *recoverySlices += m_sets[s].set.recovery.size();
    }
    return true;
}

bool CMergeRebuild::TakeMissing(int number)
{
    Load(true);
    auto place = m_places.find(number);
    if (place == m_places.end())
        return false;
    if (m_pieces[number].pending)
        return true;  // readied again
    const Par2Set& par2 = m_sets[place->second.set].set;
    uint64_t slices = Par2SliceCount(par2.files[place->second.file].length, par2.sliceSize);
    uint64_t& taken = m_takenSlices[place->second.set];
    if (taken + slices > par2.recovery.size())
        return false;
    taken += slices;
    m_pieces[number].pending = true;
    return true;
}

bool CMergeRebuild::Joined(int number, const std::string& path, uint64_t offset, bool written, bool proved)
{
    Piece& piece = m_pieces[number];
    piece.path = path;
    piece.offset = offset;
    piece.joined = true;
    piece.written = written;
    if (!proved && !piece.pending)
        Load(true);
    if (!proved && !piece.pending && m_places.count(number) != 0) {
        const Place& place = m_places[number];
        const Par2Set& par2 = m_sets[place.set].set;
        m_takenSlices[place.set] += Par2SliceCount(par2.files[place.file].length, par2.sliceSize);
        piece.pending = true;
    }
    return piece.pending;
}

std::vector<int> CMergeRebuild::Pending() const
{
    std::vector<int> pending;
    for (const auto& piece : m_pieces)
        if (piece.second.pending)
            pending.push_back(piece.first);
    return pending;
}

CMergeRebuild::Result CMergeRebuild::Run(CFile& output, const CSetDigests& digests, unsigned threads,
                                         const std::function<bool()>& stopRequested)
{
    Result result;
    Load(true);
    for (size_t s = 0; s < m_sets.size(); ++s) {
        const Par2Set& par2 = m_sets[s].set;
        std::vector<int> numbers(par2.files.size(), -1);
        for (const auto& place : m_places)
            if (place.second.set == s)
                numbers[place.second.file] = place.first;
        bool any = false;
        for (int number : numbers)
            any = any || (number >= 0 && m_pieces.count(number) != 0 && m_pieces[number].pending);
        if (!any)
            continue;
        // Each file's state: a piece the merge proved is good as a whole;
        // any other is scanned where it lies (a missing one is not there).
        std::vector<std::string> paths(par2.files.size());
        std::vector<uint64_t> offsets(par2.files.size(), 0);
        Par2Damage damage;
        damage.files.resize(par2.files.size());
        for (size_t f = 0; f < par2.files.size(); ++f) {
            const Par2FileEntry& entry = par2.files[f];
            auto piece = numbers[f] >= 0 ? m_pieces.find(numbers[f]) : m_pieces.end();
            bool joined = piece != m_pieces.end() && piece->second.joined;
            paths[f] = joined ? piece->second.path
                              : numbers[f] >= 0 ? m_set.PiecePath(numbers[f]) : Par2FilePath(DirectoryPart(m_set.prefix), entry.name);
            if (joined)
                offsets[f] = piece->second.offset;
            Par2FileDamage& file = damage.files[f];
            if (joined && !piece->second.pending) {
                file.path = paths[f];
                file.found = true;
                file.length = entry.length;
                file.good.assign(entry.slices.size(), true);
            } else if (joined && piece->second.path.empty()) {
                file.good.assign(entry.slices.size(), false);
            } else {
                file = ScanPar2File(entry, par2.sliceSize, paths[f]);
            }
        }
        std::vector<uint32_t> missing = damage.MissingSlices();
        std::vector<uint32_t> exponents;
        for (const Par2RecoverySlice& slice : par2.recovery)
            exponents.push_back(slice.exponent);
        RepairPlan plan;
        if (!SolveRepair(missing, exponents, plan)) {
            result.notEnough = true;
            result.missingSlices = missing.size();
            result.recoverySlices = par2.recovery.size();
            return result;
        }
        // A slice outside the merge's pieces cannot be written into it.
        for (size_t f = 0; f < par2.files.size(); ++f) {
            auto piece = numbers[f] >= 0 ? m_pieces.find(numbers[f]) : m_pieces.end();
            bool inOutput = piece != m_pieces.end() && piece->second.joined;
            if (!inOutput && !damage.files[f].Whole(par2.files[f].length)) {
                result.error = paths[f] + " is damaged and not of this merge: rebuild it with tarv repair";
                return result;
            }
        }
        try {
            for (size_t f = 0; f < par2.files.size(); ++f) {
                auto piece = numbers[f] >= 0 ? m_pieces.find(numbers[f]) : m_pieces.end();
                if (piece != m_pieces.end() && piece->second.pending && !piece->second.written)
                    CopyGoodSlices(paths[f], par2.files[f], damage.files[f], par2.sliceSize, output, offsets[f]);
            }
            COutputSlices slices(output, par2, damage, plan, offsets, stopRequested);
            SliceRebuildLimits limits;
            limits.memoryBound = kRebuildMemory;
            limits.threads = threads;
            SliceRebuildResult rebuilt = RebuildSlices(par2, paths, plan, slices, limits);
            if (!rebuilt.done) {
                result.error = rebuilt.error;
                return result;
            }
            if (!rebuilt.AllProved()) {
                result.error = "a rebuilt slice does not match its checksum: a recovery file is damaged";
                return result;
            }
            for (size_t f = 0; f < par2.files.size(); ++f) {
                auto piece = numbers[f] >= 0 ? m_pieces.find(numbers[f]) : m_pieces.end();
                if (piece == m_pieces.end() || !piece->second.pending)
                    continue;
                if (!ProvedInOutput(output, offsets[f], par2.files[f].length, digests.ForPiece(numbers[f]))) {
                    result.error = "the rebuilt " + NamePart(m_set.PiecePath(numbers[f])) +
                                   " does not match the set's digests";
                    return result;
                }
            }
        } catch (const CFileException& error) {
            result.error = error.ReportText();
            return result;
        } catch (const std::bad_alloc&) {
            // The rebuild's own memory was not there: said as the system says it.
            result.error = CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY).ReportText();
            return result;
        }
    }
    result.rebuilt = true;
    return result;
}
