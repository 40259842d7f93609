#pragma once
// The recovery files of a split, made in the split's own read pass: every
// block a lane reads of a piece goes into the recovery encoder and the
// piece's slice checksums as it is written; once every piece is whole, the
// volumes NAME.volFIRST+COUNT.par2 and last the index NAME.par2 are written
// beside the pieces, under marked names until all are whole. Recovery data
// larger than the memory bound takes more passes, over the source again.
//
// The constants of the input slices follow par2's order of the pieces'
// file IDs, which hang on the MD5 of each piece's first 16 KiB: those are
// read from the source before the first piece is written.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recovery/Par2VolumeNames.h"
#include "recovery/SlicePlan.h"

class CFile;
class CPar2FileHasher;
class CRecoveryEncoder;

class CSplitRecovery {
public:
    CSplitRecovery();
    ~CSplitRecovery();

    // The set of `pieceCount` pieces of `pieceSize` bytes (the last what is
    // left) of `input`, `length` bytes, named PIECE_NAMES (no folder), its
    // PAR2 files NAME.par2 in `dir` (without its last separator). False,
    // with the reason in `refusal`, when the request cannot be met or a
    // PAR2 file, under its own or its marked name, could not be made; throws
    // CFileException when the source cannot be read, std::bad_alloc when
    // the recovery data does not fit. On the job's thread.
    bool Plan(CFile& input, uint64_t length, uint32_t pieceSize, const std::vector<std::string>& pieceNames,
              const std::string& dir, const std::string& name, const RecoveryRequest& request, std::string* refusal);

    // On the job's thread before any piece is written: the PAR2 files of
    // the name, and marked ones that a split ended by force left, go, as
    // they would describe an earlier source.
    void RemoveEarlier() const;

    // On the piece's lane: a piece is begun (again: what an earlier
    // attempt gave the encoder is taken out of it, by adding it once more,
    // read from `source`), then given block after block in order.
    void BeginPiece(int index, CFile& source);
    void PieceBlock(int index, uint64_t offset, const void* data, uint32_t bytes);
    // On the job's thread, once the piece is whole: its MD5 (32 hex digits).
    void PieceDone(int index, const char* hex);

    // On the job's thread once every piece is whole: the remaining passes
    // and the files. False when `stopRequested` said so (nothing is left
    // under a PAR2 name). Throws CFileException.
    bool Finish(CFile& input, const std::function<bool()>& stopRequested);

    const SlicePlan& PlanMade() const { return m_plan; }
    // The index, then the volumes, once Finish wrote them.
    const std::vector<std::string>& Written() const { return m_written; }

private:
    struct Piece;
    void EncodeRange(CRecoveryEncoder& encoder, CFile& input, const Piece& piece, uint64_t bytes);

    SlicePlan m_plan;
    std::string m_dir, m_name;
    uint64_t m_length = 0;
    uint32_t m_pieceSize = 0;
    std::vector<Piece> m_pieces;  // by piece number - 1
    std::vector<int> m_order;     // the pieces with bytes, in par2's order
    std::vector<uint64_t> m_orderedLengths;  // their lengths, in that order
    std::vector<Par2Volume> m_volumes;
    std::unique_ptr<CRecoveryEncoder> m_encoder;
    std::vector<std::string> m_written;
};
