#pragma once
// The paths a job derives from where it writes: the merged file's, the
// prefix that an answer to a missing-piece prompt stands for, and the disk
// whose free space it watches. How pieces are named is pieces/PieceNames'.
#include <string>

#include "framework/Path.h"

// The merged file: the destination, a '\\' unless the destination already
// ends in '\\' or ':', and the first piece's name without its extension.
std::string OutputPathFor(const std::string& dest, const PathParts& firstPiece);

// The prefix that a path typed for a missing piece stands for: the text
// before its last '.' (the first character never counts), or the empty text.
std::string PrefixOfAnswer(const std::string& answer);

// The disk whose free space a job writing `outputPath` watches: its drive
// letter and colon, or else the destination directory with a trailing '\\'.
std::string DiskToWatch(const std::string& outputPath, const std::string& dest);
