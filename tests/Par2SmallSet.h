#pragma once
// A small PAR2 set for the repair tests: files of given lengths in a
// directory, and recovery slices computed here from their definition (the
// sum of c_k^e times each input slice), written one after another to
// rec.bin, behind a few bytes, as a volume holds them behind a header.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recovery/Gf16.h"
#include "recovery/Gf16Region.h"
#include "recovery/Par2FileHasher.h"
#include "recovery/Par2Set.h"
#include "tests/TestFiles.h"

// A set of files in `dir` and its recovery slices of `exponents`, written
// one after another to rec.bin.
struct SmallSet {
    Par2Set set;
    std::vector<std::string> paths;
    std::vector<std::vector<unsigned char>> inputs;  // every input slice, padded

    SmallSet(const TempDir& dir, uint64_t sliceSize, const std::vector<size_t>& lengths,
             const std::vector<uint32_t>& exponents)
    {
        set.sliceSize = sliceSize;
        for (size_t i = 0; i < lengths.size(); ++i) {
            std::string name = "p." + std::to_string(i);
            std::vector<unsigned char> bytes = PseudoRandomBytes(static_cast<uint32_t>(40 + i), lengths[i]);
            WriteFileBytes(dir / name, bytes);
            Par2FileEntry entry;
            EXPECT_TRUE(HashPar2File(dir / name, name, sliceSize, &entry));
            set.files.push_back(entry);
            paths.push_back(dir / name);
            for (size_t at = 0; at < bytes.size(); at += sliceSize) {
                std::vector<unsigned char> slice(bytes.begin() + at,
                                                 bytes.begin() + std::min<size_t>(bytes.size(), at + sliceSize));
                slice.resize(sliceSize, 0);
                inputs.push_back(slice);
            }
        }
        std::vector<unsigned char> volume;
        for (uint32_t e : exponents) {
            std::vector<unsigned char> sum(sliceSize, 0);
            for (size_t k = 0; k < inputs.size(); ++k)
                gf16::MultiplyAdd(sum.data(), inputs[k].data(), sliceSize,
                                  gf16::Power(gf16::InputConstant(static_cast<uint32_t>(k)), e));
            set.recovery.push_back({e, dir / "rec.bin", 7 + volume.size()});
            volume.insert(volume.end(), sum.begin(), sum.end());
        }
        volume.insert(volume.begin(), 7, 0xAA);  // the data lies at an offset, as in a packet
        WriteFileBytes(dir / "rec.bin", volume);
    }

    std::vector<uint32_t> Exponents() const
    {
        std::vector<uint32_t> list;
        for (const Par2RecoverySlice& slice : set.recovery)
            list.push_back(slice.exponent);
        return list;
    }

    // Alters slice `index` on the disk.
    void Damage(uint32_t index)
    {
        uint32_t first = 0;
        for (size_t f = 0; f < set.files.size(); ++f) {
            uint32_t count = static_cast<uint32_t>(set.files[f].slices.size());
            if (index < first + count) {
                std::vector<unsigned char> bytes = ReadFileBytes(paths[f]);
                bytes[(index - first) * set.sliceSize] ^= 0x5A;
                WriteFileBytes(paths[f], bytes);
                return;
            }
            first += count;
        }
    }
};
