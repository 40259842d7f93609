/*
 * Checks a PAR2 set against a folder and repairs it. CheckPar2Set scans the files, looks for
 * missing ones under other names and solves for the missing slices; RepairPar2Set acts on that
 * result without scanning again, so the files should not change in between. The repair runs in
 * fixed stages: CParts copies the good slices into part files, RebuildSlices hands it the missing
 * ones through Take, each part is read back and proved, and only then are files renamed. Until the
 * renames begin, a failure costs no more than the parts.
 */
#include "recovery/Par2Repair.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/Md5Digest.h"
#include "recovery/MadeNameFit.h"

namespace {

const size_t kCopySize = 1 << 20;

// True for a folder as well as a file; when the attributes cannot be had, whatever the reason, the
// name counts as free.
bool Exists(const std::string& path)
{
    return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The result is not looked at, so RemoveAll may ask for parts that were never made.
void Remove(const std::string& path)
{
    DeleteFileW(SystemPath(path).c_str());
}

bool Rename(const std::string& from, const std::string& to)
{
    // Without flags the move fails when the target exists, so a rename never overwrites a file.
    // The repair counts on this when it gives names back.
    return MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), 0) != FALSE;
}

// Call it right after the failed call, before another system call replaces the error code.
std::string LastError(const std::string& what)
{
    return what + " (system error " + std::to_string(GetLastError()) + ")";
}

// The parts being written, and where each rebuilt slice goes in them.
class CParts : public IRebuiltSlices {
public:
    // `files` holds indices into check.set.files, and m_fileOf is its inverse: for files {2, 5},
    // m_fileOf[2] is 0, m_fileOf[5] is 1 and the rest are SIZE_MAX. The check is kept by reference
    // and must outlive the object.
    CParts(const Par2SetCheck& check, const std::vector<size_t>& files) : m_check(check)
    {
        m_fileOf.assign(check.set.files.size(), SIZE_MAX);
        for (size_t i = 0; i < files.size(); ++i)
            m_fileOf[files[i]] = i;
        m_parts.resize(files.size());
        m_files = files;
        // Slice j of the plan: its file and its place there.
        for (uint32_t index : check.plan.missing) {
            size_t f = 0;
            // Stops at the last file whose first slice is not past `index`. If the files start at
            // slices 0 and 3, index 4 belongs to file 1 and lies (4 - 3) slices into it.
            while (f + 1 < check.set.files.size() && check.damage.FirstSliceOf(f + 1) <= index)
                ++f;
            m_places.push_back({f, (index - check.damage.FirstSliceOf(f)) * check.set.sliceSize});
        }
    }

    // Writes each part with the good slices of the file as it is.
    void Start()
    {
        std::vector<unsigned char> buffer(kCopySize);
        for (size_t i = 0; i < m_files.size(); ++i) {
            const size_t f = m_files[i];
            const Par2FileEntry& entry = m_check.set.files[f];
            const Par2FileDamage& damage = m_check.damage.files[f];
            m_parts[i].reset(new CFile);
            m_parts[i]->OpenOrThrow(RebuiltPartPath(m_check.paths[f]).c_str(), CFile::modeCreate | CFile::modeWrite);
            // The full length is set first, so that copied and rebuilt slices can be written at
            // their own offsets in any order. An empty file is finished with this.
            m_parts[i]->SetLength(entry.length);
            // Without a file or a single good slice there is nothing to copy; the whole part then
            // comes from Take.
            if (!damage.found || damage.BadSlices() == damage.good.size())
                continue;
            CFile original;
            original.OpenOrThrow(m_check.readFrom[f].c_str(), CFile::modeRead);
            for (size_t s = 0; s < damage.good.size(); ++s) {
                if (!damage.good[s])
                    continue;
                uint64_t at = s * m_check.set.sliceSize;
                // The last slice ends with the file: with slices of 4096 and a length of 10000,
                // slice 2 runs from 8192 to 10000, which is 1808 bytes.
                const uint64_t end = std::min(at + m_check.set.sliceSize, entry.length);
                while (at < end) {
                    UINT want = static_cast<UINT>(std::min<uint64_t>(buffer.size(), end - at));
                    UINT got = original.ReadAt(at, buffer.data(), want);
                    // The file has become shorter than the scan found it. Without the throw `at`
                    // would stand still and the loop would never end.
                    if (got == 0)
                        throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, m_check.paths[f].c_str());
                    m_parts[i]->WriteAt(at, buffer.data(), got);
                    at += got;
                }
            }
        }
    }

    // `j` counts in the order of plan.missing, and `offset` is inside that slice. Start must have
    // run, as the parts are opened there, and the slice's file must be one of those given to the
    // constructor.
    void Take(size_t j, uint64_t offset, const uint8_t* data, size_t length) override
    {
        const Place& place = m_places[j];
        const uint64_t fileLength = m_check.set.files[place.file].length;
        const uint64_t at = place.offset + offset;
        if (at >= fileLength)
            return;  // the last slice's padding
        // In a file of 10000 bytes, a block of 4096 at 8192 is cut to 1808 bytes; one that starts
        // at 10240 is dropped above.
        const size_t bytes = static_cast<size_t>(std::min<uint64_t>(length, fileLength - at));
        m_parts[m_fileOf[place.file]]->WriteAt(at, data, static_cast<UINT>(bytes));
    }

    // Comes before the parts are read back and renamed, which a handle still open for writing
    // could prevent.
    void Close()
    {
        for (auto& part : m_parts)
            if (part)
                part->Close();
    }

    void RemoveAll()
    {
        // The CFile objects go before the deletes, since an open handle can keep Windows from
        // deleting the file.
        for (auto& part : m_parts)
            part.reset();
        for (size_t f : m_files)
            Remove(RebuiltPartPath(m_check.paths[f]));
    }

private:
    struct Place {
        size_t file;
        uint64_t offset;
    };
    const Par2SetCheck& m_check;
    std::vector<size_t> m_files;
    std::vector<size_t> m_fileOf;
    std::vector<std::unique_ptr<CFile>> m_parts;
    std::vector<Place> m_places;
};

// The files of the folder that could be a missing file under another name:
// of its length, not a file of the set, not a PAR2 file or a marked one.
std::vector<std::string> Candidates(const std::string& dir, uint64_t length, const std::vector<std::string>& taken)
{
    std::vector<std::string> found;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(SystemPath(JoinPath(dir, "*")).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do {
        // The size comes in two halves: high 1 and low 5 make 4294967301. `continue` in this loop
        // goes to its condition, so FindNextFileW still moves on.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            ((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) != length)
            continue;
        std::string path = JoinPath(dir, Utf8(data.cFileName));
        std::string lower = Utf8(data.cFileName);
        // Only this copy is made lower case, for the endings; `path` keeps the name as it is on
        // the disk. The cast is needed because tolower is undefined for negative chars, which
        // UTF-8 bytes can be.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); });
        auto endsWith = [&lower](const std::string& end) {
            return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
        };
        if (endsWith(".par2") || endsWith(".tarv-part"))
            continue;
        bool ofSet = false;
        // Compared without regard to case, as Windows does with file names. A damaged file that
        // stands under its own name in the set is thus never offered as another one.
        for (const std::string& other : taken)
            ofSet = ofSet || CompareStringOrdinal(SystemPath(other).c_str(), -1, SystemPath(path).c_str(), -1, TRUE) == CSTR_EQUAL;
        if (!ofSet)
            found.push_back(path);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

bool Md5Of(const std::string& path, Par2Id* md5)
{
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead))
        return false;
    CMd5Digest digest;
    digest.Init();
    std::vector<unsigned char> buffer(kCopySize);
    for (;;) {
        // Read until nothing more comes, so an empty file gives the MD5 of no bytes.
        UINT got = file.Read(buffer.data(), static_cast<UINT>(buffer.size()));
        if (got == 0)
            break;
        digest.Update(buffer.data(), got);
    }
    *md5 = FinalId(digest);
    return true;
}

}  // namespace

std::string Par2FilePath(const std::string& dir, const std::string& name)
{
    std::string local = name;
    std::replace(local.begin(), local.end(), '/', '\\');
    return JoinPath(dir, local);
}

std::string RebuiltPartPath(const std::string& path)
{
    return path + ".tarv-part";
}

std::string DamagedAsidePath(const std::string& path)
{
    std::string aside = path + ".damaged";
    // With NAME.damaged and NAME.damaged-2 there, this gives NAME.damaged-3. The name is not
    // reserved: the repair asks again just before it renames.
    for (int n = 2; Exists(aside); ++n)
        aside = path + ".damaged-" + std::to_string(n);
    return aside;
}

Par2SetCheck CheckPar2Set(const Par2Set& set, const std::string& dir, unsigned threads)
{
    Par2SetCheck check;
    check.set = set;
    for (const Par2FileEntry& entry : set.files)
        check.paths.push_back(Par2FilePath(dir, entry.name));
    check.readFrom = check.paths;
    check.damage = ScanPar2Damage(set, check.paths, threads);
    for (size_t f = 0; f < set.files.size(); ++f) {
        // An empty file has no slices to know it by, so any other empty file would pass for it.
        if (check.damage.files[f].found || set.files[f].length == 0)
            continue;
        for (const std::string& candidate : Candidates(DirectoryPart(check.paths[f]), set.files[f].length, check.paths)) {
            // readFrom also holds the finds of earlier rounds, so two files with the same content
            // do not both claim one candidate.
            if (std::find(check.readFrom.begin(), check.readFrom.end(), candidate) != check.readFrom.end())
                continue;  // already another file's
            Par2FileDamage damage = ScanPar2File(set.files[f], set.sliceSize, candidate);
            if (damage.Whole(set.files[f].length)) {
                check.readFrom[f] = candidate;
                // Must come before MissingSlices below, so that slices found under another name
                // are not asked of the recovery data.
                check.damage.files[f].good = damage.good;  // still missing under its name
                break;
            }
        }
    }
    check.missing = check.damage.MissingSlices();
    check.whole = check.damage.Whole(set);
    std::vector<uint32_t> exponents;
    for (const Par2RecoverySlice& slice : set.recovery)
        exponents.push_back(slice.exponent);
    // Nothing may be missing in a set that is not whole, as when a file only bears another name.
    // The plan then stays empty and no recovery slice is needed.
    check.repairable = check.missing.empty() || SolveRepair(check.missing, exponents, check.plan);
    return check;
}

Par2RepairResult RepairPar2Set(const Par2SetCheck& check, IRebuiltFileProof* proof, const SliceRebuildLimits& limits)
{
    // The outcome starts as failed, so the early returns below need only set the error.
    Par2RepairResult result;
    if (check.whole) {
        result.outcome = Par2RepairOutcome::whole;
        return result;
    }
    if (!check.repairable) {
        result.outcome = Par2RepairOutcome::notEnough;
        return result;
    }
    // Those not whole under their names, but for the ones found whole
    // under another: those are only renamed.
    std::vector<size_t> files, renamed;
    for (size_t f = 0; f < check.set.files.size(); ++f) {
        if (check.readFrom[f] != check.paths[f])
            renamed.push_back(f);
        else if (!check.damage.files[f].Whole(check.set.files[f].length))
            files.push_back(f);
    }
    // Every name the repair would give is asked for before anything is
    // written: a part, or a damaged file's name aside, that could not be
    // made would leave the set half repaired.
    for (size_t f : files) {
        result.error = UnmakeableFileRefusal({check.paths[f]});
        if (result.error.empty() && check.damage.files[f].found)
            result.error = UnmakeablePathRefusal(DamagedAsidePath(check.paths[f]));
        if (!result.error.empty())
            return result;
    }
    CParts parts(check, files);
    try {
        // Opens the parts that RebuildSlices then writes through Take, so the order cannot be
        // turned round. RebuildSlices gets readFrom and not paths, since good slices may lie in a
        // file still under its other name.
        parts.Start();
        SliceRebuildResult rebuilt = RebuildSlices(check.set, check.readFrom, check.plan, parts, limits);
        if (!rebuilt.done) {
            parts.RemoveAll();
            result.error = rebuilt.error;
            return result;
        }
        if (!rebuilt.AllProved()) {
            parts.RemoveAll();
            result.error = "a rebuilt slice does not match its checksum: a recovery volume is damaged";
            return result;
        }
        parts.Close();
    } catch (const CFileException& error) {
        parts.RemoveAll();
        result.error = error.ReportText();
        return result;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like a file error, and the parts are removed just the
        // same.
        parts.RemoveAll();
        result.error = CFileException(CFileException::generic, ERROR_NOT_ENOUGH_MEMORY).ReportText();
        return result;
    }
    // All parts are proved before the first rename, so one bad part leaves every file of the set
    // as it was.
    for (size_t f : files) {
        const std::string part = RebuiltPartPath(check.paths[f]);
        Par2Id md5;
        std::string why;
        // The caller's proof is asked only when the MD5 holds. An empty `why` is what marks
        // success below, so a Prove that gives true must leave it empty.
        if (!Md5Of(part, &md5))
            why = "it cannot be read back";
        else if (md5 != check.set.files[f].md5)
            why = "its MD5 is not the one the recovery files give";
        else if (proof != nullptr && !proof->Prove(f, part, &why) && why.empty())
            why = "a digest does not match";
        if (!why.empty()) {
            parts.RemoveAll();
            result.error = "the rebuilt " + check.paths[f] + " was not proved: " + why;
            return result;
        }
    }
    for (size_t f : files) {
        const std::string& path = check.paths[f];
        std::string aside;
        if (check.damage.files[f].found) {
            aside = DamagedAsidePath(path);
            // The damaged file has to go first, as Rename does not replace what is there.
            if (!Rename(path, aside)) {
                // Taken before RemoveAll, whose deletes would change the system's error code.
                result.error = LastError("cannot rename " + path + " to " + aside);
                parts.RemoveAll();
                return result;
            }
        }
        if (!Rename(RebuiltPartPath(path), path)) {
            result.error = LastError("cannot rename " + RebuiltPartPath(path) + " to " + path);
            // The part could not take the name, so the damaged file gets it back.
            if (!aside.empty())
                Rename(aside, path);
            parts.RemoveAll();
            return result;
        }
        result.rebuilt.push_back(f);
        if (!aside.empty())
            result.keptAside.push_back(aside);
    }
    // Comes last and writes no data: these files were whole already. If something has taken the
    // name since the check, the rename fails and the file stays where it was found.
    for (size_t f : renamed) {
        if (!Rename(check.readFrom[f], check.paths[f])) {
            result.error = LastError("cannot rename " + check.readFrom[f] + " to " + check.paths[f]);
            return result;
        }
        result.renamedBack.push_back(f);
    }
    result.outcome = Par2RepairOutcome::repaired;
    return result;
}
