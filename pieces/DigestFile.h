#pragma once
// The check files that people publish beside a file or a set of pieces, as
// md5sum, sha1sum, sha256sum and sha512sum write them:
//   "<hex>  <name>"            text mode
//   "<hex> *<name>"            binary mode
//   "MD5 (<name>) = <hex>"     --tag (also SHA1, SHA256, SHA512)
// A line that begins with a backslash gives its name escaped: "\\" stands
// for a backslash, "\n" for a line feed and "\r" for a carriage return.
// The tools do that whenever a name holds one of the three, before the hex
// and before the tag alike.
#include <cstddef>
#include <string>
#include <vector>

#include "pieces/DigestKind.h"

struct DigestLine {
    DigestKind kind;
    // Lowercase; empty for a line that names a file in a digest line's
    // shape, but gives no digest of the four kinds that can be checked
    // (another kind, or a damaged one).
    std::string hex;
    std::string name;  // UTF-8, unescaped, exactly as the line names the file (may hold a directory)
    int lineNumber;    // from 1
};

enum class DigestFileStatus {
    ok,
    notOpened,  // the file does not open, or a read of it fails
    notText,    // NUL bytes, a line or a line count beyond the limits below: nothing of it is used
};

// A line of a check file holds a digest of at most 128 digits and a name:
// even the longest Windows path, 32,767 UTF-16 units, takes at most three
// bytes a unit in UTF-8 or escaped, well below this many bytes (the line
// end not counted). A longer line is a binary file given by mistake.
enum : size_t { kDigestLineLimit = 128 * 1024 };
// No check file that people publish comes near this many lines; more is no
// check file, and reading on would only fill the memory.
enum : size_t { kDigestFileLineLimit = 2000000 };

// Reads every digest line of the file into `*lines` (in the order of the
// file), with those in a digest line's shape whose digest cannot be used
// (other digests than the four kinds, a tag whose hex length is not its
// kind's, a digest cut short); lines that are no digest line (comments,
// blank lines, junk) are passed over. `*lines` is empty unless the result is ok. `*osError`
// (may be null) is the Windows error code why the file did not open or
// read, else 0.
DigestFileStatus ReadDigestFile(const std::string& path, std::vector<DigestLine>* lines,
                                unsigned long* osError);

// Whether `fileName` (no directory) is a check file by its name:
// NAME.md5, NAME.sha1, NAME.sha256, NAME.sha512 or MD5SUMS, SHA1SUMS,
// SHA256SUMS, SHA512SUMS, in any letter case.
bool IsDigestFileName(const std::string& fileName);

// The name of a file in the check file's own folder, as md5sum -c in that
// folder reads the line: the name without any "./" before it; empty for a
// name of another folder ("old/big.bin.001", "D:\\p\\x", "/tmp/x").
std::string NameInCheckFileFolder(const std::string& name);
