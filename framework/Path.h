#pragma once
// Paths: UTF-8 texts in which '\\', '/' and ':' separate the parts, as
// Windows takes them. Every layer divides and joins paths here and nowhere
// else; a scan for a separator byte is safe in UTF-8, where no byte of a
// longer character is below 0x80.
#include <cstddef>
#include <string>
#include <vector>

// The longest path the programs take: the longest Windows holds, 32,767
// UTF-16 units, as Windows counts them, and a terminator. A path buffer
// holds that many units in UTF-8.
enum : size_t { kMaxPathUnits = 32767 };
// The longest name of one file or folder on the file systems of Windows.
enum : size_t { kMaxNameUnits = 255 };
enum : size_t { kPathBytes = kMaxPathUnits * 3 + 1 };

bool IsPathSeparator(char c);
// At most kMaxPathUnits units.
bool PathFits(const std::string& path);
// The last character of `path` is `c`.
bool EndsWith(const std::string& path, char c);
// The last character of `path` is a separator.
bool EndsInSeparator(const std::string& path);

// The position of the last separator, or npos.
size_t LastSeparator(const std::string& path);
// "\\?\" and what follows: a path that Windows takes as it is, without
// making it whole, dropping trailing dots and spaces or seeing devices in it.
bool IsVerbatimPath(const std::string& path);
// The path that a verbatim one stands for ("\\?\C:\x" is "C:\x",
// "\\?\UNC\srv\x" is "\\srv\x"); any other path as it is.
std::string WithoutVerbatimPrefix(const std::string& path);
// The length of the root that `path` opens with, its separator included:
// "X:", "X:\", a lone leading separator, "\\server\share\", and these
// behind "\\?\" ("\\?\X:\", "\\?\UNC\server\share\"); 0 for a relative path.
size_t RootLength(const std::string& path);

// What makes Windows take a path for another thing than its text says.
enum class NameFault {
    none,
    // A name that Windows reads as a device (NUL, CON, AUX, PRN, COM1 to
    // COM9, LPT1 to LPT9, CONIN$, CONOUT$), whatever the letter case, with
    // any extension and with blanks before it ("nul.bin", "Com1 .txt").
    // The device namespace ("\\.\pipe\x") names the device it means.
    deviceName,
    // A name that ends in a dot or a blank, which Windows drops ("spc "
    // names "spc"); "." and ".." are no names.
    trailingDotOrSpace,
};
// The first fault of the names in `path`, and that name in `name` when
// given. A verbatim path names what it says, but a device as its root.
NameFault FindNameFault(const std::string& path, std::string* name = nullptr);

// Everything up to and including the last separator; empty without one.
std::string DirectoryPart(const std::string& path);
// Everything after the last separator.
std::string NamePart(const std::string& path);
// `name` without its last extension; a name whose only dot is its first
// character keeps it.
std::string WithoutExtension(const std::string& name);

// `path` without the backslashes and slashes at its end.
std::string WithoutTrailingSlashes(const std::string& path);
// The directories that lead to `path`, outermost first, ending with `path`
// itself: every prefix that ends before a '\\' or '/' past the root that
// `path` opens with (RootLength), which is never among them.
std::vector<std::string> DirectoriesAlong(const std::string& path);

// Where JoinPath puts a '\\' between a directory and a name. The rules
// differ on a directory that is empty or already ends in a separator, and
// each is what its callers have always formed, so that the paths they show
// and log stay the same.
enum class JoinRule {
    // Unless `dir` is empty or ends in '\\', '/' or ':' ("C:" and "a"
    // make "C:a", the current directory of C:).
    kWhereNone,
    // Always: a directory typed with its separator at the end, as a drive's
    // root is ("A:\\"), gives a doubled one, which Windows takes as one.
    kAlways,
    // Unless `dir` ends in '\\' or ':': an empty `dir` makes "\\name", in the
    // root of the current drive, and a '/' at the end is followed by a '\\'.
    kUnlessBackslashOrColon,
};

// `dir`, a '\\' as `rule` places it, and `name`.
std::string JoinPath(const std::string& dir, const std::string& name, JoinRule rule = JoinRule::kWhereNone);

// A path divided as the C runtime's _splitpath divides it: the drive ("X:"
// or empty), the directory (up to and including the last '\\' or '/'), the
// extension (from the last '.' after the directory, the dot included) and
// the file name between them.
struct PathParts {
    std::string drive, dir, fname, ext;
};
PathParts DividePath(const std::string& path);
