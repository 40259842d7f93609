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

// The rebuild of pieces from a set's recovery files, as the merge logs it:
// a piece left to it ("MISSING : <piece> , <n> bytes, to be rebuilt from
// the recovery files"), the tail of a piece line whose digests failed,
// the start of the rebuild, each piece rebuilt and proved ("REBUILT :
// <piece> from the recovery files") or not, and the counts when the
// recovery slices are too few.
std::string MissingToRebuildLine(const std::string& pieceName, uint64_t size);
std::string LengthToRebuildLine(const std::string& pieceName, uint64_t found, uint64_t described);
extern const char kToRebuildTail[];
std::string RebuildingLine(int pieces);
std::string RebuiltLine(const std::string& pieceName);
std::string NotRebuiltLine(const std::string& pieceName);
std::string TooLittleRecoveryLine(uint64_t missingSlices, uint64_t recoverySlices);
