#include "recovery/DamageScan.h"

#include <algorithm>
#include <atomic>

#include "framework/File.h"
#include "framework/FileException.h"
#include "pieces/Md5Digest.h"
#include "recovery/HelperThreads.h"
#include "recovery/Par2Crc32.h"

namespace {

// Bytes read at a time: a slice may be far larger, and is then digested
// across several reads.
const size_t kReadSize = 1 << 20;

// Digests one slice as its bytes arrive.
class CSliceCheck {
public:
    void Start()
    {
        m_md5.Init();
        m_crc = 0;
        m_bytes = 0;
    }
    void Update(const unsigned char* data, size_t length)
    {
        m_md5.Update(data, static_cast<uint32_t>(length));
        m_crc = Par2Crc32(m_crc, data, length);
        m_bytes += length;
    }
    // Pads to `sliceSize` with zeros and compares.
    bool Matches(const Par2SliceChecksum& expected, uint64_t sliceSize)
    {
        static const unsigned char zeros[4096] = {};
        while (m_bytes < sliceSize)
            Update(zeros, static_cast<size_t>(std::min<uint64_t>(sizeof zeros, sliceSize - m_bytes)));
        return m_crc == expected.crc32 && FinalId(m_md5) == expected.md5;
    }

private:
    CMd5Digest m_md5;
    uint32_t m_crc = 0;
    uint64_t m_bytes = 0;
};

}  // namespace

uint32_t Par2FileDamage::BadSlices() const
{
    return static_cast<uint32_t>(std::count(good.begin(), good.end(), false));
}

bool Par2FileDamage::Whole(uint64_t describedLength) const
{
    return found && !readFailed && length == describedLength && BadSlices() == 0;
}

std::vector<uint32_t> Par2Damage::MissingSlices() const
{
    std::vector<uint32_t> missing;
    uint32_t index = 0;
    for (const Par2FileDamage& file : files)
        for (bool good : file.good) {
            if (!good)
                missing.push_back(index);
            ++index;
        }
    return missing;
}

uint32_t Par2Damage::FirstSliceOf(size_t file) const
{
    uint32_t index = 0;
    for (size_t i = 0; i < file && i < files.size(); ++i)
        index += static_cast<uint32_t>(files[i].good.size());
    return index;
}

bool Par2Damage::Whole(const Par2Set& set) const
{
    for (size_t i = 0; i < files.size(); ++i)
        if (!files[i].Whole(set.files[i].length))
            return false;
    return true;
}

Par2FileDamage ScanPar2File(const Par2FileEntry& entry, uint64_t sliceSize, const std::string& path)
{
    Par2FileDamage damage;
    damage.path = path;
    const size_t slices = entry.slices.size();
    damage.good.assign(slices, false);
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead))
        return damage;
    damage.found = true;
    try {
        damage.length = file.GetLength();
        const uint64_t readable = std::min(damage.length, entry.length);
        std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(kReadSize, sliceSize)));
        CSliceCheck check;
        uint64_t at = 0;
        for (size_t slice = 0; slice < slices; ++slice) {
            const uint64_t start = slice * sliceSize;
            const uint64_t end = std::min(start + sliceSize, entry.length);
            if (end > readable)
                break;  // cut off: this slice and those after it are not there
            check.Start();
            while (at < end) {
                UINT want = static_cast<UINT>(std::min<uint64_t>(buffer.size(), end - at));
                UINT got = file.Read(buffer.data(), want);
                if (got == 0)
                    return damage;  // shorter than it said a moment ago
                check.Update(buffer.data(), got);
                at += got;
            }
            damage.good[slice] = check.Matches(entry.slices[slice], sliceSize);
        }
    } catch (const CFileException&) {
        damage.readFailed = true;
    }
    return damage;
}

Par2Damage ScanPar2Damage(const Par2Set& set, const std::vector<std::string>& paths, unsigned threads)
{
    Par2Damage damage;
    damage.files.resize(set.files.size());
    std::atomic<size_t> next(0);
    auto work = [&]() {
        for (size_t i = next++; i < set.files.size(); i = next++)
            damage.files[i] = ScanPar2File(set.files[i], set.sliceSize, paths[i]);
    };
    const unsigned count = static_cast<unsigned>(std::min<size_t>(std::max(1u, threads), set.files.size()));
    // The files go to whichever thread asks next: helpers that do not
    // start leave theirs to the others.
    CHelperThreads helpers;
    if (count > 1)
        helpers.Start(count - 1, [&work](unsigned) { work(); });
    work();
    helpers.Join();
    return damage;
}
