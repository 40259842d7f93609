#include "app/tarv/RepairCommand.h"

#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <map>
#include <thread>

#include "app/tarv/ConsoleText.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "pieces/MultiDigest.h"
#include "recovery/Par2Reader.h"
#include "recovery/Par2Repair.h"

namespace {

enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// The scan reads files, and the rebuild sums, on this many threads at
// most: more only wait for the disk or the memory.
unsigned ScanThreads()
{
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

// Piece numbers by file name, for the PAR2 sets' files.
std::map<std::string, int> PieceNumbers(const PieceSet& set)
{
    std::map<std::string, int> numbers;
    for (int n = set.first; set.Contains(n); ++n) {
        numbers[NamePart(set.PiecePath(n))] = n;
        if (n == INT_MAX)
            break;
    }
    return numbers;
}

// The PAR2 sets of the set's recovery files that describe its pieces.
std::vector<Par2ReadSet> Par2SetsOf(const PieceSet& set)
{
    CPar2Packets packets;
    for (const std::string& file : set.recoveryFiles)
        packets.AddFile(file);
    std::map<std::string, int> numbers = PieceNumbers(set);
    std::vector<Par2ReadSet> sets;
    for (const Par2ReadSet& read : packets.Sets())
        for (const Par2FileEntry& file : read.set.files)
            if (file.described && numbers.count(file.name) != 0) {
                sets.push_back(read);
                break;
            }
    return sets;
}

std::string Count(uint64_t n, const char* one, const char* many)
{
    return FormatText("%" PRIu64 " %s", n, n == 1 ? one : many);
}

// What the scan found of each file, a line each, and what the recovery
// slices can do about it.
void SayDamage(const Par2SetCheck& check)
{
    for (size_t f = 0; f < check.set.files.size(); ++f) {
        const Par2FileDamage& damage = check.damage.files[f];
        const Par2FileEntry& entry = check.set.files[f];
        if (damage.Whole(entry.length))
            continue;
        std::string what;
        if (!damage.found && check.readFrom[f] != check.paths[f])
            what = "missing; " + check.readFrom[f] + " holds its bytes";
        else if (!damage.found)
            what = "missing";
        else if (damage.readFailed)
            what = "cannot be read to its end";
        else if (damage.length < entry.length)
            what = FormatText("short: %" PRIu64 " of %" PRIu64 " bytes", damage.length, entry.length);
        else if (damage.length > entry.length)
            what = FormatText("long: %" PRIu64 " bytes where %" PRIu64 " were", damage.length, entry.length);
        else
            what = "damaged";
        if (damage.found && damage.BadSlices() != 0)
            what += FormatText("; %u of its %u slices bad", damage.BadSlices(),
                               static_cast<unsigned>(damage.good.size()));
        WriteErr("tarv: " + damage.path + ": " + what + "\n");
    }
    if (check.whole)
        return;
    std::string counts = Count(check.missing.size(), "slice is", "slices are") + " missing, " +
                         Count(check.RecoverySlices(), "recovery slice is", "recovery slices are") + " there";
    if (check.missing.empty())
        WriteErr("tarv: no slice is missing: a repair needs no recovery slice\n");
    else if (check.repairable)
        WriteErr("tarv: " + counts + ": the recovery files can rebuild them\n");
    else
        WriteErr("tarv: " + counts + ": the recovery files cannot rebuild them\n");
}

// The digests other than the recovery files' that the set gives a piece.
class CPieceDigestProof : public IRebuiltFileProof {
public:
    CPieceDigestProof(const PieceSet& set, const Par2Set& par2) : m_set(set), m_par2(par2), m_numbers(PieceNumbers(set)) {}

    // On the repairing thread.
    bool Prove(size_t file, const std::string& path, std::string* why) override
    {
        auto number = m_numbers.find(m_par2.files[file].name);
        const std::vector<ExpectedDigest>* digests =
            number == m_numbers.end() ? nullptr : m_set.digests.ForPiece(number->second);
        if (digests == nullptr)
            return true;
        unsigned kinds = 0;
        for (const ExpectedDigest& digest : *digests)
            if (!digest.hex.empty())
                kinds |= KindBit(digest.kind);
        CMultiDigest multi;
        multi.Init(kinds);
        try {
            CFile in;
            in.OpenOrThrow(path.c_str(), CFile::modeRead);
            std::vector<unsigned char> buffer(1 << 20);
            for (UINT got; (got = in.Read(buffer.data(), static_cast<UINT>(buffer.size()))) != 0;)
                multi.Update(buffer.data(), got);
        } catch (const CFileException& error) {
            *why = error.ReportText();
            return false;
        }
        multi.Final();
        for (const ExpectedDigest& digest : *digests)
            if (!digest.hex.empty() && !DigestsMatchHex(multi.Hex(digest.kind), digest.hex)) {
                *why = "it does not match the digest of " + digest.origin;
                return false;
            }
        return true;
    }

private:
    static bool DigestsMatchHex(const char* computed, const std::string& expected)
    {
        return _stricmp(computed, expected.c_str()) == 0;
    }

    const PieceSet& m_set;
    const Par2Set& m_par2;
    std::map<std::string, int> m_numbers;
};

bool LoadRecoverableSet(const std::string& given, PieceSet* set, std::vector<Par2ReadSet>* par2)
{
    std::string problem;
    if (FindPieceSet(given, set, &problem) != SetStatus::ok) {
        WriteErr("tarv: " + problem + "\n");
        return false;
    }
    *par2 = Par2SetsOf(*set);
    if (par2->empty()) {
        WriteErr("tarv: no recovery files describe the pieces of " + set->prefix + ": nothing can rebuild them\n");
        return false;
    }
    return true;
}

}  // namespace

void ReportRecovery(const PieceSet& set)
{
    if (set.recoveryFiles.empty())
        return;
    for (const Par2ReadSet& read : Par2SetsOf(set)) {
        if (!read.Complete()) {
            for (const std::string& missing : read.Missing())
                WriteErr("tarv: the recovery files hold " + missing + "\n");
            continue;
        }
        SayDamage(CheckPar2Set(read.set, DirectoryPart(set.prefix), ScanThreads()));
    }
}

int RunRepair(const std::string& given)
{
    PieceSet set;
    std::vector<Par2ReadSet> sets;
    if (!LoadRecoverableSet(given, &set, &sets))
        return kExitUsage;
    // Which digest holds is then not known: a rebuild could only prove one.
    if (!set.digests.Contradictions().empty()) {
        for (const std::string& line : set.digests.Contradictions())
            WriteErr("tarv: " + line + "\n");
        WriteErr("tarv: the digests contradict each other: nothing was repaired\n");
        return kExitFailed;
    }
    int status = kExitOk;
    // A piece that no recovery file describes cannot be rebuilt: the set
    // stays unwhole whatever the repair does.
    std::map<std::string, int> numbers = PieceNumbers(set);
    for (const Par2ReadSet& read : sets)
        for (const Par2FileEntry& file : read.set.files)
            numbers.erase(file.name);
    for (const auto& piece : numbers)
        if (set.folderListed && set.present.count(piece.second) == 0) {
            WriteErr("tarv: " + set.PiecePath(piece.second) + " is missing, and no recovery file describes it\n");
            status = kExitFailed;
        }
    for (const Par2ReadSet& read : sets) {
        if (!read.Complete()) {
            for (const std::string& missing : read.Missing())
                WriteErr("tarv: the recovery files lack " + missing + "\n");
            WriteErr("tarv: the recovery files are not whole: nothing was repaired\n");
            status = std::max<int>(status, kExitFailed);
            continue;
        }
        Par2SetCheck check = CheckPar2Set(read.set, DirectoryPart(set.prefix), ScanThreads());
        SayDamage(check);
        if (check.whole) {
            WriteOut(FormatText("%s: every file the recovery files describe is whole; nothing to repair\n",
                                NamePart(set.prefix).c_str()));
            continue;
        }
        CPieceDigestProof proof(set, check.set);
        SliceRebuildLimits limits;
        limits.threads = ScanThreads();
        Par2RepairResult result = RepairPar2Set(check, &proof, limits);
        switch (result.outcome) {
        case Par2RepairOutcome::whole:
            break;
        case Par2RepairOutcome::repaired:
            for (size_t i = 0; i < result.rebuilt.size(); ++i)
                WriteOut("rebuilt " + check.paths[result.rebuilt[i]] + "\n");
            for (size_t f : result.renamedBack)
                WriteOut("renamed " + check.readFrom[f] + " back to " + check.paths[f] + "\n");
            for (const std::string& aside : result.keptAside)
                WriteOut("kept the damaged file as " + aside + "\n");
            break;
        case Par2RepairOutcome::notEnough:
            WriteErr("tarv: nothing was repaired; no file was changed\n");
            status = std::max<int>(status, kExitFailed);
            break;
        case Par2RepairOutcome::failed:
            WriteErr("tarv: " + result.error + "\n");
            WriteErr("tarv: nothing was repaired; no file was changed\n");
            status = std::max<int>(status, kExitUsage);
            break;
        }
    }
    return status;
}
