#pragma once
// Reads PAR2 files of any tool. A file is scanned for packets by their
// magic, wherever they lie, so that a damaged or cut-off file still gives
// every packet that is whole: a packet whose length does not fit in what is
// left of the file, or whose MD5 fails, is passed over and the scan goes on
// behind its magic. Nothing is held of a packet larger than its kind can be
// (a recovery slice's data is digested as it is read, and only its place is
// kept). Packets are grouped by their recovery set ID; a set is taken only
// when its main packet is there, with each file's description and slice
// checksums when they are there, and what is missing named. Used by one
// thread at a time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "recovery/Par2Packet.h"
#include "recovery/Par2Set.h"

struct Par2ReadSet {
    // The files in the order that the main packet gives; each file's
    // `described` and `checksummed` say what was found of it.
    Par2Set set;
    std::vector<Par2Id> nonRecoveryIds;
    std::vector<std::string> creators;  // every different text, as found
    std::vector<std::string> sources;   // the PAR2 files that gave its packets

    // What is missing, a line each: "no description of file <ID>", "no
    // slice checksums of <name>".
    std::vector<std::string> Missing() const;
    bool Complete() const { return Missing().empty(); }
};

struct Par2ScanCounts {
    uint64_t taken = 0;     // packets whose length fitted, whose MD5 held and whose fields fit
    uint64_t refused = 0;   // magics whose packet did not
    uint64_t unknown = 0;   // whole packets of a kind not read here
    uint64_t passedOver = 0;  // recovery slices left unread (Par2ScanDepth::withoutRecoveryData)
};

// How much of a file the scan reads.
enum class Par2ScanDepth {
    everything,
    // The recovery slices' data is passed over unread (nor its packet's MD5
    // checked), for a reader that wants only the files of a set and their
    // digests: the volumes' bulk is not read just to find a set. A slice's
    // packet is passed over only when its length ends at the file's end or
    // at the next packet's magic, so that a damaged length hides nothing;
    // its file still counts among the set's sources. Sets then have no
    // recovery slices.
    withoutRecoveryData,
};

class CPar2Packets {
public:
    explicit CPar2Packets(Par2ScanDepth depth = Par2ScanDepth::everything) : m_depth(depth) {}

    // Scans the file at `path`. False, with the reason in `error`, only when
    // it cannot be opened or read; a file without a packet is no error.
    bool AddFile(const std::string& path, std::string* error = nullptr);

    // The sets whose main packet was found, in the order they were first seen.
    std::vector<Par2ReadSet> Sets() const;
    // Recovery set IDs of packets whose main packet was not found.
    std::vector<Par2Id> SetsWithoutMain() const;
    const Par2ScanCounts& Counts() const { return m_counts; }

private:
    struct RecoveryPlace {
        Par2RecoverySlice slice;
        uint64_t dataLength;
    };
    struct SetPackets {
        bool haveMain = false;
        Par2MainFields main;
        std::map<Par2Id, Par2DescriptionFields> descriptions;
        std::map<Par2Id, std::vector<Par2SliceChecksum>> checksums;
        std::map<uint32_t, RecoveryPlace> recovery;
        std::vector<std::string> creators;
        std::vector<std::string> sources;
    };
    class Scan;

    SetPackets& SetOf(const Par2Id& setId, const std::string& path);
    // False for a body that does not fit its kind's fields.
    bool TakeHeld(const Par2Header& header, const unsigned char* body, size_t size, const std::string& path);

    Par2ScanDepth m_depth;
    std::map<Par2Id, SetPackets> m_sets;
    std::vector<Par2Id> m_order;
    Par2ScanCounts m_counts;
};

// Hex digits of an ID, as par2 shows them.
std::string Par2IdHex(const Par2Id& id);
