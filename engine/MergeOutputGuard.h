#pragma once
#include <cstdint>
#include <string>

#include "framework/File.h"

// The output's fate when a merge ends other than whole: an output this
// merge created and joined no whole piece into is removed; otherwise what
// this merge wrote is cut back to the last whole piece, so that the output
// never ends inside a piece. Used on the merge's own thread.
class CMergeOutputGuard {
public:
    CMergeOutputGuard(CFile& output, bool& removed) : m_output(output), m_removed(removed) {}
    // Tidies the output as the comment above says, unless Complete came.
    ~CMergeOutputGuard();
    void Opened(const std::string& path, bool created, uint64_t length)
    {
        m_opened = true;
        m_path = path;
        m_created = created;
        m_wholeEnd = length;
    }
    void PieceJoined(uint64_t end)
    {
        m_wholeEnd = end;
        m_anyPiece = true;
    }
    void Complete() { m_complete = true; }

private:
    CFile& m_output;
    std::string m_path;
    bool& m_removed;
    bool m_opened = false;
    bool m_created = false;
    bool m_anyPiece = false;
    bool m_complete = false;
    uint64_t m_wholeEnd = 0;
};
