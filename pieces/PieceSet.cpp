#include "pieces/PieceSet.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/DigestFile.h"
#include "recovery/Par2Files.h"

namespace {

// Windows names match without regard to letter case.
bool SameName(const std::string& a, const std::string& b)
{
    std::wstring wa = Wide(a), wb = Wide(b);
    return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

// The extension of `name` when it is `base` and a piece number: ".001" of
// "movie.avi.001" for the base "movie.avi"; empty otherwise.
std::string PieceExtOf(const std::string& name, const std::string& base)
{
    std::string ext = DividePath(name).ext;
    int number = 0, digits = 0;
    if (!ParsePieceSuffix(ext, &number, &digits) || !SameName(name.substr(0, name.size() - ext.size()), base))
        return std::string();
    return ext;
}

// What one look at the set's directory finds: the extensions of the files
// named as the set's pieces are, and the check files.
struct DirectoryLook {
    std::vector<std::string> pieceExts;
    std::vector<std::string> checkFiles;
    bool listed = false;
};

// Closes a directory search on every way out.
class CFindHandle {
public:
    explicit CFindHandle(HANDLE handle) : m_handle(handle) {}
    ~CFindHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            FindClose(m_handle);
    }
    CFindHandle(const CFindHandle&) = delete;
    CFindHandle& operator=(const CFindHandle&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

DirectoryLook LookAt(const std::string& dir, const std::string& base)
{
    DirectoryLook look;
    WIN32_FIND_DATAW found;
    CFindHandle search(FindFirstFileW(SystemPath(JoinPath(dir, "*")).c_str(), &found));
    if (search.Get() == INVALID_HANDLE_VALUE)
        return look;
    look.listed = true;
    do {
        std::string name = Utf8(found.cFileName);
        // A directory in a piece's place is no missing piece: the job
        // names it for what it is.
        bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!directory && IsDigestFileName(name))
            look.checkFiles.push_back(JoinPath(dir, name));
        std::string ext = PieceExtOf(name, base);
        if (!ext.empty())
            look.pieceExts.push_back(ext);
    } while (FindNextFileW(search.Get(), &found));
    std::sort(look.checkFiles.begin(), look.checkFiles.end());
    return look;
}

bool Opens(const std::string& path, std::string* problem)
{
    if (!PathFits(path) || path.empty()) {
        *problem = "the path has 1 to 259 characters: [" + path + "]";
        return false;
    }
    CFile probe;
    CFileException error;
    if (!probe.Open(path.c_str(), CFile::modeRead, &error)) {
        *problem = error.ReportText();
        return false;
    }
    return true;
}

// A line of a check file that names the set: a piece (its extension) or,
// with an empty extension, the joined file.
struct NamingLine {
    std::string ext;
    ExpectedDigest digest;
};

std::string Origin(const std::string& file, int line)
{
    char number[24];
    std::snprintf(number, sizeof number, " line %d", line);
    return file + number;
}

// The lines of the check files that name the set's pieces or its joined
// file; `named` receives the files that have any, and `own` those of them
// that name nothing else.
std::vector<NamingLine> LinesNamingSet(const std::vector<std::string>& files, const std::string& base,
                                       std::vector<std::string>* named, std::vector<std::string>* own,
                                       std::vector<std::string>* unreadable)
{
    std::vector<NamingLine> found;
    for (const std::string& file : files) {
        std::vector<DigestLine> lines;
        unsigned long osError = 0;
        DigestFileStatus status = ReadDigestFile(file, &lines, &osError);
        if (status != DigestFileStatus::ok) {
            // Only a file that would be this set's by its name is missed;
            // any other *.md5 there may be of anything.
            std::string fileName = NamePart(file);
            if (!SameName(WithoutExtension(fileName), base) && fileName.find('.') != std::string::npos)
                continue;
            std::string why;
            if (status == DigestFileStatus::notText)
                why = file + ": it is not text";
            else if (!Opens(file, &why))
                why = file + ": " + why;
            else
                why = file + ": it cannot be read";
            unreadable->push_back(why);
            continue;
        }
        bool names = false, namesOthers = false;
        for (const DigestLine& line : lines) {
            std::string name = NameInCheckFileFolder(line.name);
            std::string ext = SameName(name, base) ? std::string() : PieceExtOf(name, base);
            if (name.empty() || (ext.empty() && !SameName(name, base))) {
                namesOthers = true;
                continue;
            }
            found.push_back({ext, {line.kind, line.hex, Origin(file, line.lineNumber)}});
            names = true;
        }
        if (names)
            named->push_back(file);
        if (names && !namesOthers)
            own->push_back(file);
    }
    return found;
}

// The naming of a set without a descriptor: the width that the most of
// the names found are written in, among those that the given piece's name
// is written in (every width when no piece was given); of those that hold
// as many, the one whose numbers lie closest together (".9000" after ".89"
// is 90 in GNU split's widening names, 9000 in two digits); then 3, as
// Tarvell and 7-Zip number, else the given name's own.
int WidthOf(const std::string& givenExt, const std::vector<std::string>& exts)
{
    int givenDigits = static_cast<int>(givenExt.size()) - 1;
    int best = kOwnPieceWidth, bestScore = -1;
    int64_t bestSpan = 0;
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, static_cast<int>(kGnuWideningNames)}) {
        if (!givenExt.empty() && !IsSuffixOfWidth(givenExt, width))
            continue;
        int score = 0;
        int lowest = INT_MAX, highest = -1;
        for (const std::string& ext : exts) {
            int number = 0;
            if (!PieceNumberIn(ext, width, &number))
                continue;
            ++score;
            lowest = std::min(lowest, number);
            highest = std::max(highest, number);
        }
        int64_t span = score != 0 ? static_cast<int64_t>(highest) - lowest : 0;
        bool preferred = width == kOwnPieceWidth || (best != kOwnPieceWidth && width == givenDigits);
        if (score > bestScore || (score == bestScore && (span < bestSpan || (span == bestSpan && preferred)))) {
            best = width;
            bestScore = score;
            bestSpan = span;
        }
    }
    return best;
}

// The number of a name known to be of the naming.
int NumberIn(const std::string& ext, int width)
{
    int number = 0;
    PieceNumberIn(ext, width, &number);
    return number;
}

// The pieces on the disk, in the set's naming, inside and outside it.
void SortPresent(PieceSet* set, const std::vector<std::string>& exts, const std::string& dir)
{
    set->present.clear();
    set->extra.clear();
    std::set<int> outside;
    for (const std::string& ext : exts) {
        if (!IsSuffixOfWidth(ext, set->width))
            continue;
        int number = NumberIn(ext, set->width);
        if (set->Contains(number))
            set->present.insert(number);
        else
            outside.insert(number);
    }
    for (int number : outside)
        set->extra.push_back(PiecePathOf(JoinPath(dir, set->baseName), static_cast<uint32_t>(number), set->width));
}

// The lines that the PAR2 files beside the set give: each file description
// of a piece, whatever tool wrote it, names the piece and gives its MD5.
// The PAR2 files of every set that describes a piece are the set's
// recovery files. The files read are those that par2 would name after the
// set (NAME.par2 and its volumes), after its first piece there, and after
// its name less an extension ("movie.par2" beside movie.avi.001).
std::vector<NamingLine> Par2LinesNamingSet(const std::string& dir, const std::string& base,
                                           const std::vector<std::string>& pieceExts, PieceSet* set)
{
    std::vector<std::string> names = {base};
    if (!pieceExts.empty())
        names.push_back(base + *std::min_element(pieceExts.begin(), pieceExts.end()));
    if (WithoutExtension(base) != base && !WithoutExtension(base).empty())
        names.push_back(WithoutExtension(base));
    CPar2Packets packets(Par2ScanDepth::withoutRecoveryData);
    std::vector<std::string> read;
    for (const std::string& name : names)
        for (const std::string& path : Par2FilesNamed(dir, name))
            if (std::find(read.begin(), read.end(), path) == read.end()) {
                read.push_back(path);
                packets.AddFile(path);  // one that cannot be read gives nothing
            }
    std::vector<NamingLine> found;
    for (const Par2ReadSet& par2 : packets.Sets()) {
        bool names = false;
        for (const Par2FileEntry& file : par2.set.files) {
            std::string ext = file.described ? PieceExtOf(file.name, base) : std::string();
            if (ext.empty())
                continue;
            std::string origin = (par2.sources.empty() ? std::string() : JoinPath(dir, NamePart(par2.sources.front()))) +
                                 ", the description of " + file.name;
            found.push_back({ext, {DigestKind::md5, Par2IdHex(file.md5), origin}});
            names = true;
        }
        // Named as the pieces are, whatever separator the finder put.
        if (names)
            for (const std::string& source : par2.sources) {
                std::string path = JoinPath(dir, NamePart(source));
                if (std::find(set->recoveryFiles.begin(), set->recoveryFiles.end(), path) == set->recoveryFiles.end())
                    set->recoveryFiles.push_back(path);
            }
    }
    return found;
}

void AddCheckFileDigests(PieceSet* set, const std::vector<NamingLine>& lines, const std::string& dir)
{
    for (const NamingLine& line : lines) {
        if (line.digest.hex.empty()) {
            // It names a piece (or the file) all the same: the set reaches
            // that far, and the piece has no digest from this line.
            set->unusable.push_back(line.digest.origin);
        } else if (line.ext.empty()) {
            set->digests.AddWholeFile(line.digest);
        } else if (IsSuffixOfWidth(line.ext, set->width) && set->Contains(NumberIn(line.ext, set->width))) {
            set->digests.AddPiece(NumberIn(line.ext, set->width), line.digest, JoinPath(dir, set->baseName) + line.ext);
        }
    }
}


SetStatus ReadDescriptorSet(const std::string& descriptor, PieceSet* set, std::string* problem)
{
    if (!Opens(descriptor, problem))
        return SetStatus::notOpened;
    set->descriptor = descriptor;
    DescriptorStatus status = ReadDescriptorHeader(descriptor, &set->header);
    int digestCount = 0;
    char* table = nullptr;
    if (status == DescriptorStatus::ok)
        status = LoadDigestTable(descriptor, &digestCount, &table);
    std::unique_ptr<char[]> owned(table);  // the table is LoadDigestTable's new[]
    if (status != DescriptorStatus::ok) {
        // A header that was sound a moment ago and is not on the second
        // reading: the file changed, or cannot be read twice (a pipe).
        const char* why = status != DescriptorStatus::damaged ? "it no longer opens"
                          : set->header.damage != DescriptorDamage::none
                              ? DescribeDamage(set->header.damage)
                              : "it reads differently the second time (it changed, or cannot be read twice)";
        *problem = "the descriptor " + descriptor + " is damaged: " + why;
        return SetStatus::descriptorDamaged;
    }
    std::string dir = DirectoryPart(descriptor);
    PathParts first = DividePath(set->header.firstPiece);
    int firstNumber = 0, firstDigits = 0;
    if (IsPiecePath(set->header.firstPiece) && !ParsePieceSuffix(first.ext, &firstNumber, &firstDigits)) {
        *problem = "the descriptor " + descriptor + " is damaged: the number of its first piece is beyond 999999999";
        return SetStatus::descriptorDamaged;
    }
    set->prefix = PiecePrefixFor(first, dir);
    set->baseName = first.fname;
    set->width = IsSuffixOfWidth(first.ext, kOwnPieceWidth) || first.ext.size() < 2
                     ? kOwnPieceWidth
                     : static_cast<int>(first.ext.size() - 1);
    set->first = StartNumberFor(first);
    set->count = set->header.pieceCount;
    if (static_cast<int64_t>(set->first) + set->count - 1 > INT_MAX) {
        *problem = "the descriptor " + descriptor + " is damaged: its pieces would be numbered past 2147483647";
        return SetStatus::descriptorDamaged;
    }
    set->countKnown = true;
    set->sourceLength = set->header.sourceLength;
    set->listed = digestCount;
    set->unfinished = digestCount < set->count;
    for (int i = 0; i < digestCount; ++i) {
        std::string hex(table + static_cast<size_t>(i) * 32, 32);
        if (hex == kDamagedDigest)
            hex.clear();
        set->digests.AddPiece(set->first + i, {DigestKind::md5, hex, Origin(descriptor, 4 + i)},
                              set->PiecePath(set->first + i));
    }
    owned.reset();

    std::string pieceDir = DirectoryPart(set->prefix);
    DirectoryLook look = LookAt(pieceDir, set->baseName);
    set->folderListed = look.listed;
    SortPresent(set, look.pieceExts, pieceDir);
    std::vector<NamingLine> lines = LinesNamingSet(look.checkFiles, set->baseName, &set->digestFiles,
                                                   &set->ownDigestFiles, &set->unreadable);
    std::vector<NamingLine> par2 = Par2LinesNamingSet(pieceDir, set->baseName, look.pieceExts, set);
    lines.insert(lines.end(), par2.begin(), par2.end());
    AddCheckFileDigests(set, lines, pieceDir);
    return SetStatus::ok;
}

// A set without a descriptor, in `dir`, named `base`; `givenExt` is the
// extension of the piece given, or empty.
SetStatus ReadLooseSet(const std::string& dir, const std::string& base, const std::string& givenExt, PieceSet* set,
                       std::string* problem)
{
    // A piece that is not there tells the naming, but not where the set ends.
    bool givenThere = !givenExt.empty() && PathExists(JoinPath(dir, base) + givenExt);
    set->prefix = JoinPath(dir, base);
    set->baseName = base;
    DirectoryLook look = LookAt(dir, base);
    std::vector<NamingLine> lines =
        LinesNamingSet(look.checkFiles, base, &set->digestFiles, &set->ownDigestFiles, &set->unreadable);
    std::vector<NamingLine> par2 = Par2LinesNamingSet(dir, base, look.pieceExts, set);
    lines.insert(lines.end(), par2.begin(), par2.end());

    std::vector<std::string> exts = look.pieceExts;
    for (const NamingLine& line : lines)
        if (!line.ext.empty())
            exts.push_back(line.ext);
    if (!givenExt.empty())
        exts.push_back(givenExt);
    set->width = WidthOf(givenExt, exts);

    int lowest = INT_MAX, highestOnDisk = -1, highestNamed = -1;
    for (const std::string& ext : look.pieceExts) {
        if (!IsSuffixOfWidth(ext, set->width))
            continue;
        lowest = std::min(lowest, NumberIn(ext, set->width));
        highestOnDisk = std::max(highestOnDisk, NumberIn(ext, set->width));
    }
    for (const NamingLine& line : lines) {
        if (line.ext.empty() || !IsSuffixOfWidth(line.ext, set->width))
            continue;
        lowest = std::min(lowest, NumberIn(line.ext, set->width));
        highestNamed = std::max(highestNamed, NumberIn(line.ext, set->width));
    }
    if (givenThere && IsSuffixOfWidth(givenExt, set->width))
        highestOnDisk = std::max(highestOnDisk, NumberIn(givenExt, set->width));
    if (highestOnDisk < 0 && highestNamed < 0) {
        *problem = "no piece of " + set->prefix + " is there or named";
        return SetStatus::notASet;
    }
    // Numbering starts at 0 (GNU split) or 1 (Tarvell, 7-Zip).
    set->first = lowest == 0 ? 0 : 1;
    int last = highestNamed >= 0 ? highestNamed : highestOnDisk;
    if (last < set->first)
        last = set->first;
    set->count = last - set->first + 1;
    set->countKnown = highestNamed >= 0;
    // Numbers far apart are no set: a date or a version in a name
    // ("log.20240115"), or one stray line, would otherwise stand for
    // millions of missing pieces.
    std::set<int> known;
    for (const std::string& ext : look.pieceExts)
        if (IsSuffixOfWidth(ext, set->width))
            known.insert(NumberIn(ext, set->width));
    for (const NamingLine& line : lines)
        if (!line.ext.empty() && IsSuffixOfWidth(line.ext, set->width))
            known.insert(NumberIn(line.ext, set->width));
    if (static_cast<int64_t>(set->count) > 2 * static_cast<int64_t>(known.size()) + 16) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, " (%d to %d) leave %d of %d missing", set->first, last,
                      set->count - static_cast<int>(known.size()), set->count);
        *problem = "the pieces of " + set->prefix + numbers + ": that is no piece set";
        return SetStatus::notASet;
    }
    set->folderListed = look.listed;
    SortPresent(set, look.pieceExts, dir);
    AddCheckFileDigests(set, lines, dir);
    return SetStatus::ok;
}

// The set that a check file names: the one whose pieces its lines name
// or, when they name only whole files, the one whose pieces lie beside it.
SetStatus ReadSetOfCheckFile(const std::string& file, PieceSet* set, std::string* problem)
{
    std::vector<DigestLine> lines;
    unsigned long osError = 0;
    DigestFileStatus status = ReadDigestFile(file, &lines, &osError);
    if (status == DigestFileStatus::notOpened) {
        Opens(file, problem);
        return SetStatus::notOpened;
    }
    if (status == DigestFileStatus::notText) {
        *problem = file + " is no check file (it is not text)";
        return SetStatus::notASet;
    }
    std::string dir = DirectoryPart(file);
    std::vector<std::string> bases;
    auto addBase = [&bases](const std::string& base) {
        for (const std::string& known : bases)
            if (SameName(known, base))
                return;
        bases.push_back(base);
    };
    for (const DigestLine& line : lines) {
        std::string name = NameInCheckFileFolder(line.name);
        int number = 0, digits = 0;
        if (ParsePieceSuffix(DividePath(name).ext, &number, &digits))
            addBase(name.substr(0, name.size() - DividePath(name).ext.size()));
    }
    if (bases.empty()) {
        for (const DigestLine& line : lines) {
            std::string base = NameInCheckFileFolder(line.name);
            if (!base.empty() && !LookAt(dir, base).pieceExts.empty()) {
                addBase(base);
                break;
            }
        }
    }
    if (bases.empty()) {
        *problem = file + " names no piece, and no pieces of a file it names lie beside it";
        return SetStatus::notASet;
    }
    if (bases.size() > 1) {
        *problem = file + " names the pieces of more than one file (" + bases[0] + ", " + bases[1] +
                   "): give one of the pieces instead";
        return SetStatus::notASet;
    }
    std::string descriptor = DescriptorPathOf(JoinPath(dir, bases[0]));
    if (PathFits(descriptor) && PathExists(descriptor))
        return ReadDescriptorSet(descriptor, set, problem);
    return ReadLooseSet(dir, bases[0], std::string(), set, problem);
}

bool IsPar2Name(const std::string& name)
{
    return name.size() > 5 && SameName(name.substr(name.size() - 5), ".par2");
}

// The set that a PAR2 file (an index or a volume) describes the pieces of.
SetStatus ReadSetOfRecoveryFile(const std::string& file, PieceSet* set, std::string* problem)
{
    if (!Opens(file, problem))
        return SetStatus::notOpened;
    CPar2Packets packets(Par2ScanDepth::withoutRecoveryData);
    packets.AddFile(file);
    std::vector<std::string> bases;
    for (const Par2ReadSet& par2 : packets.Sets())
        for (const Par2FileEntry& entry : par2.set.files) {
            int number = 0, digits = 0;
            std::string ext = DividePath(entry.name).ext;
            if (!entry.described || entry.name.find('/') != std::string::npos ||
                !ParsePieceSuffix(ext, &number, &digits))
                continue;
            std::string base = entry.name.substr(0, entry.name.size() - ext.size());
            if (std::none_of(bases.begin(), bases.end(), [&](const std::string& b) { return SameName(b, base); }))
                bases.push_back(base);
        }
    if (bases.size() != 1) {
        *problem = bases.empty() ? file + " describes no piece"
                                 : file + " describes the pieces of more than one file (" + bases[0] + ", " +
                                       bases[1] + "): give one of the pieces instead";
        return SetStatus::notASet;
    }
    std::string dir = DirectoryPart(file);
    std::string descriptor = DescriptorPathOf(JoinPath(dir, bases[0]));
    if (PathFits(descriptor) && PathExists(descriptor))
        return ReadDescriptorSet(descriptor, set, problem);
    return ReadLooseSet(dir, bases[0], std::string(), set, problem);
}

}  // namespace

std::string PieceSet::PiecePath(int number) const
{
    std::string name;
    FormPieceName(&name, prefix, number, width);
    return name;
}

int PieceSet::MissingCount() const
{
    return count - static_cast<int>(present.size());
}

std::vector<int> PieceSet::FirstMissing(int limit) const
{
    std::vector<int> missing;
    for (int number = first; number <= Last() && static_cast<int>(missing.size()) < limit; ++number) {
        // Runs of pieces that are there are passed over at once.
        auto at = present.find(number);
        while (at != present.end() && *at == number && number < Last()) {
            ++at;
            ++number;
        }
        if (present.count(number) == 0)
            missing.push_back(number);
        if (number == INT_MAX)
            break;
    }
    return missing;
}

bool DescriptorBeside(const std::string& piece, std::string* descriptor)
{
    descriptor->clear();
    if (!IsPiecePath(piece))
        return false;
    PathParts parts = DividePath(piece);
    std::string path = DescriptorPathOf(parts.drive + parts.dir + parts.fname);
    if (!PathFits(path) || !PathExists(path))
        return false;
    *descriptor = path;
    return true;
}

bool SameSet(const std::string& pieceA, const std::string& pieceB)
{
    PathParts a = DividePath(pieceA), b = DividePath(pieceB);
    return SameName(a.drive + a.dir + a.fname, b.drive + b.dir + b.fname);
}

SetStatus FindPieceSet(const std::string& given, PieceSet* set, std::string* problem)
{
    *set = PieceSet();
    problem->clear();
    if (IsDigestFileName(NamePart(given)))
        return ReadSetOfCheckFile(given, set, problem);
    if (IsPar2Name(NamePart(given)))
        return ReadSetOfRecoveryFile(given, set, problem);
    if (!IsPiecePath(given))
        return ReadDescriptorSet(given, set, problem);
    int number = 0, digits = 0;
    if (!ParsePieceSuffix(DividePath(given).ext, &number, &digits)) {
        *problem = "the number of " + given + " is beyond what a piece set's pieces have (999999999)";
        return SetStatus::notASet;
    }
    std::string descriptor;
    if (DescriptorBeside(given, &descriptor))
        return ReadDescriptorSet(descriptor, set, problem);
    PathParts parts = DividePath(given);
    SetStatus status = ReadLooseSet(parts.drive + parts.dir, parts.fname, parts.ext, set, problem);
    if (status == SetStatus::notASet && !Opens(given, problem))
        return SetStatus::notOpened;
    return status;
}
