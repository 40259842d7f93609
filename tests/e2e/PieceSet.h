#pragma once
// Piece sets on the test drives, written as a split writes them, and the
// directories that hold them.
#include <cstdint>
#include <string>
#include <vector>

// A name for a directory of the running test's own on a shared test drive:
// the tag, this process and the test's name.
std::string TestDirName(const char* tag);

struct PieceSet {
    std::vector<unsigned char> source;
    std::vector<std::string> pieces;  // full paths, in order
    std::string descriptor;           // full path
};

// Writes "<dir>\\<base>.001" ... and "<dir>\\<base>.tarv.ini" of `size`
// pattern bytes cut every `pieceSize` bytes; the descriptor records
// `sourceDir` as the source's directory.
PieceSet MakePieceSet(const std::string& dir, const std::string& base, size_t size, size_t pieceSize,
                      const std::string& sourceDir, uint32_t seed = 7);
