#include "framework/Path.h"

#include <cstring>

#include "framework/Utf8.h"

namespace {

bool IsSlash(char c)
{
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameAsciiText(const std::string& text, const char* word)
{
    size_t n = std::strlen(word);
    if (text.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (AsciiUpper(text[i]) != word[i])
            return false;
    return true;
}

const char kVerbatim[] = "\\\\?\\";
const size_t kVerbatimLength = sizeof kVerbatim - 1;

// The end of the `count` names that start at `at`, each with its separator.
size_t PastNames(const std::string& path, size_t at, int count)
{
    for (int i = 0; i < count && at < path.size(); ++i) {
        size_t sep = path.find_first_of("\\/", at);
        at = sep == std::string::npos ? path.size() : sep + 1;
    }
    return at;
}

// Windows reads a name as a device when what comes before its first dot or
// colon, its trailing blanks dropped, is one of the device words.
bool IsDeviceName(const std::string& name)
{
    std::string stem = name.substr(0, name.find_first_of(".:"));
    size_t end = stem.find_last_not_of(' ');
    stem = end == std::string::npos ? std::string() : stem.substr(0, end + 1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (SameAsciiText(stem, device))
            return true;
    if (stem.size() < 4 || !(SameAsciiText(stem.substr(0, 3), "COM") || SameAsciiText(stem.substr(0, 3), "LPT")))
        return false;
    std::string number = stem.substr(3);
    // The superscript digits one to three count as well.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/' || c == ':';
}

bool PathFits(const std::string& path)
{
    // Each unit takes at least one byte, so a short text needs no count.
    return path.size() <= kMaxPathUnits || Utf16Length(path) <= kMaxPathUnits;
}

bool EndsWith(const std::string& path, char c)
{
    return !path.empty() && path.back() == c;
}

bool EndsInSeparator(const std::string& path)
{
    return !path.empty() && IsPathSeparator(path.back());
}

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/:");
}

std::string DirectoryPart(const std::string& path)
{
    size_t sep = LastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string NamePart(const std::string& path)
{
    size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string WithoutExtension(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string WithoutTrailingSlashes(const std::string& path)
{
    size_t end = path.find_last_not_of("\\/");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

bool IsVerbatimPath(const std::string& path)
{
    return path.compare(0, kVerbatimLength, kVerbatim) == 0;
}

std::string WithoutVerbatimPrefix(const std::string& path)
{
    if (!IsVerbatimPath(path))
        return path;
    std::string rest = path.substr(kVerbatimLength);
    if (rest.size() >= 4 && SameAsciiText(rest.substr(0, 3), "UNC") && IsSlash(rest[3]))
        return "\\\\" + rest.substr(4);
    return rest;
}

size_t RootLength(const std::string& path)
{
    size_t at = 0;
    if (IsVerbatimPath(path)) {
        at = kVerbatimLength;
        std::string rest = path.substr(at);
        if (rest.size() >= 4 && SameAsciiText(rest.substr(0, 3), "UNC") && IsSlash(rest[3]))
            return PastNames(path, at + 4, 2);
        // A drive, or a volume ("Volume{...}"): one name.
        return PastNames(path, at, 1);
    }
    if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1]))
        return PastNames(path, 2, 2);
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':')
        return path.size() >= 3 && IsSlash(path[2]) ? 3 : 2;
    return !path.empty() && IsSlash(path[0]) ? 1 : 0;
}

NameFault FindNameFault(const std::string& path, std::string* name)
{
    auto found = [&](NameFault fault, const std::string& which) {
        if (name != nullptr)
            *name = which;
        return fault;
    };
    if (IsVerbatimPath(path)) {
        // What it names is what it says, but "\\?\NUL" is the device itself.
        std::string root = path.substr(kVerbatimLength, PastNames(path, kVerbatimLength, 1) - kVerbatimLength);
        root = WithoutTrailingSlashes(root);
        return IsDeviceName(root) ? found(NameFault::deviceName, root) : found(NameFault::none, std::string());
    }
    // A path of the device namespace ("\\\\.\\pipe\\x") names the device
    // it means: its root (RootLength) is never looked into.
    size_t at = RootLength(path);
    while (at <= path.size()) {
        size_t sep = path.find_first_of("\\/", at);
        size_t end = sep == std::string::npos ? path.size() : sep;
        std::string part = path.substr(at, end - at);
        if (!part.empty() && part != "." && part != "..") {
            if (IsDeviceName(part))
                return found(NameFault::deviceName, part);
            if (part.back() == '.' || part.back() == ' ')
                return found(NameFault::trailingDotOrSpace, part);
        }
        if (sep == std::string::npos)
            break;
        at = sep + 1;
    }
    return found(NameFault::none, std::string());
}

std::vector<std::string> DirectoriesAlong(const std::string& path)
{
    std::vector<std::string> dirs;
    for (size_t i = RootLength(path); i < path.size(); ++i)
        if (IsSlash(path[i]) && i > 0)
            dirs.push_back(path.substr(0, i));
    dirs.push_back(path);
    return dirs;
}

std::string JoinPath(const std::string& dir, const std::string& name, JoinRule rule)
{
    bool separator = true;
    switch (rule) {
    case JoinRule::kWhereNone:
        separator = !dir.empty() && !EndsInSeparator(dir);
        break;
    case JoinRule::kAlways:
        break;
    case JoinRule::kUnlessBackslashOrColon:
        separator = !EndsWith(dir, '\\') && !EndsWith(dir, ':');
        break;
    }
    return separator ? dir + "\\" + name : dir + name;
}

PathParts DividePath(const std::string& path)
{
    PathParts parts;
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        at = 2;
    }
    size_t sep = path.find_last_of("\\/");
    size_t name = sep != std::string::npos && sep >= at ? sep + 1 : at;
    parts.dir = path.substr(at, name - at);
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot >= name) {
        parts.fname = path.substr(name, dot - name);
        parts.ext = path.substr(dot);
    } else {
        parts.fname = path.substr(name);
    }
    return parts;
}
