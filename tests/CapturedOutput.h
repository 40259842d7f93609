#pragma once
// Standard output and standard error of the program under test, caught in
// files, for the tests of what the console writes.
#include <windows.h>

#include <string>

#include "tests/TestFiles.h"

// Standard output and standard error go into files of `dir` for the scope
// (the hosts must be made inside it: a host asks whether standard error is
// a console as it is made). The test's own output goes through the C
// runtime, which keeps its handles.
class CapturedOutput {
public:
    explicit CapturedOutput(const TempDir& dir) : m_outPath(dir / "out.txt"), m_errPath(dir / "err.txt")
    {
        m_oldOut = GetStdHandle(STD_OUTPUT_HANDLE);
        m_oldErr = GetStdHandle(STD_ERROR_HANDLE);
        m_out = Create(m_outPath);
        m_err = Create(m_errPath);
        SetStdHandle(STD_OUTPUT_HANDLE, m_out);
        SetStdHandle(STD_ERROR_HANDLE, m_err);
    }
    ~CapturedOutput() { Restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    bool Ok() const { return m_out != INVALID_HANDLE_VALUE && m_err != INVALID_HANDLE_VALUE; }
    // What was written so far; the capture ends.
    void End(std::string* out, std::string* err)
    {
        Restore();
        *out = ReadFileText(m_outPath);
        *err = ReadFileText(m_errPath);
    }

private:
    static HANDLE Create(const std::string& path)
    {
        return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    void Restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        SetStdHandle(STD_OUTPUT_HANDLE, m_oldOut);
        SetStdHandle(STD_ERROR_HANDLE, m_oldErr);
        if (m_out != INVALID_HANDLE_VALUE)
            CloseHandle(m_out);
        if (m_err != INVALID_HANDLE_VALUE)
            CloseHandle(m_err);
    }

    std::string m_outPath, m_errPath;
    HANDLE m_oldOut, m_oldErr, m_out, m_err;
    bool m_restored = false;
};

// A file or a pipe gets the lines with Windows' line ends; the cases are
// written with '\n'.
inline std::string WithNewlines(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain += text[i];
    return plain;
}
