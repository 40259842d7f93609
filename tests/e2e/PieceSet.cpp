#include "tests/e2e/PieceSet.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>

#include "pieces/Descriptor.h"
#include "tests/TestFiles.h"

std::string TestDirName(const char* tag)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("e2e-") + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                       info->name();
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

PieceSet MakePieceSet(const std::string& dir, const std::string& base, size_t size, size_t pieceSize,
                      const std::string& sourceDir, uint32_t seed)
{
    PieceSet set;
    set.source = PatternBytes(size, seed);
    set.descriptor = dir + "\\" + base + ".tarv.ini";
    size_t count = (size + pieceSize - 1) / pieceSize;
    CDescriptorWriter writer;
    if (!writer.Create(set.descriptor.c_str()) ||
        !writer.WriteHeader(base.c_str(), count, size, pieceSize, sourceDir.c_str()))
        throw std::runtime_error("cannot write " + set.descriptor);
    for (size_t i = 0; i < count; ++i) {
        size_t begin = i * pieceSize, end = std::min(size, begin + pieceSize);
        std::vector<unsigned char> piece(set.source.begin() + begin, set.source.begin() + end);
        set.pieces.push_back(dir + "\\" + PieceName(base, static_cast<unsigned>(i + 1)));
        WriteFileBytes(set.pieces.back(), piece);
        if (!writer.AppendDigestLine(Md5Hex(piece).c_str(), base.c_str(), static_cast<uint32_t>(i + 1)))
            throw std::runtime_error("cannot write " + set.descriptor);
    }
    writer.Close();
    return set;
}
