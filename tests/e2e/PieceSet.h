#pragma once
// Piece sets on the test drives, written as a split writes them.
#include <cstdint>
#include <string>
#include <vector>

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
