#include "framework/FileException.h"

#include <cstring>
#include <string>

#include "framework/StringResource.h"
#include "framework/Utf8.h"

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : "")
{
}

namespace {
struct OsErrorCause {
    LONG osError;
    int cause;
};

// Win32 error codes that a file operation can give, and what the report
// calls them. Codes not listed are reported as an unknown error.
const OsErrorCause kOsErrorCauses[] = {
    {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
    {ERROR_PATH_NOT_FOUND, CFileException::badPath},
    {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
    {ERROR_ACCESS_DENIED, CFileException::accessDenied},
    // An operation on a file that did not open.
    {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
    {ERROR_BAD_FORMAT, CFileException::invalidFile},
    {ERROR_INVALID_ACCESS, CFileException::accessDenied},
    {ERROR_INVALID_DRIVE, CFileException::badPath},
    {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
    {ERROR_NOT_SAME_DEVICE, CFileException::badPath},
    {ERROR_NO_MORE_FILES, CFileException::fileNotFound},
    {ERROR_WRITE_PROTECT, CFileException::accessDenied},
    {ERROR_BAD_UNIT, CFileException::hardIO},
    {ERROR_NOT_READY, CFileException::hardIO},
    {ERROR_BAD_COMMAND, CFileException::hardIO},
    {ERROR_CRC, CFileException::hardIO},
    {ERROR_BAD_LENGTH, CFileException::badSeek},
    {ERROR_SEEK, CFileException::badSeek},
    {ERROR_NOT_DOS_DISK, CFileException::invalidFile},
    {ERROR_SECTOR_NOT_FOUND, CFileException::badSeek},
    {ERROR_WRITE_FAULT, CFileException::hardIO},
    {ERROR_READ_FAULT, CFileException::hardIO},
    {ERROR_GEN_FAILURE, CFileException::hardIO},
    {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
    {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
    {ERROR_WRONG_DISK, CFileException::badPath},
    {ERROR_SHARING_BUFFER_EXCEEDED, CFileException::tooManyOpenFiles},
    {ERROR_HANDLE_EOF, CFileException::endOfFile},
    {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
    {ERROR_BAD_NETPATH, CFileException::badPath},
    {ERROR_NETWORK_BUSY, CFileException::accessDenied},
    {ERROR_DEV_NOT_EXIST, CFileException::badPath},
    {ERROR_ADAP_HDW_ERR, CFileException::hardIO},
    {ERROR_UNEXP_NET_ERR, CFileException::hardIO},
    {ERROR_NETNAME_DELETED, CFileException::hardIO},
    {ERROR_NETWORK_ACCESS_DENIED, CFileException::accessDenied},
    {ERROR_BAD_NET_NAME, CFileException::badPath},
    {ERROR_TOO_MANY_NAMES, CFileException::tooManyOpenFiles},
    {ERROR_FILE_EXISTS, CFileException::accessDenied},
    {ERROR_CANNOT_MAKE, CFileException::directoryFull},
    {ERROR_NET_WRITE_FAULT, CFileException::hardIO},
    {ERROR_DRIVE_LOCKED, CFileException::lockViolation},
    {ERROR_OPEN_FAILED, CFileException::fileNotFound},
    {ERROR_BUFFER_OVERFLOW, CFileException::badPath},
    {ERROR_DISK_FULL, CFileException::diskFull},
    {ERROR_INVALID_NAME, CFileException::badPath},
    {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
    {ERROR_SEEK_ON_DEVICE, CFileException::badSeek},
    {ERROR_BAD_PATHNAME, CFileException::badPath},
    {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
    {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
    {ERROR_DIRECTORY, CFileException::badPath},
    {ERROR_MEDIA_CHANGED, CFileException::hardIO},
    {ERROR_NO_MEDIA_IN_DRIVE, CFileException::hardIO},
    {ERROR_IO_DEVICE, CFileException::hardIO},
    {ERROR_DEVICE_NOT_CONNECTED, CFileException::hardIO},
    {ERROR_NOT_ENOUGH_QUOTA, CFileException::diskFull},
};
}  // namespace

int CFileException::OsErrorToException(LONG osError)
{
    if (osError == NO_ERROR)
        return none;
    for (const OsErrorCause& entry : kOsErrorCauses)
        if (entry.osError == osError)
            return entry.cause;
    return generic;
}

void CFileException::ThrowOsError(LONG osError, const char* fileName)
{
    throw CFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::ThrowPathTooLong(const std::string& path)
{
    throw CFileException(badPath, ERROR_FILENAME_EXCED_RANGE, path.c_str());
}

static std::string LoadText(UINT id)
{
    return LoadStringResource(GetModuleHandleW(nullptr), id);
}

BOOL CFileException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const
{
    if (helpContext != nullptr)
        *helpContext = 0;
    if (buffer == nullptr || maxChars == 0)
        return FALSE;
    Utf8Copy(buffer, maxChars, ReportText());
    return TRUE;
}

// `name` in at most `units` UTF-16 units: its beginning and its end, with
// "..." between them, each cut at a whole character.
static std::string Shortened(const std::string& name, size_t units)
{
    const char kEllipsis[] = "...";
    const size_t ellipsis = sizeof kEllipsis - 1;
    size_t total = Utf16Length(name);
    if (total <= units || units <= ellipsis)
        return name.substr(0, Utf8FitLength(name, units));
    size_t headUnits = (units - ellipsis) / 2;
    size_t tailUnits = units - ellipsis - headUnits;
    std::string head = name.substr(0, Utf8FitLength(name, headUnits));
    // The tail starts at the first character after which no more than
    // tailUnits units remain.
    size_t from = Utf8FitLength(name, total - tailUnits);
    if (Utf16Length(name.substr(from)) > tailUnits)
        do
            ++from;
        while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80);
    return head + kEllipsis + name.substr(from);
}

std::string CFileException::ReportText() const
{
    int cause = (m_cause >= 0 && m_cause < causeCount) ? m_cause : generic;
    std::string text = LoadText(kFileErrorTextBase + cause);
    std::string name = m_strFileName.empty() ? LoadText(kUnnamedFileText) : m_strFileName;
    // A name too long for the report is shortened in its middle, so that the
    // report still says what happened, and to which file.
    size_t uses = 0;
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + 2))
        ++uses;
    size_t fixed = Utf16Length(text) - 2 * uses;
    if (uses > 0 && fixed < kFileErrorReportMax && fixed + uses * Utf16Length(name) > kFileErrorReportMax)
        name = Shortened(name, (kFileErrorReportMax - fixed) / uses);
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + name.size()))
        text.replace(at, 2, name);
    text.resize(Utf8FitLength(text, kFileErrorReportMax));
    return text;
}
