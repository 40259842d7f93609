#pragma once
// The descriptor file of a piece set, a text with CR LF line ends:
//   line 1      "<base>.001"
//   line 2      piece count, source length, piece size, length mod size
//   line 3      the source's directory (may be empty)
//   line 3 + n  "<32 hex digits> *<base>.<nnn>", the digest of piece n
#include <cstdint>
#include <cstdio>
#include "pieces/PieceNames.h"

// Reads one line into `buffer` and trims trailing tabs, line ends and blanks,
// never the first character. Returns the index of the last character kept:
// 0 for one character, -1 for an empty buffer. At the end of the file the
// buffer keeps what it held.
int ReadTrimmedLine(char* buffer, int size, FILE* stream);

struct DescriptorHeader {
    char firstPiece[kPathSize];  // line 1
    int pieceCount;              // the first number of line 2
    char sourceDir[kPathSize];   // line 3
};

// Reads lines 1 to 3. Lines the file does not have read as empty texts.
// Returns false when the file cannot be opened.
bool ReadDescriptorHeader(const char* path, DescriptorHeader* header);

// Loads the digests of lines 4 on: `*count` entries of 32 characters each,
// packed without terminators, in a block for FreeDigestTable. A count of 0
// (no table) when the file does not open, its count is not positive or too
// large to hold, or a digest line is shorter than 33 characters. A file with
// fewer digest lines than its count gives a table of the lines it has.
void LoadDigestTable(const char* path, int* count, char** digests);
void FreeDigestTable(char* digests);

// The file name of the first "*tarv.ini" in the current directory; empty and
// false when there is none. `name` holds kPathSize bytes.
bool FindDescriptor(char* name);

// Writes a descriptor as a split goes: the header first, then one digest
// line per piece as soon as that piece is complete.
class CDescriptorWriter {
public:
    CDescriptorWriter() = default;
    CDescriptorWriter(const CDescriptorWriter&) = delete;
    CDescriptorWriter& operator=(const CDescriptorWriter&) = delete;
    ~CDescriptorWriter() { Close(); }

    // Each call returns false when the stream failed; LastOsError then tells
    // why. Every line reaches the disk before the call returns, so that the
    // descriptor lists each completed piece whatever happens later.
    bool Create(const char* path);  // creates or replaces the file
    bool WriteHeader(const char* baseName, uint64_t pieceCount, uint64_t sourceLength,
                     uint64_t pieceSize, const char* sourceDir);
    bool AppendDigestLine(const char* hex, const char* baseName, uint32_t number);
    bool Close();  // closing a writer that is not open does nothing
    long LastOsError() const { return m_osError; }

private:
    bool Check(bool ok);

    FILE* m_file = nullptr;
    long m_osError = 0;
};
