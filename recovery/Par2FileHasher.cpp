#include "recovery/Par2FileHasher.h"

#include <algorithm>
#include <vector>

#include "framework/File.h"
#include "framework/FileException.h"
#include "recovery/Par2Crc32.h"

namespace {

const uint64_t kFirstPart = 16384;

}  // namespace

CPar2FileHasher::CPar2FileHasher(uint64_t sliceSize, bool digestWhole)
    : m_sliceSize(sliceSize), m_digestWhole(digestWhole)
{
    m_file.Init();
    m_first16k.Init();
    m_slice.Init();
}

void CPar2FileHasher::Update(const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (length != 0) {
        // Up to the end of the slice and within what one MD5 call takes.
        uint64_t room = std::min<uint64_t>(m_sliceSize - m_inSlice, 1u << 30);
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length, room));
        if (m_digestWhole)
            m_file.Update(p, n);
        if (m_length < kFirstPart)
            m_first16k.Update(p, static_cast<uint32_t>(std::min<uint64_t>(n, kFirstPart - m_length)));
        m_slice.Update(p, n);
        m_sliceCrc = Par2Crc32(m_sliceCrc, p, n);
        m_length += n;
        m_inSlice += n;
        p += n;
        length -= n;
        if (m_inSlice == m_sliceSize)
            EndSlice();
    }
}

void CPar2FileHasher::EndSlice()
{
    Par2SliceChecksum checksum;
    checksum.md5 = FinalId(m_slice);
    checksum.crc32 = m_sliceCrc;
    m_entry.slices.push_back(checksum);
    m_slice.Init();
    m_sliceCrc = 0;
    m_inSlice = 0;
}

Par2FileEntry CPar2FileHasher::Finish(const std::string& name)
{
    if (m_inSlice != 0) {
        static const unsigned char kZeros[4096] = {};
        while (m_inSlice != m_sliceSize) {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(m_sliceSize - m_inSlice, sizeof(kZeros)));
            m_slice.Update(kZeros, n);
            m_sliceCrc = Par2Crc32(m_sliceCrc, kZeros, n);
            m_inSlice += n;
        }
        EndSlice();
    }
    m_entry.name = name;
    m_entry.length = m_length;
    if (m_digestWhole)
        m_entry.md5 = FinalId(m_file);
    m_entry.md5First16k = FinalId(m_first16k);
    return m_entry;
}

bool HashPar2File(const std::string& path, const std::string& name, uint64_t sliceSize, Par2FileEntry* entry)
{
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead))
        return false;
    try {
        CPar2FileHasher hasher(sliceSize);
        std::vector<unsigned char> buffer(1 << 20);
        for (;;) {
            UINT n = file.Read(buffer.data(), static_cast<UINT>(buffer.size()));
            if (n == 0)
                break;
            hasher.Update(buffer.data(), n);
        }
        *entry = hasher.Finish(name);
    } catch (const CFileException&) {
        return false;
    }
    return true;
}
