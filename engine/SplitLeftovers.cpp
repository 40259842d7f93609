#include "engine/SplitLeftovers.h"

#include <windows.h>

#include <cstring>

#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/PieceNames.h"

namespace {

// Windows names match without regard to letter case.
bool SameName(const std::string& a, const std::string& b)
{
    std::wstring wa = Wide(a), wb = Wide(b);
    return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

// The number that `name` gives as a piece of `base` ("<base>.007" is 7),
// with `marked` telling whether kMarkedSuffix follows; 0 for any other name.
int PieceNumberOf(const std::string& name, const std::string& base, bool* marked)
{
    if (name.size() <= base.size() || !SameName(name.substr(0, base.size()), base))
        return 0;
    std::string ext = name.substr(base.size());
    const size_t suffix = std::strlen(kMarkedSuffix);
    *marked = ext.size() > suffix && SameName(ext.substr(ext.size() - suffix), kMarkedSuffix);
    if (*marked)
        ext.resize(ext.size() - suffix);
    int number = 0;
    return PieceNumberIn(ext, kOwnPieceWidth, &number) ? number : 0;
}

class CSearch {
public:
    explicit CSearch(HANDLE handle) : m_handle(handle) {}
    ~CSearch()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            FindClose(m_handle);
    }
    CSearch(const CSearch&) = delete;
    CSearch& operator=(const CSearch&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

}  // namespace

SplitLeftovers ClearLeftovers(const std::string& dest, const std::string& base, uint64_t pieceCount)
{
    SplitLeftovers leftovers;
    WIN32_FIND_DATAW found;
    // The pattern also matches by short names; each name is tested whole.
    CSearch search(FindFirstFileW(SystemPath(PrefixIn(dest, base) + ".*").c_str(), &found));
    if (search.Get() == INVALID_HANDLE_VALUE)
        return leftovers;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        std::string name = Utf8(found.cFileName);
        bool marked = false;
        int number = PieceNumberOf(name, base, &marked);
        if (number < 1)
            continue;
        if (marked) {
            if (DeleteFileW(SystemPath(JoinPath(dest, name, JoinRule::kAlways)).c_str()))
                ++leftovers.partsRemoved;
        } else if (static_cast<uint64_t>(number) > pieceCount) {
            ++leftovers.beyondLast;
            uint32_t n = static_cast<uint32_t>(number);
            if (leftovers.firstBeyond == 0 || n < leftovers.firstBeyond)
                leftovers.firstBeyond = n;
        }
    } while (FindNextFileW(search.Get(), &found));
    return leftovers;
}
