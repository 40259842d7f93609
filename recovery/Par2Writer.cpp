#include "recovery/Par2Writer.h"

#include <windows.h>

#include <algorithm>

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/Path.h"
#include "framework/SystemPath.h"
#include "framework/Utf8.h"
#include "pieces/Md5Digest.h"
#include "pieces/PieceNames.h"
#include "recovery/Par2Layout.h"

namespace {

const uint32_t kChunk = 1 << 20;

// A file written front to back through a buffer, with an earlier place
// written over once its bytes are known.
class CBufferedOut {
public:
    explicit CBufferedOut(CFile& file) : m_file(file) { m_pending.reserve(kChunk); }

    void Append(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        if (m_pending.size() + size > kChunk)
            Flush();
        if (size >= kChunk) {
            m_file.WriteAt(m_offset, p, static_cast<UINT>(size));
            m_offset += size;
            return;
        }
        m_pending.insert(m_pending.end(), p, p + size);
    }
    uint64_t Position() const { return m_offset + m_pending.size(); }
    void Flush()
    {
        if (m_pending.empty())
            return;
        m_file.WriteAt(m_offset, m_pending.data(), static_cast<UINT>(m_pending.size()));
        m_offset += m_pending.size();
        m_pending.clear();
    }
    void WriteOver(uint64_t offset, const void* data, size_t size)
    {
        Flush();
        m_file.WriteAt(offset, data, static_cast<UINT>(size));
    }

private:
    CFile& m_file;
    uint64_t m_offset = 0;  // of the first pending byte
    std::vector<unsigned char> m_pending;
};

}  // namespace

std::string Par2CreatorText()
{
    return "Created by Tarvell version 1.00";
}

CPar2Writer::CPar2Writer(const Par2Set& set, const std::string& creator)
    : m_setId(set.setId), m_sliceSize(set.sliceSize)
{
    m_critical.push_back(Par2PacketOf(m_setId, Par2Type::kMain, Par2MainBody(set.sliceSize, set.FileIds())));
    for (const Par2FileEntry& file : set.files)
        m_critical.push_back(Par2PacketOf(
            m_setId, Par2Type::kFileDescription,
            Par2FileDescriptionBody(file.id, file.md5, file.md5First16k, file.length, file.name)));
    for (const Par2FileEntry& file : set.files)
        m_critical.push_back(
            Par2PacketOf(m_setId, Par2Type::kSliceChecksums, Par2SliceChecksumBody(file.id, file.slices)));
    m_creator = Par2PacketOf(m_setId, Par2Type::kCreator, Par2CreatorBody(creator));
}

void CPar2Writer::WriteIndex(const std::string& path) const
{
    WriteFile(path, 0, 0, nullptr);
}

void CPar2Writer::WriteVolume(const std::string& path, uint32_t firstExponent, uint32_t count,
                              const Par2RecoverySource& source) const
{
    WriteFile(path, firstExponent, count, &source);
}

void CPar2Writer::WriteAll(const std::string& dir, const std::string& name, const std::vector<Par2Volume>& volumes,
                           const Par2RecoverySource& source) const
{
    WriteIndex(JoinPath(dir, Par2IndexName(name), JoinRule::kAlways));
    for (const Par2Volume& volume : volumes)
        WriteVolume(JoinPath(dir, volume.name, JoinRule::kAlways), volume.firstExponent, volume.count, source);
}

void CPar2Writer::WriteFile(const std::string& path, uint32_t firstExponent, uint32_t count,
                            const Par2RecoverySource* source) const
{
    const std::string marked = MarkedPathOf(path);
    CFile file;
    file.OpenOrThrow(marked.c_str(), CFile::modeCreate | CFile::modeWrite);
    try {
        CBufferedOut out(file);
        std::vector<unsigned char> chunk;
        for (const Par2LayoutItem& item : Par2FileLayout(m_critical.size(), count)) {
            if (item.kind == Par2LayoutItem::kCritical) {
                out.Append(m_critical[item.index].data(), m_critical[item.index].size());
            } else if (item.kind == Par2LayoutItem::kCreator) {
                out.Append(m_creator.data(), m_creator.size());
            } else {
                // The prefix holds the MD5 of the data behind it: a place
                // is kept for it and written once the data has gone by.
                const uint32_t exponent = firstExponent + static_cast<uint32_t>(item.index);
                const uint64_t prefixAt = out.Position();
                unsigned char prefix[kPar2RecoveryPrefixSize] = {};
                out.Append(prefix, sizeof(prefix));
                CMd5Digest digest;
                BeginPar2RecoveryDigest(&digest, m_setId, exponent);
                chunk.resize(static_cast<size_t>(std::min<uint64_t>(m_sliceSize, kChunk)));
                for (uint64_t offset = 0; offset < m_sliceSize;) {
                    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(m_sliceSize - offset, kChunk));
                    (*source)(exponent, offset, chunk.data(), n);
                    digest.Update(chunk.data(), n);
                    out.Append(chunk.data(), n);
                    offset += n;
                }
                WritePar2RecoveryPrefix(m_setId, exponent, m_sliceSize, FinalId(digest), prefix);
                out.WriteOver(prefixAt, prefix, sizeof(prefix));
            }
        }
        out.Flush();
        file.Close();
        if (!MoveFileExW(SystemPath(marked).c_str(), SystemPath(path).c_str(), MOVEFILE_REPLACE_EXISTING))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path.c_str());
    } catch (...) {
        file.Close();
        DeleteFileW(SystemPath(marked).c_str());
        throw;
    }
}
