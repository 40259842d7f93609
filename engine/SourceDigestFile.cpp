#include "engine/SourceDigestFile.h"

#include <windows.h>

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Utf8.h"
#include "pieces/PieceNames.h"

std::string SourceDigestPathOf(const std::string& dir, const std::string& base)
{
    return PrefixIn(dir, base) + ".sha256";
}

void RemoveSourceDigestFile(const std::string& path)
{
    if (DeleteFileW(Wide(path).c_str()))
        return;
    LONG os = static_cast<LONG>(GetLastError());
    if (os != ERROR_FILE_NOT_FOUND && os != ERROR_PATH_NOT_FOUND)
        CFileException::ThrowOsError(os, GetFullPath(path.c_str()).c_str());
}

void WriteSourceDigestFile(const std::string& path, const std::string& hex, const std::string& name)
{
    const std::string marked = MarkedPathOf(path);
    const std::string line = hex + " *" + name + "\n";
    try {
        CFile file;
        file.OpenOrThrow(marked.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write(line.data(), static_cast<UINT>(line.size()));
        file.Close();
        if (!MoveFileExW(Wide(marked).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), GetFullPath(path.c_str()).c_str());
    } catch (CFileException& error) {
        DeleteFileW(Wide(marked).c_str());
        // The user knows the file by its own name.
        if (error.m_strFileName == GetFullPath(marked.c_str()))
            error.m_strFileName = GetFullPath(path.c_str());
        throw;
    }
}
