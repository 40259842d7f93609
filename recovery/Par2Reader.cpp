/*
 * Turns a run of PAR2 files into recovery sets. AddFile runs a Scan over one file; the Scan finds
 * a magic, checks the header, length and MD5 behind it, and files the packet under its set ID
 * through SetOf, either directly for a recovery slice or by way of TakeHeld for the kinds kept in
 * memory. What is filed adds up over calls of AddFile, so a main packet from one file and
 * descriptions from another end in the same set. Sets joins it all only when asked, since packets
 * may come in any order.
 */
#include "recovery/Par2Reader.h"

#include <algorithm>

#include "framework/File.h"
#include "framework/FileException.h"
#include "pieces/Md5Digest.h"

namespace {

const uint32_t kWindow = 1 << 20;
// No packet other than a recovery slice comes near this: a main packet of
// 32768 files takes 512 KiB, the checksums of 32768 slices 640 KiB.
const uint64_t kLargestHeld = 16 << 20;

}  // namespace

// One file's scan: a window of the file in memory, moved as the scan goes.
class CPar2Packets::Scan {
public:
    // Keeps references to the packets, the file and the path, so all three must outlive the scan;
    // AddFile uses it as a temporary. The size is asked once, here, and every bound below is
    // reckoned from it.
    Scan(CPar2Packets& packets, CFile& file, const std::string& path)
        : m_packets(packets), m_file(file), m_path(path), m_size(file.GetLength()), m_window(kWindow)
    {
    }

    void Run()
    {
        uint64_t pos = 0;
        // `pos` never passes m_size, so this unsigned subtraction cannot wrap. Examine moves `pos`
        // at most to the end of the file, as it refuses a length beyond what is left.
        while (m_size - pos >= kPar2HeaderSize) {
            uint64_t magic;
            if (!FindMagic(pos, &magic))
                return;
            // A refused magic at 100 makes the search go on at 101, so a whole packet that lies
            // inside the false one's claimed length is still found.
            if (!Examine(magic, &pos))
                pos = magic + 1;
        }
    }

private:
    // Fills the window from `pos` on.
    void Refill(uint64_t pos)
    {
        m_at = pos;
        m_held = m_file.ReadAt(pos, m_window.data(), static_cast<UINT>(std::min<uint64_t>(kWindow, m_size - pos)));
    }

    // [pos, pos + count) of the file, count <= kWindow, from the window,
    // which moves only when they are not in it; null past what can be read.
    const unsigned char* Bytes(uint64_t pos, uint32_t count)
    {
        // m_at and m_held start at zero, so the first call always fills the window. A refill
        // overwrites the buffer: a pointer from an earlier call must not be used after the next
        // one.
        if (pos < m_at || pos + count > m_at + m_held)
            Refill(pos);
        return pos + count <= m_at + m_held ? m_window.data() + (pos - m_at) : nullptr;
    }

    // The first magic at or after `pos` with a whole header behind it.
    bool FindMagic(uint64_t pos, uint64_t* found)
    {
        while (m_size - pos >= kPar2HeaderSize) {
            const unsigned char* p = Bytes(pos, kPar2HeaderSize);
            if (p == nullptr)
                return false;  // the file is shorter than it said
            const uint64_t span = m_at + m_held - pos;  // all that the window holds from `pos`
            // The last 7 bytes cannot start a magic that ends inside the window. With a span of
            // 100, starts 0 to 92 are tried and `pos` then moves on by 93, so that a magic lying
            // across the window's edge is seen whole after the refill.
            const unsigned char* end = p + span - 7;
            for (const unsigned char* q = p; q < end; ++q) {
                q = static_cast<const unsigned char*>(std::memchr(q, 'P', end - q));
                if (q == nullptr)
                    break;
                if (std::memcmp(q, kPar2Magic, 8) == 0) {
                    *found = pos + (q - p);
                    // A magic too near the end for a header ends the search, as any later one
                    // would be nearer still.
                    return m_size - *found >= kPar2HeaderSize;
                }
            }
            pos += span - 7;
        }
        return false;
    }

    // Takes the packet at `at` when it is whole (or passes over it whole,
    // when it is of a kind not read here); `next` is then past it.
    bool Examine(uint64_t at, uint64_t* next)
    {
        const unsigned char* bytes = Bytes(at, kPar2HeaderSize);
        Par2Header header;
        if (bytes == nullptr || !ParsePar2Header(bytes, &header))
            return Refuse();
        const uint64_t length = header.length;
        // Compared with what is left rather than as `at + length`, which a damaged length near the
        // 64-bit limit would overflow. Past this line `at + length` is at most m_size.
        if (length < kPar2HeaderSize || length % 4 != 0 || length > m_size - at)
            return Refuse();
        const Par2Type type = Par2TypeOf(header.type);
        // Packets that are not to be held in memory: recovery slices, kinds not read here, and
        // known kinds over the limit, which are refused at once.
        if (type == Par2Type::kRecoverySlice || type == Par2Type::kOther || length > kLargestHeld) {
            if (type != Par2Type::kRecoverySlice && type != Par2Type::kOther)
                return Refuse();  // a critical packet cannot be that large
            if (type == Par2Type::kRecoverySlice && length < kPar2RecoveryPrefixSize)
                return Refuse();
            if (type == Par2Type::kRecoverySlice && m_packets.m_depth == Par2ScanDepth::withoutRecoveryData)
                return PassOver(at, length, header, next);
            uint32_t exponent = 0;
            if (type == Par2Type::kRecoverySlice) {
                const unsigned char* prefix = Bytes(at, kPar2RecoveryPrefixSize);
                if (prefix == nullptr)
                    return Refuse();
                const unsigned char* e = prefix + kPar2HeaderSize;
                // The exponent is stored low byte first: bytes 05 01 00 00 give 5 + 256 = 261. It
                // is copied out before the digest is taken but used only once the MD5 has held.
                exponent = static_cast<uint32_t>(e[0]) | (static_cast<uint32_t>(e[1]) << 8) |
                           (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[3]) << 24);
            }
            if (!DigestHolds(at, length, header.md5))
                return Refuse();
            if (type == Par2Type::kOther) {
                ++m_packets.m_counts.unknown;
            } else {
                Par2RecoverySlice slice;
                slice.exponent = exponent;
                slice.path = m_path;
                slice.dataOffset = at + kPar2RecoveryPrefixSize;
                SetPackets& set = m_packets.SetOf(header.setId, m_path);
                // Keyed by exponent, so a second slice with the same exponent is dropped, though
                // still counted as taken. The data length is kept beside it because the slice size
                // may not be known yet; Sets compares the two.
                set.recovery.emplace(slice.exponent, RecoveryPlace{slice, length - kPar2RecoveryPrefixSize});
                ++m_packets.m_counts.taken;
            }
            *next = at + length;
            return true;
        }
        // Up to 1 MiB comes straight from the window; a larger packet, or one the window could not
        // give, is read into a buffer of its own. kLargestHeld bounds that buffer and keeps the
        // casts below from cutting the length.
        const unsigned char* whole = length <= kWindow ? Bytes(at, static_cast<uint32_t>(length)) : nullptr;
        std::vector<unsigned char> large;
        if (whole == nullptr) {
            large.resize(static_cast<size_t>(length));
            if (m_file.ReadAt(at, large.data(), static_cast<UINT>(length)) != length)
                return Refuse();
            whole = large.data();
        }
        // The MD5 covers the packet from byte 32 on: the magic, the length and the MD5 itself come
        // before that.
        if (Md5Of(whole + 32, static_cast<size_t>(length) - 32) != header.md5)
            return Refuse();
        if (!m_packets.TakeHeld(header, whole + kPar2HeaderSize, static_cast<size_t>(length) - kPar2HeaderSize, m_path))
            return Refuse();
        ++m_packets.m_counts.taken;
        *next = at + length;
        return true;
    }

    // A recovery slice's packet left unread: only when it ends where the
    // file or the next packet begins. Otherwise the scan looks for magics
    // inside it, as for a packet whose MD5 fails.
    bool PassOver(uint64_t at, uint64_t length, const Par2Header& header, uint64_t* next)
    {
        const uint64_t end = at + length;
        if (end != m_size) {
            // Neither the file's end nor room for another magic: the length is not believed.
            if (m_size - end < 8)
                return false;
            const unsigned char* magic = Bytes(end, 8);
            if (magic == nullptr || std::memcmp(magic, kPar2Magic, 8) != 0)
                return false;
        }
        // Called only for what it does: the set becomes known and this file is named among its
        // sources, though nothing of the slice is stored.
        m_packets.SetOf(header.setId, m_path);
        ++m_packets.m_counts.passedOver;
        *next = end;
        return true;
    }

    // The MD5 of [at + 32, at + length), read a chunk at a time.
    bool DigestHolds(uint64_t at, uint64_t length, const Par2Id& md5)
    {
        // Reads into m_chunk and not the window, so memory stays at one chunk however long the
        // packet is. A short read counts as a digest that fails.
        CMd5Digest digest;
        digest.Init();
        m_chunk.resize(kWindow);
        for (uint64_t pos = at + 32, end = at + length; pos < end;) {
            UINT n = static_cast<UINT>(std::min<uint64_t>(kWindow, end - pos));
            if (m_file.ReadAt(pos, m_chunk.data(), n) != n)
                return false;
            digest.Update(m_chunk.data(), n);
            pos += n;
        }
        return FinalId(digest) == md5;
    }

    // Gives false each time, so that a check can count and leave in one statement.
    bool Refuse()
    {
        ++m_packets.m_counts.refused;
        return false;
    }

    CPar2Packets& m_packets;
    CFile& m_file;
    const std::string& m_path;
    const uint64_t m_size;
    std::vector<unsigned char> m_window;
    std::vector<unsigned char> m_chunk;  // for what is digested past the window
    // The window holds [m_at, m_at + m_held) of the file.
    uint64_t m_at = 0;
    uint64_t m_held = 0;
};

bool CPar2Packets::AddFile(const std::string& path, std::string* error)
{
    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeRead, &openError)) {
        if (error != nullptr)
            *error = openError.ReportText();
        return false;
    }
    try {
        // A read error stops the scan by exception, but the packets taken before it stay in the
        // sets.
        Scan(*this, file, path).Run();
    } catch (const CFileException& readError) {
        if (error != nullptr)
            *error = readError.ReportText();
        return false;
    }
    return true;
}

// Finds or makes the set, and notes the file as a source once. The map sorts by ID, so m_order
// alone remembers which set came first. The reference stays good when other sets are added, as
// std::map does not move its elements.
CPar2Packets::SetPackets& CPar2Packets::SetOf(const Par2Id& setId, const std::string& path)
{
    auto found = m_sets.find(setId);
    if (found == m_sets.end()) {
        found = m_sets.emplace(setId, SetPackets()).first;
        m_order.push_back(setId);
    }
    SetPackets& set = found->second;
    if (std::find(set.sources.begin(), set.sources.end(), path) == set.sources.end())
        set.sources.push_back(path);
    return set;
}

// Each body is parsed before SetOf is called, so one that does not fit neither makes a set nor
// adds a source. A repeated packet still gives true and is counted as taken.
bool CPar2Packets::TakeHeld(const Par2Header& header, const unsigned char* body, size_t size, const std::string& path)
{
    // Of copies of one packet, the first is kept.
    switch (Par2TypeOf(header.type)) {
    case Par2Type::kMain: {
        Par2MainFields main;
        if (!ParsePar2Main(body, size, &main) || main.sliceSize == 0 || main.sliceSize % 4 != 0)
            return false;
        SetPackets& set = SetOf(header.setId, path);
        if (!set.haveMain) {
            set.haveMain = true;
            set.main = main;
        }
        break;
    }
    case Par2Type::kFileDescription: {
        Par2DescriptionFields fields;
        if (!ParsePar2FileDescription(body, size, &fields))
            return false;
        SetOf(header.setId, path).descriptions.emplace(fields.fileId, fields);
        break;
    }
    case Par2Type::kSliceChecksums: {
        Par2Id fileId;
        std::vector<Par2SliceChecksum> slices;
        if (!ParsePar2SliceChecksums(body, size, &fileId, &slices))
            return false;
        SetOf(header.setId, path).checksums.emplace(fileId, slices);
        break;
    }
    case Par2Type::kCreator: {
        SetPackets& set = SetOf(header.setId, path);
        std::string text = ParsePar2Creator(body, size);
        if (std::find(set.creators.begin(), set.creators.end(), text) == set.creators.end())
            set.creators.push_back(text);
        break;
    }
    // Examine deals with recovery slices and unknown kinds itself and does not send them here.
    default:
        break;
    }
    return true;
}

// Builds fresh copies at each call, so it may be called between files to see how far the sets have
// come.
std::vector<Par2ReadSet> CPar2Packets::Sets() const
{
    std::vector<Par2ReadSet> sets;
    for (const Par2Id& setId : m_order) {
        const SetPackets& packets = m_sets.at(setId);
        if (!packets.haveMain)
            continue;
        Par2ReadSet read;
        read.set.setId = setId;
        read.set.sliceSize = packets.main.sliceSize;
        read.nonRecoveryIds = packets.main.nonRecoveryIds;
        read.creators = packets.creators;
        read.sources = packets.sources;
        for (const Par2Id& id : packets.main.recoveryIds) {
            Par2FileEntry file;
            file.id = id;
            // A file without a description still gets its entry, so that the files keep the main
            // packet's order.
            auto description = packets.descriptions.find(id);
            if (description != packets.descriptions.end()) {
                file.described = true;
                file.name = description->second.name;
                file.length = description->second.length;
                file.md5 = description->second.md5;
                file.md5First16k = description->second.md5First16k;
            }
            auto checksums = packets.checksums.find(id);
            // Checksums that do not fit the described length are none.
            if (checksums != packets.checksums.end() &&
                (!file.described || checksums->second.size() == Par2SliceCount(file.length, read.set.sliceSize))) {
                // If the described length makes 3 slices and the packet lists 2, this is not
                // reached and Missing names the file. Without a description there is no length to
                // compare, and the checksums are taken as they are.
                file.checksummed = true;
                file.slices = checksums->second;
            }
            read.set.files.push_back(file);
        }
        // Goes by rising exponent, the map's order. Slices whose data is not exactly one slice
        // long are left out.
        for (const auto& place : packets.recovery)
            if (place.second.dataLength == read.set.sliceSize)
                read.set.recovery.push_back(place.second.slice);
        sets.push_back(read);
    }
    return sets;
}

std::vector<Par2Id> CPar2Packets::SetsWithoutMain() const
{
    std::vector<Par2Id> ids;
    for (const Par2Id& setId : m_order)
        if (!m_sets.at(setId).haveMain)
            ids.push_back(setId);
    return ids;
}

// A file lacking both packets gives two lines. It is named by its ID then, since the name comes
// with the description.
std::vector<std::string> Par2ReadSet::Missing() const
{
    std::vector<std::string> lines;
    for (const Par2FileEntry& file : set.files) {
        if (!file.described)
            lines.push_back("no description of file " + Par2IdHex(file.id));
        if (!file.checksummed)
            lines.push_back("no slice checksums of " + (file.described ? file.name : "file " + Par2IdHex(file.id)));
    }
    return lines;
}

std::string Par2IdHex(const Par2Id& id)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : id.bytes) {
        // High half first: byte 0x3f becomes "3f", so each byte gives two digits.
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}
