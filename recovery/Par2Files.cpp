#include "recovery/Par2Files.h"

#include <windows.h>

#include <algorithm>

#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    std::wstring wa = Wide(a), wb = Wide(b);
    return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(SystemPath(JoinPath(dir, "*", JoinRule::kAlways)).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(Utf8(data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

const char kExtension[] = ".par2";
const size_t kExtensionSize = sizeof(kExtension) - 1;

// 0: not of NAME; 1: NAME.par2; 2: NAME.*.par2
int KindOf(const std::string& file, const std::string& name)
{
    if (file.size() < name.size() + kExtensionSize || !SameName(file.substr(file.size() - kExtensionSize), kExtension))
        return 0;
    if (SameName(file, name + kExtension))
        return 1;
    // NAME, a dot, anything, then ".par2", as the pattern NAME.*.par2 takes them.
    if (file.size() >= name.size() + 1 + kExtensionSize && file[name.size()] == '.' &&
        SameName(file.substr(0, name.size()), name))
        return 2;
    return 0;
}

void AddNamed(const std::string& dir, const std::vector<std::string>& files, const std::string& name,
              std::vector<std::string>* paths)
{
    std::vector<std::string> volumes;
    for (const std::string& file : files) {
        int kind = KindOf(file, name);
        if (kind == 1)
            paths->insert(paths->begin(), JoinPath(dir, file, JoinRule::kAlways));
        else if (kind == 2)
            volumes.push_back(JoinPath(dir, file, JoinRule::kAlways));
    }
    paths->insert(paths->end(), volumes.begin(), volumes.end());
}

}  // namespace

std::vector<std::string> Par2FilesNamed(const std::string& dir, const std::string& name)
{
    std::vector<std::string> paths;
    AddNamed(dir, FilesIn(dir), name, &paths);
    return paths;
}

std::vector<Par2ReadSet> FindPar2SetsFor(const std::string& dir, const std::vector<std::string>& pieceNames)
{
    const std::vector<std::string> files = FilesIn(dir);
    std::vector<std::string> paths;
    for (const std::string& piece : pieceNames) {
        for (size_t end = piece.size(); end != 0 && end != std::string::npos; end = piece.rfind('.', end - 1)) {
            std::vector<std::string> named;
            AddNamed(dir, files, piece.substr(0, end), &named);
            for (const std::string& path : named)
                if (std::find(paths.begin(), paths.end(), path) == paths.end())
                    paths.push_back(path);
        }
    }
    CPar2Packets packets;
    for (const std::string& path : paths)
        packets.AddFile(path);  // one that cannot be read gives nothing
    std::vector<Par2ReadSet> found;
    for (const Par2ReadSet& read : packets.Sets()) {
        bool describes = false;
        for (const Par2FileEntry& file : read.set.files)
            for (const std::string& piece : pieceNames)
                describes = describes || (file.described && SameName(file.name, piece));
        if (describes)
            found.push_back(read);
    }
    return found;
}
