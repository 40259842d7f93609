#pragma once
#include <windows.h>
#include <string>
#include <vector>

// A file over a Win32 handle, with no buffering of its own. A file opened for
// reading lets others read it too; one opened for writing is not shared.
// Failing operations throw CFileException; Open returns false, OpenOrThrow
// throws.
class CFileException;

// The full path that the system makes of `fileName` (the name itself when it
// cannot make one). Names are UTF-8.
std::string GetFullPath(const char* fileName);

// Whether anything, a file or a directory, is at `path`.
bool PathExists(const std::string& path);

// What makes a file the one it is, whatever names (hard links) it has.
struct FileIdentity {
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    bool operator==(const FileIdentity& other) const
    {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};
// The identity of the file at `path`, asked without reading it (so also of
// a file that another handle holds alone); false when there is none.
bool IdentityOf(const std::string& path, FileIdentity* identity);

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeCreate = 0x1000,     // create, or empty an existing file
        modeNoTruncate = 0x2000, // with modeCreate: keep an existing file's content
        // Read and written at given offsets only (ReadAt, WriteAt), by
        // several threads at once: the system then serialises none of the
        // calls, as it does those on an ordinary handle.
        modeOverlapped = 0x4000,
        // With modeWrite: what was written may be read back through the
        // same handle (a check of the written file behind the writers).
        modeReadBack = 0x8000,
        // With modeWrite: others may read the file while it is written (a
        // second handle of the writer's own, ReopenForReading's); nobody
        // else may write it.
        modeShareRead = 0x10000,
    };
    enum SeekPosition : UINT { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // Opens `fileName`; on failure fills `error` when given and returns false.
    // The full path is kept either way, for the errors of later writes.
    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    // Opens `fileName` or throws the error, named by the file's full path.
    void OpenOrThrow(const char* fileName, UINT openFlags);
    // A second handle for reading the very file `file` has open (opened
    // with modeShareRead), whatever its name now is; `openFlags` may add
    // modeOverlapped. Throws the error, named by that file's path.
    void ReopenForReading(const CFile& file, UINT openFlags);

    ULONGLONG GetLength() const;
    ULONGLONG GetPosition() const;
    ULONGLONG Seek(LONGLONG offset, UINT from);
    // Reads up to `count` bytes; fewer only at the end of the file.
    UINT Read(void* buffer, UINT count);
    // Writes all `count` bytes or throws; a short write is a full disk.
    void Write(const void* buffer, UINT count);
    // Reads up to `count` bytes from `offset`, or writes all `count` bytes
    // there (or throws), whatever the position is; the calls of several
    // threads may overlap.
    UINT ReadAt(ULONGLONG offset, void* buffer, UINT count);
    void WriteAt(ULONGLONG offset, const void* buffer, UINT count);
    // Cuts or extends the file to `length` bytes (the position stays where
    // it was). No other call on the file may be under way meanwhile.
    void SetLength(ULONGLONG length);
    // Marks the file sparse, or clears the mark (which makes the system
    // allocate whatever holes are left): false when the file system has no
    // such files or refuses, which changes nothing else.
    bool SetSparse(bool sparse);
    // Closing a file that is not open does nothing.
    void Close();

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // The events that the calls of an overlapped file wait on, made so far
    // (see Transfer): as many as calls were once under way at the same time.
    size_t OverlappedEventCount() const;
    // False when the file is not open or the system cannot tell.
    bool Identity(FileIdentity* identity) const;
    const std::string& GetFilePath() const { return m_strFilePath; }

private:
    void CheckOpen() const;

    // One call at `offset`: true when it is done, with `done` bytes moved.
    BOOL Transfer(bool write, ULONGLONG offset, void* buffer, UINT count, DWORD* done);

    // An event for one overlapped call, taken from those of the handle or,
    // when all are in use, made; null when none can be made.
    HANDLE TakeEvent();
    void GiveBackEvent(HANDLE event);
    void CloseEvents();

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    bool m_bOverlapped = false;
    bool m_bDiskFile = false;  // not a pipe or a device: a file with a position to set
    // Held from setting the position of an ordinary handle to the end of
    // the call at that position.
    SRWLOCK m_positionLock = SRWLOCK_INIT;
    // The handle's events that no call uses now, and how many it has.
    mutable SRWLOCK m_eventLock = SRWLOCK_INIT;
    std::vector<HANDLE> m_freeEvents;
    size_t m_nEventsMade = 0;
    std::string m_strFilePath;
};
