#include "engine/MergeOutput.h"

#include <windows.h>

#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/PieceNames.h"

CMergeOutput::CMergeOutput(const std::string& path) : m_strPath(path), m_strMarked(MarkedPathOf(path))
{
    // A name that has no room for the mark within the longest name a file
    // system takes is written under its own name.
    if (!MarkFits(m_strPath))
        m_strMarked = m_strPath;
}

CMergeOutput::~CMergeOutput()
{
    try {
        Settle();
    } catch (const CFileException&) {
        // The ending has been reported; what cannot be settled stays.
    }
}

CMergeOutput::Existing CMergeOutput::Find() const
{
    Existing found;
    for (const std::string* path : {&m_strPath, &m_strMarked}) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(SystemPath(*path).c_str(), GetFileExInfoStandard, &data))
            continue;
        // A directory under the output's own name is refused before any
        // work, as opening it always was; one under the marked name fails
        // as the marked file is opened.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (path == &m_strPath)
                throw CFileException(CFileException::isDirectory, ERROR_ACCESS_DENIED, GetFullPath(path->c_str()).c_str());
            continue;
        }
        uint64_t length = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        // An empty file under the output's own name, which no question
        // would be asked about, does not hide what a merge left marked.
        if (found.exists && length == 0)
            break;
        found.exists = true;
        found.marked = path == &m_strMarked;
        found.path = *path;
        found.length = length;
        if (length != 0 || found.marked)
            break;
    }
    return found;
}

void CMergeOutput::Rename(const std::string& from, const std::string& to) const
{
    if (from == to)
        return;
    if (!MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        LONG error = static_cast<LONG>(GetLastError());
        CFileException::ThrowOsError(error, (from + " -> " + to).c_str());
    }
}

void CMergeOutput::Open(const Existing& existing, UINT flags, bool resuming)
{
    // What lies under the output's own name moves to the marked name
    // before a byte of it changes; a marked file left beside it by a merge
    // that did not end gives way to it.
    bool moved = existing.exists && !existing.marked;
    if (moved)
        Rename(m_strPath, m_strMarked);
    try {
        m_file.OpenOrThrow(m_strMarked.c_str(), flags | CFile::modeCreate | CFile::modeNoTruncate);
    } catch (CFileException& error) {
        // A file that another program holds, letting it be renamed but not
        // written, goes back under its own name, and is named there.
        if (moved && m_strMarked != m_strPath &&
            MoveFileExW(SystemPath(m_strMarked).c_str(), SystemPath(m_strPath).c_str(), MOVEFILE_REPLACE_EXISTING))
            error.m_strFileName = m_strPath;
        throw;
    }
    m_bOpened = true;
    // An empty marked file is what a merge killed before its first write
    // left: it holds nothing, and goes like an output made here.
    m_bCreated = !existing.exists || (existing.marked && existing.length == 0);
    m_bWasMarked = existing.marked;
    // A marked file that a merge made sparse is this program's to clear
    // once it is whole.
    m_bSparse = existing.marked && MarkedIsSparse();
    m_nOldEnd = existing.exists ? m_file.GetLength() : 0;
    // A marked file holds nothing proved until its pieces are.
    m_nWholeEnd = resuming || existing.marked ? 0 : m_nOldEnd;
}

void CMergeOutput::Emptied()
{
    m_file.SetLength(0);
    m_nOldEnd = 0;
    m_nWholeEnd = 0;
}

void CMergeOutput::PieceJoined(uint64_t end)
{
    m_nWholeEnd = end;
    m_bAnyPiece = true;
}

void CMergeOutput::Touched(uint64_t offset)
{
    std::lock_guard<std::mutex> lock(m_touchLock);
    if (!m_bTouched || offset > m_nLastTouched)
        m_nLastTouched = offset;
    m_bTouched = true;
}

bool CMergeOutput::MarkedIsSparse() const
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(SystemPath(m_strMarked).c_str(), GetFileExInfoStandard, &data) &&
           (data.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0;
}

// On NTFS a write past a file's valid data length makes the system write
// zeros from that length up to the write first, in the writing thread.
// Lanes that write their pieces at once would then have most of the output
// written twice, each lane waiting for the zeros of the pieces before it.
// A sparse file has no such length to keep: the gaps stay holes until
// their pieces fill them. Clearing the mark once the output is whole
// leaves an ordinary file; an output left with holes (marked, to be
// resumed) keeps it, as clearing it there would allocate the holes (and,
// before Windows 8, is not allowed). (Raising the valid data length by hand needs a
// privilege and would show whatever the disk held before.) A file system
// without sparse files refuses, and the merge writes as it always has.

void CMergeOutput::WriteAhead()
{
    // A file that is sparse already stays as its owner made it.
    if (!m_bSparse && !MarkedIsSparse())
        m_bSparse = m_file.SetSparse(true);
}

CFile& CMergeOutput::OpenReadBack()
{
    m_readBack.ReopenForReading(m_file, CFile::modeOverlapped);
    return m_readBack;
}

void CMergeOutput::Complete(uint64_t length)
{
    m_bSettled = true;
    m_readBack.Close();
    if (m_file.GetLength() != length)
        m_file.SetLength(length);
    if (m_bSparse)
        m_file.SetSparse(false);
    m_file.Close();
    Rename(m_strMarked, m_strPath);
}

std::string CMergeOutput::Settle()
{
    if (!m_bOpened || m_bSettled)
        return std::string();
    m_bSettled = true;
    m_readBack.Close();
    if (m_bCreated && !m_bAnyPiece) {
        m_file.Close();
        if (!DeleteFileW(SystemPath(m_strMarked).c_str()))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strMarked.c_str());
        m_bRemoved = true;
        return std::string();
    }
    // What was there and is not yet proved is never cut away; only what
    // this merge wrote past it and past its whole pieces goes.
    uint64_t keep = m_nWholeEnd;
    bool staysMarked = false;
    if (m_nOldEnd > m_nWholeEnd) {
        keep = m_nOldEnd;
        staysMarked = m_bWasMarked || (m_bTouched && m_nLastTouched >= m_nWholeEnd);
    }
    if (m_file.GetLength() > keep)
        m_file.SetLength(keep);
    if (m_bSparse && !staysMarked)
        m_file.SetSparse(false);
    m_file.Close();
    if (staysMarked)
        return "The output stays as " + m_strMarked +
               ": it holds bytes that no digest has proved yet. Resume the merge to finish it.";
    Rename(m_strMarked, m_strPath);
    return std::string();
}
