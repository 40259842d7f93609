#include "recovery/Par2VolumeFiles.h"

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
#include "recovery/RecoveryEncoder.h"

std::vector<std::string> Par2SetPaths(const std::string& dir, const std::string& name,
                                      const std::vector<Par2Volume>& volumes)
{
    std::vector<std::string> paths = {JoinPath(dir, Par2IndexName(name), JoinRule::kAlways)};
    for (const Par2Volume& volume : volumes)
        paths.push_back(JoinPath(dir, volume.name, JoinRule::kAlways));
    return paths;
}

struct CPar2VolumeFiles::Slice {
    size_t file = 0;
    uint64_t prefixAt = 0;  // the packet's place in its file
    uint64_t done = 0;      // bytes of data written
    CMd5Digest digest;
};

CPar2VolumeFiles::CPar2VolumeFiles(const CPar2Writer& writer, const std::string& dir,
                                   const std::vector<Par2Volume>& volumes)
    : m_sliceSize(writer.SliceSize()), m_setId(writer.SetId())
{
    if (!volumes.empty())
        m_firstExponent = volumes.front().firstExponent;
    uint32_t slices = 0;
    for (const Par2Volume& volume : volumes)
        slices = std::max(slices, volume.firstExponent + volume.count - m_firstExponent);
    m_slices.resize(slices);
    const std::vector<std::vector<unsigned char>>& critical = writer.CriticalPackets();
    try {
        for (const Par2Volume& volume : volumes) {
            m_paths.push_back(JoinPath(dir, volume.name, JoinRule::kAlways));
            m_files.emplace_back(new CFile);
            CFile& file = *m_files.back();
            file.OpenOrThrow(MarkedPathOf(m_paths.back()).c_str(), CFile::modeCreate | CFile::modeWrite);
            // The small packets between two recovery slices go in one write.
            uint64_t at = 0;
            std::vector<unsigned char> run;
            auto flush = [&]() {
                if (!run.empty())
                    file.WriteAt(at - run.size(), run.data(), static_cast<UINT>(run.size()));
                run.clear();
            };
            for (const Par2LayoutItem& item : Par2FileLayout(critical.size(), volume.count)) {
                if (item.kind == Par2LayoutItem::kRecovery) {
                    flush();
                    Slice& slice = m_slices[volume.firstExponent - m_firstExponent + item.index];
                    slice.file = m_files.size() - 1;
                    slice.prefixAt = at;
                    BeginPar2RecoveryDigest(&slice.digest, m_setId, volume.firstExponent + item.index);
                    at += kPar2RecoveryPrefixSize + m_sliceSize;
                } else {
                    const std::vector<unsigned char>& packet =
                        item.kind == Par2LayoutItem::kCritical ? critical[item.index] : writer.CreatorPacket();
                    run.insert(run.end(), packet.begin(), packet.end());
                    at += packet.size();
                }
            }
            flush();
        }
    } catch (...) {
        RemoveAll();
        throw;
    }
}

CPar2VolumeFiles::~CPar2VolumeFiles()
{
    if (!m_finished)
        RemoveAll();
}

void CPar2VolumeFiles::RemoveAll()
{
    for (size_t i = 0; i < m_files.size(); ++i) {
        m_files[i]->Close();
        DeleteFileW(SystemPath(MarkedPathOf(m_paths[i])).c_str());
    }
}

bool CPar2VolumeFiles::Write(uint32_t exponent, uint64_t offset, const void* data, uint32_t length)
{
    if (exponent < m_firstExponent || exponent - m_firstExponent >= m_slices.size())
        return false;
    Slice& slice = m_slices[exponent - m_firstExponent];
    if (offset != slice.done || length > m_sliceSize - slice.done)
        return false;
    m_files[slice.file]->WriteAt(slice.prefixAt + kPar2RecoveryPrefixSize + offset, data, length);
    slice.digest.Update(data, length);
    slice.done += length;
    return true;
}

bool CPar2VolumeFiles::Finish()
{
    for (const Slice& slice : m_slices)
        if (slice.done != m_sliceSize)
            return false;
    for (size_t e = 0; e < m_slices.size(); ++e) {
        Slice& slice = m_slices[e];
        unsigned char prefix[kPar2RecoveryPrefixSize];
        WritePar2RecoveryPrefix(m_setId, m_firstExponent + static_cast<uint32_t>(e), m_sliceSize,
                                FinalId(slice.digest), prefix);
        m_files[slice.file]->WriteAt(slice.prefixAt, prefix, sizeof(prefix));
    }
    for (size_t i = 0; i < m_files.size(); ++i) {
        m_files[i]->Close();
        const std::string marked = MarkedPathOf(m_paths[i]);
        if (!MoveFileExW(SystemPath(marked).c_str(), SystemPath(m_paths[i]).c_str(), MOVEFILE_REPLACE_EXISTING))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_paths[i].c_str());
    }
    m_finished = true;
    return true;
}

void WriteEncodedSlices(const CRecoveryEncoder& encoder, CPar2VolumeFiles& volumes)
{
    for (uint32_t j = 0; j < encoder.Count(); ++j)
        volumes.Write(encoder.FirstExponent() + j, 0, encoder.Slice(j), static_cast<uint32_t>(encoder.SliceSize()));
}

std::vector<std::string> FinishPar2Files(CPar2VolumeFiles& volumes, const CPar2Writer& writer,
                                         const std::string& dir, const std::string& name)
{
    volumes.Finish();
    const std::string index = JoinPath(dir, Par2IndexName(name), JoinRule::kAlways);
    try {
        writer.WriteIndex(index);
    } catch (...) {
        for (const std::string& path : volumes.Paths())
            DeleteFileW(SystemPath(path).c_str());
        throw;
    }
    std::vector<std::string> written = {index};
    written.insert(written.end(), volumes.Paths().begin(), volumes.Paths().end());
    return written;
}
