#include "framework/Path.h"

#include "framework/Utf8.h"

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

std::vector<std::string> DirectoriesAlong(const std::string& path)
{
    std::vector<std::string> dirs;
    for (size_t i = 1; i < path.size(); ++i)
        if ((path[i] == '\\' || path[i] == '/') && path[i - 1] != ':')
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
