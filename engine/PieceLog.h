#pragma once
// The lines that the merge and the check log: one per piece, the check's
// prefix before it, and the closing summary.
#include <cstdint>
#include <string>

// The log line of a joined or checked piece, and the digest prefixes.
std::string PieceLogLine(const std::string& checkPrefix, const std::string& pieceName,
                         uint64_t size, uint32_t milliseconds);
std::string CheckPrefix(bool verifying, bool matched, const char* hex);
// The summary of `failed` pieces of `count` whose digests failed, and of a
// joined length that was not the source's.
std::string SummaryLine(int failed, int count, bool lengthFailed = false);
// The line that takes the summary's place when there were no digests.
extern const char kNothingCheckedLine[];
// The bytes of the pieces joined or checked are not the source's length.
std::string LengthMismatchLine(uint64_t pieces, uint64_t source);
