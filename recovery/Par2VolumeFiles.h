#pragma once
// The volumes of a set written as their recovery data comes, in whatever
// order of slices it is computed: a chunk of every slice, then the next
// chunk of every slice, as an encoder that reads each part of the input
// once gives it. Every file is laid out at the start (the critical packets
// and the creator written at their places, par2's layout), each chunk is
// written where it belongs, and each slice's MD5 is taken as its chunks come
// in order; at the end the headers are written and the files take their
// own names. Until then they lie under their marked names, and are removed
// when the volumes are not finished. Used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recovery/Par2VolumeNames.h"
#include "recovery/Par2Writer.h"

class CFile;
class CMd5Digest;
class CRecoveryEncoder;

// The paths of the set's PAR2 files in `dir` once written: the index
// NAME.par2, then each of `volumes`.
std::vector<std::string> Par2SetPaths(const std::string& dir, const std::string& name,
                                      const std::vector<Par2Volume>& volumes);

class CPar2VolumeFiles {
public:
    // Creates the marked files of `volumes` (of consecutive exponents, as
    // PlanPar2Volumes gives them) in `dir`; throws CFileException.
    CPar2VolumeFiles(const CPar2Writer& writer, const std::string& dir, const std::vector<Par2Volume>& volumes);
    ~CPar2VolumeFiles();
    CPar2VolumeFiles(const CPar2VolumeFiles&) = delete;
    CPar2VolumeFiles& operator=(const CPar2VolumeFiles&) = delete;

    // Writes `length` bytes of the slice of `exponent` from `offset` on,
    // which must be where its last chunk ended: false (nothing written) for
    // an exponent of no volume or a chunk out of its slice's order. Throws
    // CFileException.
    bool Write(uint32_t exponent, uint64_t offset, const void* data, uint32_t length);
    // Writes the headers and gives each file its name: false, and nothing
    // renamed, while a slice is not whole. Throws CFileException.
    bool Finish();

    // The path each volume has once finished.
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    struct Slice;
    void RemoveAll();

    uint64_t m_sliceSize;
    Par2Id m_setId;
    uint32_t m_firstExponent = 0;
    std::vector<std::string> m_paths;
    std::vector<std::unique_ptr<CFile>> m_files;
    std::vector<Slice> m_slices;  // by exponent from the first volume's first
    bool m_finished = false;
};

// Writes every recovery slice that `encoder` holds, whole.
void WriteEncodedSlices(const CRecoveryEncoder& encoder, CPar2VolumeFiles& volumes);

// Finishes `volumes`, then writes the index NAME.par2 in `dir` last: a set
// whose index is there has all its volumes. An index that cannot be written
// takes the volumes with it. The paths written, the index first. Throws
// CFileException.
std::vector<std::string> FinishPar2Files(CPar2VolumeFiles& volumes, const CPar2Writer& writer,
                                         const std::string& dir, const std::string& name);
