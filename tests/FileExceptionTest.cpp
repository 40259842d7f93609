// The file-error report: the causes that OS errors stand for, and the texts
// the user reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/FileException.h"
#include "framework/Utf8.h"

namespace {

// The report through the buffer of GetErrorMessage, big enough for the
// longest report (four bytes per unit), and as ReportText gives it.
std::string Report(int cause, const char* name)
{
    char text[4 * kFileErrorReportMax + 1];
    CFileException error(cause, 0, name);
    error.GetErrorMessage(text, sizeof text);
    EXPECT_EQ(error.ReportText(), text);
    return text;
}

TEST(FileException, OsErrorsMapToCauses)
{
    const struct {
        LONG os;
        int cause;
    } cases[] = {
        {ERROR_SUCCESS, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_INVALID_NAME, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_WRITE_PROTECT, CFileException::accessDenied},
        {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
        {ERROR_CRC, CFileException::hardIO},
        {ERROR_NOT_READY, CFileException::hardIO},
        {ERROR_SEEK, CFileException::badSeek},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
        {ERROR_CANNOT_MAKE, CFileException::directoryFull},
        {ERROR_BAD_FORMAT, CFileException::invalidFile},
        {ERROR_NOT_SUPPORTED, CFileException::generic},
        {12345, CFileException::generic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        EXPECT_EQ(c.cause, CFileException::OsErrorToException(c.os));
    }
}

TEST(FileException, ReportTextsOfEveryCause)
{
    const char* const texts[CFileException::causeCount] = {
        "無錯誤產生.",
        "當存取 D:\\x.001 時發生不可知的錯誤.",
        "沒有找到 D:\\x.001 .",
        "D:\\x.001 包含非合法路徑.",
        "D:\\x.001 無法開啟,因為已開啟太多檔案.",
        "存取 D:\\x.001 遭受拒絕.",
        "一不合法檔案代碼與 D:\\x.001 有關聯.",
        "D:\\x.001 無法被移除因為它是使用中目錄.",
        "D:\\x.001 無法產生因為目錄空間已滿.",
        " D:\\x.001 搜尋失敗",
        "當存取 D:\\x.001 時產生硬體輸出入錯誤.",
        "當存取 D:\\x.001 時發生分享違反(Sharing Violation).",
        "當存取 D:\\x.001 時有產生鎖定違反(Locking Violation).",
        "當存取 D:\\x.001 時磁碟空間已滿.",
        "試圖存取超過 D:\\x.001 之檔尾.",
        "D:\\x.001 是一個目錄, 不是檔案.",
    };
    for (int cause = 0; cause < CFileException::causeCount; ++cause) {
        SCOPED_TRACE(cause);
        EXPECT_EQ(texts[cause], Report(cause, "D:\\x.001"));
    }
}

TEST(FileException, AnUnnamedFileAndNamesThatAreNoFormat)
{
    EXPECT_EQ("沒有找到 未命名檔案 .", Report(CFileException::fileNotFound, ""));
    EXPECT_EQ("沒有找到 未命名檔案 .", Report(CFileException::fileNotFound, nullptr));
    // A name holding "%1" is put in as it stands, not replaced again.
    EXPECT_EQ("沒有找到 a%1b .", Report(CFileException::fileNotFound, "a%1b"));
    EXPECT_EQ("當存取 成功.avi 時磁碟空間已滿.", Report(CFileException::diskFull, "成功.avi"));
}

TEST(FileException, LongNamesAreShortenedInTheMiddleToWholeCharacters)
{
    // The limit counts UTF-16 units: "沒有找到  ." is 7 of them, which
    // leaves 504 for the name: 250 of its beginning, "..." and 251 of its end.
    std::string ascii = "C:\\" + std::string(300, 'a') + std::string(297, 'z') + ".bin";
    std::string text = Report(CFileException::fileNotFound, ascii.c_str());
    EXPECT_EQ(511u, Utf16Length(text));
    EXPECT_EQ("沒有找到 " + ascii.substr(0, 250) + "..." + ascii.substr(ascii.size() - 251) + " .", text);

    // Of characters of two units each, the beginning ends at unit 249 and the
    // end starts a unit later than 251 from the end, none cut in two.
    std::string pairs;
    for (int i = 0; i < 300; ++i)
        pairs += "😀";
    text = Report(CFileException::fileNotFound, ("x" + pairs).c_str());
    EXPECT_EQ(509u, Utf16Length(text));
    EXPECT_EQ("沒有找到 x" + pairs.substr(0, 124 * 4) + "..." + pairs.substr(0, 125 * 4) + " .", text);

    // A name that fits is whole, up to the last unit.
    std::string fits(504, 'f');
    EXPECT_EQ("沒有找到 " + fits + " .", Report(CFileException::fileNotFound, fits.c_str()));

    // A buffer of bytes takes whole characters: 7 bytes hold two of three.
    char small[8];
    CFileException(CFileException::none).GetErrorMessage(small, sizeof small);
    EXPECT_EQ(std::string("無錯"), small);
}

}  // namespace
