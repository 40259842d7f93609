#include "framework/File.h"

#include <new>

#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"

CFile::~CFile()
{
    if (IsOpen())
        CloseHandle(m_hFile);
    CloseEvents();
}

std::string GetFullPath(const char* fileName)
{
    return Utf8(FullPathOf(Wide(fileName)));
}

bool PathExists(const std::string& path)
{
    return GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

bool IdentityOfHandle(HANDLE handle, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    identity->volume = info.dwVolumeSerialNumber;
    identity->indexHigh = info.nFileIndexHigh;
    identity->indexLow = info.nFileIndexLow;
    return true;
}

}  // namespace

bool IdentityOf(const std::string& path, FileIdentity* identity)
{
    // No access asked: the sharing of other handles does not stand in the way.
    HANDLE h = CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool known = IdentityOfHandle(h, identity);
    CloseHandle(h);
    return known;
}

bool CFile::Identity(FileIdentity* identity) const
{
    return IsOpen() && IdentityOfHandle(m_hFile, identity);
}

BOOL CFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    Close();
    // The system makes "\\.\NUL" of a device's name: the name given is the
    // one that the user knows.
    bool faulty = FindNameFault(fileName) != NameFault::none;
    m_strFilePath = faulty ? std::string(fileName) : GetFullPath(fileName);

    DWORD access = (openFlags & modeWrite) ? GENERIC_WRITE : GENERIC_READ;
    if ((openFlags & modeWrite) && (openFlags & modeReadBack))
        access |= GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (openFlags & modeCreate)
        disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD hints = (openFlags & modeWrite) ? 0 : FILE_FLAG_SEQUENTIAL_SCAN;
    if (openFlags & modeOverlapped)
        hints |= FILE_FLAG_OVERLAPPED;

    // Readers share with readers (a player, a second check); a file being
    // written is its writer's alone until it is closed.
    DWORD share = (openFlags & modeWrite) ? ((openFlags & modeShareRead) ? FILE_SHARE_READ : 0) : FILE_SHARE_READ;
    // A device's name or one that Windows would trim is never opened as a
    // file: the system's own word for a name it cannot take is the error.
    if (faulty) {
        if (error != nullptr)
            *error = CFileException(CFileException::OsErrorToException(ERROR_INVALID_NAME), ERROR_INVALID_NAME,
                                    m_strFilePath.c_str());
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::wstring name = SystemPath(fileName);
    // A file that is not there yet is made new rather than emptied: Wine
    // empties a created file with ftruncate, and on ext4 a file truncated to
    // nothing is written out to the disk as it is closed, which for a piece
    // of a gigabyte costs a third of a second that nobody asked for.
    // A file that cannot be made new (it is there, or for any other reason)
    // is opened as before, and that second call's error is the one reported.
    HANDLE h = INVALID_HANDLE_VALUE;
    if (disposition == CREATE_ALWAYS)
        h = CreateFileW(name.c_str(), access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | hints, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        h = CreateFileW(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | hints, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        LONG os = static_cast<LONG>(GetLastError());
        if (error != nullptr) {
            int cause = CFileException::OsErrorToException(os);
            // The system refuses a directory as access denied; say what it is.
            DWORD attributes = GetFileAttributesW(name.c_str());
            if (os == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                cause = CFileException::isDirectory;
            *error = CFileException(cause, os, m_strFilePath.c_str());
        }
        SetLastError(static_cast<DWORD>(os));
        return FALSE;
    }
    m_hFile = h;
    m_bOverlapped = (openFlags & modeOverlapped) != 0;
    m_bDiskFile = GetFileType(h) == FILE_TYPE_DISK;
    return TRUE;
}

void CFile::OpenOrThrow(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

void CFile::ReopenForReading(const CFile& file, UINT openFlags)
{
    Close();
    m_strFilePath = file.m_strFilePath;
    file.CheckOpen();
    // Shared with the writer that holds the file.
    HANDLE h = ReOpenFile(file.m_hFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          (openFlags & modeOverlapped) ? FILE_FLAG_OVERLAPPED : 0);
    if (h == INVALID_HANDLE_VALUE)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath.c_str());
    m_hFile = h;
    m_bOverlapped = (openFlags & modeOverlapped) != 0;
    m_bDiskFile = GetFileType(h) == FILE_TYPE_DISK;
}

// An operation on a file that is not open fails as the system would fail it:
// with an invalid handle, which reports as a file not found.
void CFile::CheckOpen() const
{
    if (!IsOpen())
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath.c_str());
}

ULONGLONG CFile::GetLength() const
{
    CheckOpen();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath.c_str());
    return static_cast<ULONGLONG>(size.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    CheckOpen();
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath.c_str());
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    CheckOpen();
    LARGE_INTEGER distance, pos;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(m_hFile, distance, &pos, from))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath.c_str());
    return static_cast<ULONGLONG>(pos.QuadPart);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    CheckOpen();
    DWORD done = 0;
    if (!ReadFile(m_hFile, buffer, count, &done, nullptr)) {
        DWORD os = GetLastError();
        if (os == ERROR_BROKEN_PIPE || os == ERROR_HANDLE_EOF)
            return 0;
        CFileException::ThrowOsError(static_cast<LONG>(os), m_strFilePath.c_str());
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    if (!IsOpen())
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath.c_str());
    DWORD done = 0;
    if (!WriteFile(m_hFile, buffer, count, &done, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath.c_str());
    if (done < count)
        throw CFileException(CFileException::diskFull, -1, m_strFilePath.c_str());
}

// The calls on an overlapped handle are waited on through events, never
// through the handle itself: the handle is signalled by whichever of its
// calls ends, and a merge's lanes write into one output at once while the
// joined file's digest reads it back on a thread of its own. One event per
// handle is then not enough either, as each call would reset and signal the
// event another call waits on. So the handle keeps a few: a call takes one
// no other call uses, and gives it back when it is done. A handle used by
// one thread at a time has one event for all its blocks; one used by n
// threads at once has at most n. They are made as the calls need them and
// closed with the handle. (A system call resets the event as it starts, so
// one given back signalled serves the next call as it is.)
HANDLE CFile::TakeEvent()
{
    AcquireSRWLockExclusive(&m_eventLock);
    HANDLE event = nullptr;
    if (!m_freeEvents.empty()) {
        event = m_freeEvents.back();
        m_freeEvents.pop_back();
    }
    ReleaseSRWLockExclusive(&m_eventLock);
    if (event != nullptr)
        return event;
    event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr)
        return nullptr;
    // Room for it among the free ones is had now, so that giving it back
    // can never fail.
    AcquireSRWLockExclusive(&m_eventLock);
    bool room = true;
    try {
        m_freeEvents.reserve(m_nEventsMade + 1);
        ++m_nEventsMade;
    } catch (const std::bad_alloc&) {
        room = false;
    }
    ReleaseSRWLockExclusive(&m_eventLock);
    if (!room) {
        CloseHandle(event);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return event;
}

void CFile::GiveBackEvent(HANDLE event)
{
    AcquireSRWLockExclusive(&m_eventLock);
    m_freeEvents.push_back(event);
    ReleaseSRWLockExclusive(&m_eventLock);
}

// No call is under way when the handle closes: every event is free.
void CFile::CloseEvents()
{
    for (HANDLE event : m_freeEvents)
        CloseHandle(event);
    m_freeEvents.clear();
    m_nEventsMade = 0;
}

size_t CFile::OverlappedEventCount() const
{
    AcquireSRWLockShared(&m_eventLock);
    size_t count = m_nEventsMade;
    ReleaseSRWLockShared(&m_eventLock);
    return count;
}

// A call at an offset goes through the system without a request for a
// completion: an OVERLAPPED given to ReadFile or WriteFile asks the system
// to queue the call's end to a completion port, should the handle have one,
// and Wine asks its server about that after every such call, whether a port
// is there or not. On an ordinary handle of a disk file the offset is set
// as the position instead, under the file's own lock, so that the calls of
// several threads stay whole; an overlapped handle has the call's event
// marked (its lowest bit set) as one whose end is not to be queued. A pipe
// or a device has no position to set and keeps the OVERLAPPED.
BOOL CFile::Transfer(bool write, ULONGLONG offset, void* buffer, UINT count, DWORD* done)
{
    if (!m_bOverlapped && m_bDiskFile) {
        AcquireSRWLockExclusive(&m_positionLock);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        BOOL ok = SetFilePointerEx(m_hFile, at, nullptr, FILE_BEGIN);
        if (ok)
            ok = write ? WriteFile(m_hFile, buffer, count, done, nullptr)
                       : ReadFile(m_hFile, buffer, count, done, nullptr);
        ReleaseSRWLockExclusive(&m_positionLock);
        return ok;
    }
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    HANDLE event = nullptr;
    if (m_bOverlapped) {
        event = TakeEvent();
        if (event == nullptr)
            return FALSE;
        at.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(event) | 1);
    }
    BOOL ok = write ? WriteFile(m_hFile, buffer, count, done, &at) : ReadFile(m_hFile, buffer, count, done, &at);
    if (!ok && m_bOverlapped && GetLastError() == ERROR_IO_PENDING)
        ok = GetOverlappedResult(m_hFile, &at, done, TRUE);
    if (event != nullptr) {
        DWORD os = GetLastError();
        GiveBackEvent(event);
        SetLastError(os);
    }
    return ok;
}

UINT CFile::ReadAt(ULONGLONG offset, void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    CheckOpen();
    DWORD done = 0;
    if (!Transfer(false, offset, buffer, count, &done)) {
        DWORD os = GetLastError();
        if (os == ERROR_HANDLE_EOF)
            return 0;
        CFileException::ThrowOsError(static_cast<LONG>(os), m_strFilePath.c_str());
    }
    return done;
}

// A large block goes to the system in parts of at most 1 MiB. Linux gives
// the page cache of a write of 2 MiB or more large pages, and on a virtual
// machine whose host takes back the memory its guest has freed, that memory
// has to come back from the host first: measured on one, 1 GiB written in
// blocks of 5 MiB took 1.3 to 4.5 s, in blocks of 1 MiB 0.4 to 0.7 s, as
// long as `cp` takes. A part that fails ends the write there.
void CFile::WriteAt(ULONGLONG offset, const void* buffer, UINT count)
{
    const UINT kLargestPart = 1 << 20;
    if (count == 0)
        return;
    CheckOpen();
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        UINT part = count < kLargestPart ? count : kLargestPart;
        DWORD done = 0;
        if (!Transfer(true, offset, const_cast<char*>(bytes), part, &done))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath.c_str());
        if (done < part)
            throw CFileException(CFileException::diskFull, -1, m_strFilePath.c_str());
        offset += part;
        bytes += part;
        count -= part;
    }
}

void CFile::SetLength(ULONGLONG length)
{
    if (!IsOpen())
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFilePath.c_str());
    // Set on the file itself, so that the position is not involved.
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFileInformationByHandle(m_hFile, FileEndOfFileInfo, &end, sizeof end))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath.c_str());
}

bool CFile::SetSparse(bool sparse)
{
    if (!IsOpen())
        return false;
    FILE_SET_SPARSE_BUFFER set;
    set.SetSparse = sparse ? TRUE : FALSE;
    DWORD returned = 0;
    // An overlapped handle needs an OVERLAPPED even for a control call.
    OVERLAPPED overlapped = {};
    HANDLE event = m_bOverlapped ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
    if (m_bOverlapped && event == nullptr)
        return false;
    overlapped.hEvent = event;
    BOOL done = DeviceIoControl(m_hFile, FSCTL_SET_SPARSE, &set, sizeof set, nullptr, 0, &returned,
                                m_bOverlapped ? &overlapped : nullptr);
    if (!done && m_bOverlapped && GetLastError() == ERROR_IO_PENDING)
        done = GetOverlappedResult(m_hFile, &overlapped, &returned, TRUE);
    if (event != nullptr)
        CloseHandle(event);
    return done != FALSE;
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    HANDLE h = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    CloseEvents();
    if (!CloseHandle(h))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFilePath.c_str());
}
