#pragma once
// The descriptor file of a piece set, a text with CR LF line ends, in code
// page 950 whenever every name in it has a form there, else in UTF-8 behind
// a byte-order mark:
//   line 1      "<base>.001"
//   line 2      piece count, source length, piece size (of 64 bits), length mod size
//   line 3      the source's directory (may be empty)
//   line 3 + n  "<32 hex digits> *<base>.<nnn>", the digest of piece n
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/Path.h"

// What ReadDescriptorLine found.
enum class LineRead { end, line, tooLong };
// No line of a descriptor holds more than a path, the longest Windows
// holds, in UTF-8; a longer one is damage (a binary file, a device), and is
// not read to its end.
enum : size_t { kDescriptorLineLimit = kPathBytes };

// Reads one line without its line end and without the tabs and blanks
// before it. `end` at the end of the file (nothing read); `tooLong`, with
// the line's first kDescriptorLineLimit characters, when it goes on beyond
// them (the rest stays unread).
LineRead ReadDescriptorLine(FILE* stream, std::string* line);

// What reading a descriptor found.
enum class DescriptorStatus {
    ok,
    notOpened,  // the file does not open (no descriptor)
    damaged,    // it opens but is no sound descriptor; nothing may be joined from it
};

// Why a descriptor counts as damaged.
enum class DescriptorDamage {
    none,
    noFirstPiece,     // line 1 is empty
    noCount,          // line 2 gives no piece count of at least 1
    countOutOfRange,  // the count is above 2,147,483,647
    countDisagrees,   // the count is not the one line 2's length and piece size give
    badNumbers,       // line 2's length, piece size or remainder is no number, or not one a split writes
    lineTooLong,      // a header line is longer than a path (259 characters) or is no text
};

// How a descriptor's text is stored.
enum class DescriptorEncoding {
    codePage950,   // no byte-order mark, and not UTF-8 (ASCII alone is both)
    utf8,          // no byte-order mark; the header is valid UTF-8 with bytes above 127 (Notepad's save)
    utf8WithMark,  // a byte-order mark: what the program writes for names outside code page 950
};

// The reason as one English phrase, for the console.
const char* DescribeDamage(DescriptorDamage damage);

struct DescriptorHeader {
    std::string firstPiece;  // line 1, in UTF-8 as every text of the program
    int pieceCount;          // the first number of line 2: 1 or more when sound, else 0
    std::string sourceDir;   // line 3
    // The source length that line 2 gives, or -1 when it gives none (no
    // number, or the negative number that a 32-bit writer printed for a
    // source of 2 GiB or more).
    int64_t sourceLength;
    DescriptorDamage damage;
    DescriptorEncoding encoding;
};

// Reads and checks lines 1 to 3. A descriptor written by hand may give the
// count alone on line 2; when line 2 also gives a length of 0 or more and a
// piece size of 1 or more, the count must be the one they make.
//
// The text is read as UTF-8 after a byte-order mark; else as UTF-8 when the
// header lines (the only text that is read) are valid UTF-8 and hold a byte
// above 127; else as code page 950, whatever the system's code page. A
// header that is text both ways is read as code page 950 unless only the
// UTF-8 reading's first piece (or, when line 1 is the same both ways, its
// source directory) is there.
DescriptorStatus ReadDescriptorHeader(const std::string& path, DescriptorHeader* header);

// What a table entry holds for a digest line that is damaged (too short, not
// hex, empty): no computed digest ever matches it.
extern const char kDamagedDigest[33];

// Loads the digests of lines 4 on: `*count` entries of 32 characters each,
// packed without terminators, in a block for FreeDigestTable; entry i
// belongs to piece i + 1. A damaged line keeps its place as kDamagedDigest,
// so that its piece fails its check. Lines beyond the count are not read;
// a file with fewer digest lines than its count gives a table of the lines
// it has, and one with none gives a count of 0 and no table. A descriptor
// that does not open or is damaged gives no table either.
DescriptorStatus LoadDigestTable(const std::string& path, int* count, char** digests);
void FreeDigestTable(char* digests);

// The file name of the first "*tarv.ini" in the current directory; empty and
// false when there is none.
bool FindDescriptor(std::string* name);

// Writes a descriptor as a split goes: the header first, then one digest
// line per piece as soon as that piece is complete. From Create to Close no
// one else may open the file for writing, so that a second split into the
// same set fails at once instead of mixing its pieces with this one's;
// readers may look at it.
class CDescriptorWriter {
public:
    CDescriptorWriter() = default;
    CDescriptorWriter(const CDescriptorWriter&) = delete;
    CDescriptorWriter& operator=(const CDescriptorWriter&) = delete;
    ~CDescriptorWriter() { Close(); }

    // Each call returns false when it failed; LastOsError then tells why,
    // as the system said it. Every line reaches the system before the call
    // returns, so that the descriptor lists each completed piece whatever
    // happens later; a line that cannot be written whole is cut away, so
    // that the file holds whole lines only.
    bool Create(const std::string& path);  // creates or replaces the file
    // Chooses the file's encoding from the names: code page 950 when both
    // have an exact form there, else UTF-8 with a byte-order mark.
    bool WriteHeader(const std::string& baseName, uint64_t pieceCount, uint64_t sourceLength,
                     uint64_t pieceSize, const std::string& sourceDir);
    bool AppendDigestLine(const char* hex, const std::string& baseName, uint32_t number);
    bool Close();  // closing a writer that is not open does nothing
    long LastOsError() const { return m_osError; }

private:
    bool Put(const std::string& bytes);  // whole lines, in the file's encoding, CR LF included
    std::string Encoded(const std::string& text) const;

    void* m_hFile = reinterpret_cast<void*>(-1);  // INVALID_HANDLE_VALUE
    uint64_t m_nWhole = 0;  // the bytes of the whole lines written
    bool m_bUtf8 = false;
    long m_osError = 0;
};
