#pragma once
// The pieces of a merge that are missing or fail their digests, rebuilt
// into the merge's output from the set's recovery files. The pieces and the
// recovery files are only read, where they lie: the rebuilt bytes go to the
// output at the piece's offset, and nothing else is written.
//
// The merge joins what is there as it always has (a piece that fails its
// digests is still written, so that every later piece has its offset) and
// tells this which pieces it joined, where, and which it left to it: those
// that failed, and the missing ones that the recovery files describe, whose
// length they give. After the lanes, Run rebuilds the missing slices from
// the present ones and the recovery slices, writes them into the output,
// and proves each rebuilt piece by every digest that the set gives it.
// All on the merge's own thread (the rebuild's sums on threads of its own,
// joined before Run returns).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/File.h"
#include "pieces/PieceSet.h"
#include "recovery/Par2Reader.h"

class CMergeRebuild {
public:
    // Of the set's recovery files, which are read when first needed; a
    // set without any gives nothing to rebuild from.
    explicit CMergeRebuild(const PieceSet& set);

    // Some recovery file describes piece `number`, `length` bytes long.
    bool Describes(int number, uint64_t* length) const;
    // Piece `number` is missing, and is left to the rebuild when the
    // recovery files describe it and hold, so far, as many recovery slices
    // as its slices and those of the pieces left to it before. Its place
    // is told by Joined like any other's.
    bool TakeMissing(int number);
    // Whether the recovery files describe every piece of `numbers` and hold
    // as many recovery slices as their slices, set by set; the slices of
    // those pieces and the recovery slices of their sets are counted into
    // the two counts (the first set that falls short, when one does).
    bool Covers(const std::vector<int>& numbers, uint64_t* slices, uint64_t* recoverySlices) const;
    // Piece `number` lies at `offset` of the output: read from `path` and
    // written there when `written`; `proved` when its digests held. One that
    // is not proved, or not written, is left to the rebuild when the
    // recovery files describe it (TakeMissing took the missing ones).
    // True when it is.
    bool Joined(int number, const std::string& path, uint64_t offset, bool written, bool proved);
    // The pieces left to the rebuild, lowest first.
    std::vector<int> Pending() const;

    struct Result {
        bool rebuilt = false;     // every piece left to it is rebuilt and proved
        bool notEnough = false;   // the recovery slices cannot rebuild the missing ones
        uint64_t missingSlices = 0;
        uint64_t recoverySlices = 0;
        std::string error;        // why not, when neither
    };
    // Rebuilds the pending pieces into `output` (open for writing and
    // reading back), proving each against `digests`. Uses up to `threads`
    // threads for the sums. `stopRequested` is asked between columns: true
    // gives up the rebuild (an error of the result).
    Result Run(CFile& output, const CSetDigests& digests, unsigned threads,
               const std::function<bool()>& stopRequested);

private:
    struct Place {
        size_t set;   // of m_sets
        size_t file;  // of its files
    };
    struct Piece {
        std::string path;
        uint64_t offset = 0;
        bool joined = false;   // Joined was told of it
        bool written = false;  // the output holds its bytes as the piece has them
        bool pending = false;
    };

    // Reads the recovery files when it has not: the index alone, or with
    // `withRecovery` every file, the recovery slices' too. Every piece is
    // left to the rebuild only once they all are read.
    void Load(bool withRecovery) const;

    const PieceSet& m_set;
    mutable bool m_loaded = false, m_loadedAll = false;
    mutable std::vector<Par2ReadSet> m_sets;      // the whole ones that describe pieces of the set
    mutable std::vector<uint64_t> m_takenSlices;  // per set: slices of the pieces left to the rebuild
    mutable std::map<int, Place> m_places;        // each described piece's file
    std::map<int, Piece> m_pieces;
};
