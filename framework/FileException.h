#pragma once
#include <windows.h>
#include <string>

// Base of the errors that the framework reports to the user.
class CException {
public:
    virtual ~CException() {}
    // Writes the error's text in UTF-8 into `buffer` of `maxChars` bytes
    // (terminator included), cut at a character boundary.
    virtual BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const = 0;
    // Shows the error's text with AfxMessageBox and returns the box's result.
    int ReportError(UINT type = MB_OK, UINT messageId = 0) const;
};

// A failed file operation: what went wrong, the OS error code, and the file.
class CFileException : public CException {
public:
    // The order is that of the report texts in the string table.
    enum {
        none, generic, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
        invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO,
        sharingViolation, lockViolation, diskFull, endOfFile,
        isDirectory  // a directory where a file was to be opened
    };
    enum { causeCount = isDirectory + 1 };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr);

    // The cause that an OS error code stands for.
    static int OsErrorToException(LONG osError);
    // Throws the error that an OS error code stands for.
    [[noreturn]] static void ThrowOsError(LONG osError, const char* fileName = nullptr);
    // Throws the error of a path longer than Windows takes.
    [[noreturn]] static void ThrowPathTooLong(const std::string& path);

    // The report text: the cause's text with every "%1" replaced by the file
    // name (or the text for an unnamed file), at most 511 characters (UTF-16
    // units), in UTF-8. A name that would pass the limit keeps its beginning
    // and its end around "...", and the cause's text stays whole.
    BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
    // The same report text as a string.
    std::string ReportText() const;

    int m_cause;
    LONG m_lOsError;
    std::string m_strFileName;
};

// String resources of the report texts: the cause's text is at
// kFileErrorTextBase + cause, the name of an unnamed file at kUnnamedFileText.
enum : UINT { kFileErrorTextBase = 0xF1A0, kUnnamedFileText = 0xF006 };
enum : UINT { kFileErrorReportMax = 511 };
