#pragma once
// The file a merge writes. Until it is whole it lies under its marked name
// ("NAME.tarv-part"); it takes its own name when the merge ends: whole, or
// cut back to the pieces it holds whole and in order. A kill at any moment
// leaves nothing under NAME but what the user had there or a prefix of the
// joined file.
//
// What lies in the output before the merge, and how the merge treats it:
//
//   answer     | bytes there before          | at an ending part-way
//   -----------+-----------------------------+---------------------------------
//   (none)     | none: the output is made    | cut back to its whole pieces;
//              | (or an empty marked file    | removed when it holds none
//              | is there)                   |
//   overwrite  | until the first write only  | as before the first write: as it
//              |                             | was; after it: its whole pieces
//   append     | the user's, before the set: | cut back to its whole pieces
//              | written under its own name, |
//              | in one stream (KeepName)    |
//   resume     | pieces of the set, each     | the proved pieces and what was
//              | proved by its digest or     | there; it takes its own name
//              | written again               | unless that would put bytes not
//              |                             | proved under it (then it stays
//              |                             | marked, to be resumed)
//
// All on the merge's own thread, but Touched, which its lanes call.
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/File.h"

class CMergeOutput {
public:
    explicit CMergeOutput(const std::string& path);
    // Settles the output as Settle does, when the merge did not; what
    // cannot be settled then stays as it is.
    ~CMergeOutput();
    CMergeOutput(const CMergeOutput&) = delete;
    CMergeOutput& operator=(const CMergeOutput&) = delete;

    const std::string& Path() const { return m_strPath; }
    const std::string& MarkedPath() const { return m_strMarked; }
    CFile& File() { return m_file; }

    // What is there: the file under the output's name or, without one (or
    // when it is empty), the file under its marked name that a merge which
    // did not end left.
    struct Existing {
        bool exists = false;
        bool marked = false;
        std::string path;
        uint64_t length = 0;
    };
    // Throws when the output's own name is a directory's.
    Existing Find() const;
    // The output is written under its own name: the user's file that the
    // pieces are appended to. Before Open.
    void KeepName() { m_strMarked = m_strPath; }
    // Opens the output under its marked name with `flags` (modeCreate is
    // added), moving what Find found there first. `existing` is what Find
    // gave; `resuming` when its bytes are to be proved piece by piece
    // (an append's count as whole, being the user's).
    void Open(const Existing& existing, UINT flags, bool resuming);
    // The bytes that were there are gone (Overwrite's first write).
    void Emptied();
    // The output holds whole pieces in order up to `end`.
    void PieceJoined(uint64_t end);
    // A lane is about to write over bytes that were there, at a piece that
    // starts at `offset`. Any thread.
    void Touched(uint64_t offset);
    // Whole: cut to `length`, closed and given its own name. Throws, with
    // both names, when the name cannot be given.
    void Complete(uint64_t length);
    // Part-way: cut back, closed, and named as the table above says.
    // Returns a line for the log when the output stays marked; throws
    // when the system refuses.
    std::string Settle();
    // Marks the output sparse while lanes write ahead of each other (see
    // the .cpp); cleared when it is settled.
    void WriteAhead();
    // A second handle of the output (opened with CFile::modeShareRead),
    // for reads at offsets by several threads at once beside the one that
    // writes through the first: its reads wait on no one's position. Closed
    // as the output is settled.
    CFile& OpenReadBack();
    // The merge made the output and joined nothing into it: it is gone.
    bool Removed() const { return m_bRemoved; }

private:
    void Rename(const std::string& from, const std::string& to) const;
    bool MarkedIsSparse() const;

    std::string m_strPath, m_strMarked;
    CFile m_file;
    CFile m_readBack;
    bool m_bOpened = false;
    bool m_bSettled = false;
    bool m_bCreated = false;      // nothing was there, or an empty marked file
    bool m_bWasMarked = false;    // what was there lay under the marked name
    bool m_bRemoved = false;
    bool m_bAnyPiece = false;
    bool m_bSparse = false;
    uint64_t m_nOldEnd = 0;       // the bytes that were there and are still there
    uint64_t m_nWholeEnd = 0;     // the end of the whole pieces in order
    // The highest piece written over what was there: when it lies past the
    // whole pieces, a rewrite was cut short there.
    std::mutex m_touchLock;
    bool m_bTouched = false;
    uint64_t m_nLastTouched = 0;
};
