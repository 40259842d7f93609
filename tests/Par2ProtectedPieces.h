#pragma once
// Pieces in a folder protected as par2 protects them: an index NAME.par2
// and one volume NAME.vol0+COUNT.par2 of COUNT recovery slices of 64 KiB,
// computed here from the pieces as they are (the sum of c_k^e times each
// input slice).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recovery/Gf16.h"
#include "recovery/Gf16Region.h"
#include "recovery/Par2FileHasher.h"
#include "recovery/Par2Set.h"
#include "recovery/Par2Writer.h"
#include "tests/TestFiles.h"

inline void ProtectPieces(const std::string& dir, const std::string& name, const std::vector<std::string>& pieces,
                          uint32_t count)
{
    const uint64_t sliceSize = 65536;
    std::vector<Par2FileEntry> entries;
    for (const std::string& piece : pieces) {
        Par2FileEntry entry;
        ASSERT_TRUE(HashPar2File(dir + "\\" + piece, piece, sliceSize, &entry));
        entries.push_back(entry);
    }
    Par2Set set;
    std::string error;
    ASSERT_TRUE(MakePar2Set(sliceSize, entries, &set, &error)) << error;
    // The input slices in the set's order, the last of each file padded.
    std::vector<std::vector<unsigned char>> inputs;
    for (const Par2FileEntry& file : set.files) {
        std::vector<unsigned char> bytes = ReadFileBytes(dir + "\\" + file.name);
        for (size_t at = 0; at < bytes.size(); at += sliceSize) {
            std::vector<unsigned char> slice(bytes.begin() + at,
                                             bytes.begin() + std::min<size_t>(bytes.size(), at + sliceSize));
            slice.resize(sliceSize, 0);
            inputs.push_back(slice);
        }
    }
    CPar2Writer writer(set);
    writer.WriteIndex(dir + "\\" + name + ".par2");
    writer.WriteVolume(dir + "\\" + name + ".vol0+" + std::to_string(count) + ".par2", 0, count,
                       [&](uint32_t exponent, uint64_t offset, unsigned char* buffer, uint32_t length) {
                           std::fill(buffer, buffer + length, 0);
                           for (size_t k = 0; k < inputs.size(); ++k)
                               gf16::MultiplyAdd(buffer, inputs[k].data() + offset, length,
                                                 gf16::Power(gf16::InputConstant(static_cast<uint32_t>(k)), exponent));
                       });
}
