#include "engine/SplitRecovery.h"

#include <windows.h>

#include <algorithm>

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/PieceNames.h"
#include "recovery/AlignedBuffer.h"
#include "recovery/MadeNameFit.h"
#include "recovery/Par2FileHasher.h"
#include "recovery/Par2Files.h"
#include "recovery/Par2Packet.h"
#include "recovery/Par2VolumeFiles.h"
#include "recovery/Par2Writer.h"
#include "recovery/RecoveryEncoder.h"

namespace {

const size_t kFirstBytes = 16384;
const uint32_t kReadBlock = 4u << 20;

bool FromHex(const char* hex, Par2Id* id)
{
    for (int i = 0; i < 16; ++i) {
        unsigned value = 0;
        for (int k = 0; k < 2; ++k) {
            char c = hex[2 * i + k];
            unsigned digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 16;
            if (digit > 15)
                return false;
            value = value * 16 + digit;
        }
        id->bytes[i] = static_cast<unsigned char>(value);
    }
    return true;
}

}  // namespace

struct CSplitRecovery::Piece {
    std::string name;
    uint64_t begin = 0;
    uint64_t length = 0;
    Par2Id id;
    uint32_t firstSlice = 0;
    // Lane-side: one lane at a time works on a piece.
    std::unique_ptr<CPar2FileHasher> hasher;
    uint64_t fed = 0;  // bytes given to the encoder by the current attempt
    Par2Id md5;
    bool done = false;
};

CSplitRecovery::CSplitRecovery() = default;
CSplitRecovery::~CSplitRecovery() = default;

bool CSplitRecovery::Plan(CFile& input, uint64_t length, uint32_t pieceSize,
                          const std::vector<std::string>& pieceNames, const std::string& dir,
                          const std::string& name, const RecoveryRequest& request, std::string* refusal)
{
    m_dir = dir;
    m_name = name;
    m_length = length;
    m_pieceSize = pieceSize;
    std::vector<uint64_t> lengths;
    m_pieces.resize(pieceNames.size());
    for (size_t i = 0; i < pieceNames.size(); ++i) {
        Piece& piece = m_pieces[i];
        piece.name = pieceNames[i];
        piece.begin = static_cast<uint64_t>(i) * pieceSize;
        piece.length = std::min<uint64_t>(pieceSize, length - std::min(length, piece.begin));
        lengths.push_back(piece.length);
    }
    if (!PlanSlices(lengths, request, RecoveryMemoryBound(), &m_plan, refusal))
        return false;
    Par2VolumeOptions options;
    options.recoveryCount = m_plan.recoverySlices;
    if (!PlanPar2Volumes(m_name, options, &m_volumes)) {
        *refusal = "the recovery slices cannot be divided into volumes";
        return false;
    }
    *refusal = UnmakeableFileRefusal(Par2SetPaths(m_dir, m_name, m_volumes));
    if (!refusal->empty())
        return false;
    unsigned char head[kFirstBytes];
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        Piece& piece = m_pieces[i];
        if (piece.length == 0)
            continue;
        UINT want = static_cast<UINT>(std::min<uint64_t>(kFirstBytes, piece.length));
        if (input.ReadAt(piece.begin, head, want) != want)
            throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, input.GetFilePath().c_str());
        piece.id = Par2FileId(Md5Of(head, want), piece.length, piece.name);
        m_order.push_back(static_cast<int>(i));
    }
    std::sort(m_order.begin(), m_order.end(),
              [this](int a, int b) { return Par2IdBefore(m_pieces[a].id, m_pieces[b].id); });
    uint32_t slices = 0;
    for (int index : m_order) {
        m_pieces[index].firstSlice = slices;
        slices += static_cast<uint32_t>(Par2SliceCount(m_pieces[index].length, m_plan.sliceSize));
    }
    for (int index : m_order)
        m_orderedLengths.push_back(m_pieces[index].length);
    m_encoder.reset(new CRecoveryEncoder(m_plan.sliceSize, m_orderedLengths, 0, m_plan.slicesPerPass));
    return true;
}

void CSplitRecovery::RemoveEarlier() const
{
    for (const std::string& path : Par2FilesNamed(m_dir, m_name))
        DeleteFileW(SystemPath(path).c_str());
    // What a split ended by force left under the marked names.
    const std::string pattern = JoinPath(m_dir, m_name + ".*par2" + MarkedPathOf(""), JoinRule::kAlways);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(SystemPath(pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    const std::string suffix = ".par2" + MarkedPathOf("");
    do {
        std::string file = Utf8(found.cFileName);
        bool named = file.size() > m_name.size() + suffix.size() &&
                     file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                     file.compare(0, m_name.size() + 1, m_name + ".") == 0;
        if (named && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            DeleteFileW(SystemPath(JoinPath(m_dir, file, JoinRule::kAlways)).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

void CSplitRecovery::BeginPiece(int index, CFile& source)
{
    Piece& piece = m_pieces[index];
    if (piece.length == 0)
        return;
    // Adding the same bytes again at the same place cancels them.
    if (piece.fed > 0)
        EncodeRange(*m_encoder, source, piece, piece.fed);
    piece.fed = 0;
    piece.hasher.reset(new CPar2FileHasher(m_plan.sliceSize, false));
}

void CSplitRecovery::PieceBlock(int index, uint64_t offset, const void* data, uint32_t bytes)
{
    Piece& piece = m_pieces[index];
    if (bytes == 0)
        return;
    m_encoder->Add(piece.firstSlice, offset, data, bytes, [&] { piece.hasher->Update(data, bytes); });
    piece.fed = offset + bytes;
}

void CSplitRecovery::PieceDone(int index, const char* hex)
{
    Piece& piece = m_pieces[index];
    piece.done = FromHex(hex, &piece.md5);
}

void CSplitRecovery::EncodeRange(CRecoveryEncoder& encoder, CFile& input, const Piece& piece, uint64_t bytes)
{
    CAlignedBuffer block(std::min<uint64_t>(kReadBlock, std::max<uint64_t>(bytes, 1)));
    for (uint64_t at = 0; at < bytes;) {
        UINT want = static_cast<UINT>(std::min<uint64_t>(block.Size(), bytes - at));
        if (input.ReadAt(piece.begin + at, block.Data(), want) != want)
            throw CFileException(CFileException::endOfFile, ERROR_HANDLE_EOF, input.GetFilePath().c_str());
        encoder.Add(piece.firstSlice, at, block.Data(), want);
        at += want;
    }
}

bool CSplitRecovery::Finish(CFile& input, const std::function<bool()>& stopRequested)
{
    std::vector<Par2FileEntry> entries;
    for (int index : m_order) {
        Piece& piece = m_pieces[index];
        if (!piece.done || piece.hasher == nullptr || piece.fed != piece.length)
            throw CFileException(CFileException::generic, ERROR_INVALID_DATA, piece.name.c_str());
        Par2FileEntry entry = piece.hasher->Finish(piece.name);
        entry.md5 = piece.md5;
        entries.push_back(entry);
    }
    m_encoder->Finish();
    Par2Set set;
    std::string error;
    bool made = MakePar2Set(m_plan.sliceSize, entries, &set, &error);
    for (size_t i = 0; made && i < m_order.size(); ++i)
        made = set.files[i].id == m_pieces[m_order[i]].id;
    // The source is held against writers: its pieces are what was read.
    if (!made)
        throw CFileException(CFileException::generic, ERROR_INVALID_DATA, input.GetFilePath().c_str());

    CPar2Writer writer(set);
    CPar2VolumeFiles volumes(writer, m_dir, m_volumes);
    WriteEncodedSlices(*m_encoder, volumes);
    for (uint32_t first = m_encoder->Count(); first < m_plan.recoverySlices; first += m_plan.slicesPerPass) {
        m_encoder.reset();
        m_encoder.reset(new CRecoveryEncoder(m_plan.sliceSize, m_orderedLengths, first,
                                             std::min(m_plan.slicesPerPass, m_plan.recoverySlices - first)));
        for (int index : m_order) {
            if (stopRequested())
                return false;
            EncodeRange(*m_encoder, input, m_pieces[index], m_pieces[index].length);
        }
        m_encoder->Finish();
        WriteEncodedSlices(*m_encoder, volumes);
    }
    m_encoder.reset();
    if (stopRequested())
        return false;
    m_written = FinishPar2Files(volumes, writer, m_dir, m_name);
    return true;
}
