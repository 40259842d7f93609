#pragma once
// Writes a set's PAR2 files as par2 writes them: the index NAME.par2 and
// the volumes NAME.volFIRST+COUNT.par2, packet for packet in par2's order
// and repetition (Par2Layout.h). The recovery data comes from the caller
// while the file is written, a chunk at a time, so that no more than one
// chunk of it is held. Each file is written under its marked name
// ("NAME.tarv-part") and takes its own name only when whole; a failure
// removes the marked file and throws CFileException. All on the calling
// thread, which is also the one that the source is called on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recovery/Par2Set.h"
#include "recovery/Par2VolumeNames.h"

// The creator packet's text.
std::string Par2CreatorText();

// Fills `buffer` with `length` bytes of the recovery slice of `exponent`,
// from `offset` within it. Called slice after slice in the order of the
// file, and within a slice from its start to its end.
using Par2RecoverySource =
    std::function<void(uint32_t exponent, uint64_t offset, unsigned char* buffer, uint32_t length)>;

class CPar2Writer {
public:
    explicit CPar2Writer(const Par2Set& set, const std::string& creator = Par2CreatorText());

    // The critical packets of one copy, in the order they are written.
    const std::vector<std::vector<unsigned char>>& CriticalPackets() const { return m_critical; }
    const std::vector<unsigned char>& CreatorPacket() const { return m_creator; }
    const Par2Id& SetId() const { return m_setId; }
    uint64_t SliceSize() const { return m_sliceSize; }

    void WriteIndex(const std::string& path) const;
    // A volume of the recovery slices `firstExponent` to `firstExponent + count - 1`.
    void WriteVolume(const std::string& path, uint32_t firstExponent, uint32_t count,
                     const Par2RecoverySource& source) const;
    // The index and every volume of `volumes`, each named in `dir`, one
    // after another: on a failure, those written before it stay, whole.
    void WriteAll(const std::string& dir, const std::string& name, const std::vector<Par2Volume>& volumes,
                  const Par2RecoverySource& source) const;

private:
    void WriteFile(const std::string& path, uint32_t firstExponent, uint32_t count,
                   const Par2RecoverySource* source) const;

    Par2Id m_setId;
    uint64_t m_sliceSize;
    std::vector<std::vector<unsigned char>> m_critical;
    std::vector<unsigned char> m_creator;
};
