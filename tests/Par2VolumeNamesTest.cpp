// Volume names and exponent ranges as par2 0.8.1 gives them for the same
// counts and options (par2 create -cCOUNT [-nFILES] [-u] [-fFIRST]).
#include <gtest/gtest.h>

#include <string>

#include "recovery/Par2VolumeNames.h"

namespace {

std::string Names(const std::vector<Par2Volume>& volumes)
{
    std::string text;
    for (const Par2Volume& v : volumes)
        text += (text.empty() ? "" : " ") + v.name.substr(2, v.name.size() - 7);  // "s." and ".par2" off
    return text;
}

}  // namespace

TEST(Par2VolumeNames, AsPar2NamesThem)
{
    struct Case {
        uint32_t count, files;
        bool uniform;
        uint32_t first;
        const char* names;
    } cases[] = {
        {1, 0, false, 0, "vol0+1"},
        {2, 0, false, 0, "vol0+1 vol1+1"},
        {5, 0, false, 0, "vol0+1 vol1+2 vol3+2"},
        {9, 0, false, 0, "vol0+1 vol1+2 vol3+4 vol7+2"},
        {10, 0, false, 0, "vol00+1 vol01+2 vol03+4 vol07+3"},
        {16, 0, false, 0, "vol00+1 vol01+2 vol03+4 vol07+8 vol15+1"},
        {25, 0, false, 0, "vol00+01 vol01+02 vol03+04 vol07+08 vol15+10"},
        {99, 0, false, 0, "vol00+01 vol01+02 vol03+04 vol07+08 vol15+16 vol31+32 vol63+36"},
        {100, 0, false, 0, "vol000+01 vol001+02 vol003+04 vol007+08 vol015+16 vol031+32 vol063+37"},
        {1000, 0, false, 0,
         "vol0000+001 vol0001+002 vol0003+004 vol0007+008 vol0015+016 vol0031+032 vol0063+064 vol0127+128 "
         "vol0255+256 vol0511+489"},
        {3, 1, false, 0, "vol0+3"},
        {11, 1, false, 0, "vol00+11"},
        {5, 2, false, 0, "vol0+2 vol2+3"},
        {7, 2, false, 0, "vol0+4 vol4+3"},
        {9, 2, false, 0, "vol0+4 vol4+5"},
        {5, 3, false, 0, "vol0+1 vol1+2 vol3+2"},
        {10, 3, false, 0, "vol00+2 vol02+4 vol06+4"},
        {100, 3, false, 0, "vol000+16 vol016+32 vol048+52"},
        {1000, 4, false, 0, "vol0000+128 vol0128+256 vol0384+512 vol0896+104"},
        {32768, 2, false, 0, "vol00000+16384 vol16384+16384"},
        {5, 0, true, 0, "vol0+2 vol2+2 vol4+1"},
        {7, 0, true, 0, "vol0+3 vol3+2 vol5+2"},
        {10, 0, true, 0, "vol00+3 vol03+3 vol06+2 vol08+2"},
        {10, 3, true, 0, "vol00+4 vol04+3 vol07+3"},
        {3, 3, true, 0, "vol0+1 vol1+1 vol2+1"},
        {100, 7, true, 0, "vol000+15 vol015+15 vol030+14 vol044+14 vol058+14 vol072+14 vol086+14"},
        {5, 0, false, 3, "vol3+1 vol4+2 vol6+2"},
        {9, 0, false, 1, "vol01+1 vol02+2 vol04+4 vol08+2"},
        {8, 0, false, 1, "vol1+1 vol2+2 vol4+4 vol8+1"},
        {1, 0, false, 9, "vol09+1"},
        {5, 0, false, 98, "vol098+1 vol099+2 vol101+2"},
        {10, 1, false, 90, "vol090+10"},
    };
    for (const Case& c : cases) {
        Par2VolumeOptions options;
        options.recoveryCount = c.count;
        options.fileCount = c.files;
        options.uniform = c.uniform;
        options.firstExponent = c.first;
        std::vector<Par2Volume> volumes;
        SCOPED_TRACE(testing::Message() << "-c" << c.count << " -n" << c.files << (c.uniform ? " -u" : "") << " -f"
                                        << c.first);
        ASSERT_TRUE(PlanPar2Volumes("s", options, &volumes));
        EXPECT_EQ(c.names, Names(volumes));
        uint32_t next = c.first;
        for (const Par2Volume& v : volumes) {
            EXPECT_EQ(next, v.firstExponent);
            EXPECT_LT(0u, v.count);
            next += v.count;
        }
        EXPECT_EQ(c.first + c.count, next);
    }
}

// Where par2 would write files of no slices (or fails), and where there is
// nothing to write, no volumes are planned.
TEST(Par2VolumeNames, NoPlanWhereAVolumeWouldBeEmpty)
{
    struct Case {
        uint32_t count, files;
        bool uniform;
        uint32_t first;
    } cases[] = {
        {0, 0, false, 0},      // -c0: the index alone
        {3, 3, false, 0},      // par2 writes vol3+0
        {5, 5, false, 0},      // par2 fails on a second vol5+0
        {4, 5, true, 0},       // par2: too many recovery files
        {2, 64, false, 0},
        {10, 0, false, 65530}, // exponents past the field
    };
    for (const Case& c : cases) {
        Par2VolumeOptions options;
        options.recoveryCount = c.count;
        options.fileCount = c.files;
        options.uniform = c.uniform;
        options.firstExponent = c.first;
        std::vector<Par2Volume> volumes;
        EXPECT_FALSE(PlanPar2Volumes("s", options, &volumes)) << c.count << " in " << c.files;
    }
    EXPECT_EQ("movie.avi.par2", Par2IndexName("movie.avi"));
}
