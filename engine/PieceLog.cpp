#include "engine/PieceLog.h"

#include <cinttypes>
#include <cstdio>

std::string PieceLogLine(const std::string& checkPrefix, const std::string& pieceName, uint64_t size,
                         uint32_t milliseconds)
{
    // Seconds and rate in single precision, as they have always been shown;
    // a piece that took no measurable time counts as 1 ms for its rate, so
    // that the rate is never infinite.
    float seconds = static_cast<float>(milliseconds) * 0.001f;
    uint32_t divisor = milliseconds != 0 ? milliseconds : 1;
    float rate = static_cast<float>(static_cast<double>(size) / divisor * 0.9765625);
    char line[2048];
    std::snprintf(line, sizeof line, "%s%s , %" PRIu64 " bytes [%0.1f sec] %0.1f (k/sec)",
                  checkPrefix.c_str(), pieceName.c_str(), size, static_cast<double>(seconds),
                  static_cast<double>(rate));
    return line;
}

std::string CheckPrefix(bool verifying, bool matched, const char* hex)
{
    if (!verifying)
        return std::string();
    if (matched)
        return "MD5 OK : ";
    return std::string("MD5 FAILED : ") + hex + " *";
}

std::string SummaryLine(int failed, int count, bool lengthFailed)
{
    if (failed == 0 && !lengthFailed)
        return "Success. All Checked OK.";
    char line[128];
    if (failed == 0)
        std::snprintf(line, sizeof line, "%d file(s) MD5 OK, but the length check failed.", count);
    else if (lengthFailed)
        std::snprintf(line, sizeof line, "%d of %d file(s) MD5 Check failed, and the length check.",
                      failed, count);
    else
        std::snprintf(line, sizeof line, "%d of %d file(s) MD5 Check failed.", failed, count);
    return line;
}

const char kNothingCheckedLine[] = "沒有 MD5 資料: 未做任何檢查.";

std::string LengthMismatchLine(uint64_t pieces, uint64_t source)
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "長度不符: 各分割檔共 %" PRIu64 " 位元組, 來源檔案應為 %" PRIu64 " 位元組.",
                  pieces, source);
    return line;
}

std::string MissingToRebuildLine(const std::string& pieceName, uint64_t size)
{
    char line[2048];
    std::snprintf(line, sizeof line, "MISSING : %s , %" PRIu64 " bytes, to be rebuilt from the recovery files",
                  pieceName.c_str(), size);
    return line;
}

std::string LengthToRebuildLine(const std::string& pieceName, uint64_t found, uint64_t described)
{
    char line[2048];
    std::snprintf(line, sizeof line,
                  "LENGTH FAILED : %s , %" PRIu64 " bytes where the recovery files give %" PRIu64
                  ", to be rebuilt from them",
                  pieceName.c_str(), found, described);
    return line;
}

const char kToRebuildTail[] = ", to be rebuilt from the recovery files";

std::string RebuildingLine(int pieces)
{
    return pieces == 1 ? "Rebuilding 1 piece from the recovery files."
                       : "Rebuilding " + std::to_string(pieces) + " pieces from the recovery files.";
}

std::string RebuiltLine(const std::string& pieceName)
{
    return "REBUILT : " + pieceName + " from the recovery files";
}

std::string NotRebuiltLine(const std::string& pieceName)
{
    return "NOT REBUILT : " + pieceName;
}

std::string TooLittleRecoveryLine(uint64_t missingSlices, uint64_t recoverySlices)
{
    char line[200];
    std::snprintf(line, sizeof line,
                  "%" PRIu64 " %s missing, %" PRIu64 " %s there: the recovery files cannot rebuild them",
                  missingSlices, missingSlices == 1 ? "slice is" : "slices are", recoverySlices,
                  recoverySlices == 1 ? "recovery slice is" : "recovery slices are");
    return line;
}
