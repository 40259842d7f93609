#pragma once
// How a merge finds a piece set from the path of its first piece: the
// output's name, the prefix that the pieces' numbers follow, the number to
// start from, and the lines it logs for each piece.
#include <cstdint>
#include <string>

#include "framework/Path.h"
#include "pieces/PieceNames.h"

// The merged file: the destination, a '\\' unless the destination already
// ends in '\\' or ':', and the first piece's name without its extension.
std::string OutputPathFor(const std::string& dest, const PathParts& firstPiece);

// The prefix that a path typed for a missing piece stands for: the text
// before its last '.' (the first character never counts), or the empty text.
std::string PrefixOfAnswer(const std::string& answer);

// The disk whose free space a merge into `outputPath` watches: its drive
// letter and colon, or else the destination directory with a trailing '\\'.
std::string DiskToWatch(const std::string& outputPath, const std::string& dest);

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
