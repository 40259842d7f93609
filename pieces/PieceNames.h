#pragma once
// Names of a piece set: the pieces "<base>.001", "<base>.002", ... and the
// descriptor "<base>.tarv.ini", side by side in one directory.
#include <cstdint>
#include <string>

#include "framework/Path.h"

// Divides a source path at its last '\\', '/' or ':'. The base name is what
// follows; the directory what precedes, without the separator unless it is
// a drive's colon ("C:movie.avi" lies in "C:"), and empty when there is no
// separator or it is the first character.
void SplitSourcePath(const std::string& sourcePath, std::string* baseName, std::string* sourceDir);

// "<dir>\\<base>.<nnn>" with the number written as "%03d". Returns false,
// leaving `out` empty, when the path would exceed 259 characters.
bool FormatPiecePath(std::string* out, const std::string& dir, const std::string& base, uint32_t number);

// "<dir>\\<base>.tarv.ini", with the same limit.
bool FormatDescriptorPath(std::string* out, const std::string& dir, const std::string& base);
