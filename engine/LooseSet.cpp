/*
 * Turns the path of one numbered piece into its set. Every public function rests on the same
 * split: the path without its last extension is the set's prefix, and the extension is the piece's
 * number. One looks for a descriptor under that prefix, another counts upward from the piece until
 * a file is absent, and the last builds a digest table from md5sum files in the piece's directory.
 * Names found in those files and names formed here meet as upper-case keys without a directory. No
 * state is kept between calls.
 */
#include "engine/LooseSet.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "engine/PieceSetPaths.h"
#include "framework/Path.h"
#include "framework/Utf8.h"
#include "pieces/Descriptor.h"

namespace {

bool Exists(const std::string& path)
{
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The prefix that the numbers follow: the path without its last extension.
std::string PrefixOf(const std::string& piece)
{
    PathParts parts = DividePath(piece);
    return parts.drive + parts.dir + parts.fname;
}

bool IsHex(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// md5sum's escaping of a name that holds a backslash or a line end.
std::string Unescaped(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // A doubled backslash becomes one; a backslash that ends the name has nothing after it and
        // stays.
        if (name[i] == '\\' && i + 1 < name.size()) {
            ++i;
            out += name[i] == 'n' ? '\n' : name[i];
        } else {
            out += name[i];
        }
    }
    return out;
}

// One line of an md5sum file: its file name (its last part) and digest.
bool ParseLine(std::string line, std::string* name, std::string* hex)
{
    // The backslash that announces escaping stands before the digest, so it goes first: the fixed
    // columns below count from the digest's first digit.
    bool escaped = !line.empty() && line[0] == '\\';
    if (escaped)
        line.erase(0, 1);
    if (line.compare(0, 5, "MD5 (") == 0) {
        // Searched from the right, so that a name which itself holds ") = " stays whole.
        size_t close = line.rfind(") = ");
        if (close == std::string::npos || close < 5)
            return false;
        *name = line.substr(5, close - 5);
        *hex = line.substr(close + 4);
    } else {
        // 32 digits, two separators and at least one character of name make 35; the name starts at
        // index 34.
        if (line.size() < 35 || line[32] != ' ' || (line[33] != ' ' && line[33] != '*'))
            return false;
        *hex = line.substr(0, 32);
        *name = line.substr(34);
    }
    if (!IsHex(*hex))
        return false;
    if (escaped)
        *name = Unescaped(*name);
    // A name written from another directory ("pieces/movie.avi.001") is the
    // piece of that name here.
    *name = NamePart(*name);
    return !name->empty();
}

// The names and digests of an md5sum file, keyed by the name in upper case
// (Windows names match without regard to case). Text that is UTF-8 is read
// as UTF-8 (Linux), else as code page 950.
std::map<std::wstring, std::string> ReadMd5File(const std::string& path)
{
    std::map<std::wstring, std::string> digests;
    FILE* stream = _wfopen(Wide(path).c_str(), L"rb");
    if (stream == nullptr)
        return digests;
    std::string line;
    LineRead read;
    // The count goes up for skipped lines too, so only the file's real first line is looked at for
    // a byte order mark. An overlong line ends the reading but keeps the digests found before it.
    for (int lines = 0; lines < 10000000 && (read = ReadDescriptorLine(stream, &line)) != LineRead::end; ++lines) {
        if (read == LineRead::tooLong)
            break;
        if (lines == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        std::string text = line;
        // Decided line by line; a line that neither encoding can read is skipped, not the file.
        if (!IsValidUtf8(line.data(), line.size()) && !DecodeCodePage(950, line, &text))
            continue;
        std::string name, hex;
        if (!ParseLine(text, &name, &hex))
            continue;
        std::wstring key = Wide(name);
        CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
        // When a name comes twice, in whatever letter case, emplace keeps the first digest.
        digests.emplace(key, hex);
    }
    std::fclose(stream);
    return digests;
}

// Must fold names exactly as ReadMd5File does, or lookups miss.
std::wstring KeyOf(const std::string& piece)
{
    std::wstring key = Wide(NamePart(piece));
    CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

}  // namespace

bool IsPiecePath(const std::string& path)
{
    PathParts parts = DividePath(path);
    // The extension includes its dot: ".001" passes, while "." is too short and ".00a" holds a
    // letter.
    return parts.ext.size() >= 2 && parts.ext.find_first_not_of("0123456789", 1) == std::string::npos;
}

bool SameSet(const std::string& pieceA, const std::string& pieceB)
{
    std::wstring a = Wide(PrefixOf(pieceA)), b = Wide(PrefixOf(pieceB));
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool DescriptorBeside(const std::string& piece, std::string* descriptor)
{
    descriptor->clear();
    if (!IsPiecePath(piece))
        return false;
    std::string path = PrefixOf(piece) + ".tarv.ini";
    if (!PathFits(path) || !Exists(path))
        return false;
    *descriptor = path;
    return true;
}

int ConsecutivePieces(const std::string& firstPiece)
{
    if (!IsPiecePath(firstPiece) || !Exists(firstPiece))
        return 0;
    std::string prefix = PrefixOf(firstPiece);
    int start = StartNumberFor(DividePath(firstPiece));
    int count = 1;
    std::string name;
    // The sum is checked before it is formed, so it cannot pass INT_MAX. Starting at 1 with pieces
    // 1, 2 and 4 there, the loop stops at 3 and the result is 2.
    while (count < INT_MAX && start <= INT_MAX - count && FormPieceName(&name, prefix, start + count) &&
           Exists(name))
        ++count;
    return count;
}

bool LoadMd5Digests(const std::string& firstPiece, int count, int* digestCount, char** digests,
                    std::string* md5File)
{
    *digestCount = 0;
    *digests = nullptr;
    md5File->clear();
    if (count < 1 || !IsPiecePath(firstPiece))
        return false;
    std::string dir = DirectoryPart(firstPiece);
    std::string prefix = PrefixOf(firstPiece);
    // First in the list, so it wins over the others when it names the first piece. If it is
    // absent, it reads as an empty map and is passed over.
    std::vector<std::string> candidates = {prefix + ".md5"};
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(dir + "*.md5").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                candidates.push_back(dir + Utf8(found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    int start = StartNumberFor(DividePath(firstPiece));
    for (const std::string& candidate : candidates) {
        std::map<std::wstring, std::string> lines = ReadMd5File(candidate);
        // A file that leaves out the first piece is passed over whole, even if it names later
        // ones.
        if (lines.count(KeyOf(firstPiece)) == 0)
            continue;
        std::string table;
        std::string name;
        for (int j = 0; j < count; ++j) {
            auto line = FormPieceName(&name, prefix, start + j) ? lines.find(KeyOf(name)) : lines.end();
            // Entry j starts at byte 32 * j, so three pieces make 96 bytes.
            table.append(line != lines.end() ? line->second : std::string(kDamagedDigest), 0, 32);
        }
        // The caller takes over this array, to be freed with delete[]; no terminating zero follows
        // the last entry.
        char* block = new char[table.size()];
        std::memcpy(block, table.data(), table.size());
        *digestCount = count;
        *digests = block;
        *md5File = candidate;
        return true;
    }
    return false;
}
