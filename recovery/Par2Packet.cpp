#include "recovery/Par2Packet.h"

#include "pieces/Md5Digest.h"

namespace {

const unsigned char kTypes[][16] = {
    {'P', 'A', 'R', ' ', '2', '.', '0', 0, 'M', 'a', 'i', 'n', 0, 0, 0, 0},
    {'P', 'A', 'R', ' ', '2', '.', '0', 0, 'F', 'i', 'l', 'e', 'D', 'e', 's', 'c'},
    {'P', 'A', 'R', ' ', '2', '.', '0', 0, 'I', 'F', 'S', 'C', 0, 0, 0, 0},
    {'P', 'A', 'R', ' ', '2', '.', '0', 0, 'R', 'e', 'c', 'v', 'S', 'l', 'i', 'c'},
    {'P', 'A', 'R', ' ', '2', '.', '0', 0, 'C', 'r', 'e', 'a', 't', 'o', 'r', 0},
};
const int kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

void Put64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint64_t Get64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
uint32_t Get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
Par2Id GetId(const unsigned char* p)
{
    Par2Id id;
    std::memcpy(id.bytes, p, 16);
    return id;
}
void Append(std::vector<unsigned char>* out, const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    out->insert(out->end(), p, p + size);
}
void AppendId(std::vector<unsigned char>* out, const Par2Id& id) { Append(out, id.bytes, 16); }
void Append64(std::vector<unsigned char>* out, uint64_t v)
{
    unsigned char b[8];
    Put64(b, v);
    Append(out, b, 8);
}
// Zeros up to the next multiple of 4; none when the text already ends there.
void AppendPadded(std::vector<unsigned char>* out, const std::string& text)
{
    Append(out, text.data(), text.size());
    out->resize(out->size() + (4 - text.size() % 4) % 4, 0);
}
std::string WithoutPadding(const unsigned char* p, size_t size)
{
    while (size != 0 && p[size - 1] == 0)
        --size;
    return std::string(reinterpret_cast<const char*>(p), size);
}

}  // namespace

const unsigned char kPar2Magic[8] = {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'};

Par2Id FinalId(CMd5Digest& digest)
{
    char hex[CMd5Digest::kHexSize];
    digest.FinalHex(hex);
    Par2Id id;
    std::memcpy(id.bytes, digest.m_digest, 16);
    return id;
}

Par2Id Md5Of(const void* data, size_t size)
{
    CMd5Digest digest;
    digest.Init();
    digest.Update(data, static_cast<uint32_t>(size));
    return FinalId(digest);
}

const unsigned char* Par2TypeBytes(Par2Type type)
{
    int index = static_cast<int>(type);
    return index < kTypeCount ? kTypes[index] : nullptr;
}

Par2Type Par2TypeOf(const unsigned char typeField[16])
{
    for (int i = 0; i < kTypeCount; ++i)
        if (std::memcmp(typeField, kTypes[i], 16) == 0)
            return static_cast<Par2Type>(i);
    return Par2Type::kOther;
}

bool ParsePar2Header(const unsigned char bytes[kPar2HeaderSize], Par2Header* header)
{
    if (std::memcmp(bytes, kPar2Magic, 8) != 0)
        return false;
    header->length = Get64(bytes + 8);
    header->md5 = GetId(bytes + 16);
    header->setId = GetId(bytes + 32);
    std::memcpy(header->type, bytes + 48, 16);
    return true;
}

void WritePar2Header(const Par2Header& header, unsigned char bytes[kPar2HeaderSize])
{
    std::memcpy(bytes, kPar2Magic, 8);
    Put64(bytes + 8, header.length);
    std::memcpy(bytes + 16, header.md5.bytes, 16);
    std::memcpy(bytes + 32, header.setId.bytes, 16);
    std::memcpy(bytes + 48, header.type, 16);
}

std::vector<unsigned char> Par2PacketOf(const Par2Id& setId, Par2Type type, const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> packet(kPar2HeaderSize);
    Append(&packet, body.data(), body.size());
    Par2Header header;
    header.length = packet.size();
    header.setId = setId;
    std::memcpy(header.type, Par2TypeBytes(type), 16);
    WritePar2Header(header, packet.data());
    header.md5 = Md5Of(packet.data() + 32, packet.size() - 32);
    WritePar2Header(header, packet.data());
    return packet;
}

std::vector<unsigned char> Par2MainBody(uint64_t sliceSize, const std::vector<Par2Id>& fileIds)
{
    std::vector<unsigned char> body;
    Append64(&body, sliceSize);
    unsigned char count[4];
    Put32(count, static_cast<uint32_t>(fileIds.size()));
    Append(&body, count, 4);
    for (const Par2Id& id : fileIds)
        AppendId(&body, id);
    return body;
}

std::vector<unsigned char> Par2FileDescriptionBody(const Par2Id& fileId, const Par2Id& md5, const Par2Id& md5First16k,
                                                   uint64_t length, const std::string& name)
{
    std::vector<unsigned char> body;
    AppendId(&body, fileId);
    AppendId(&body, md5);
    AppendId(&body, md5First16k);
    Append64(&body, length);
    AppendPadded(&body, name);
    return body;
}

std::vector<unsigned char> Par2SliceChecksumBody(const Par2Id& fileId, const std::vector<Par2SliceChecksum>& slices)
{
    std::vector<unsigned char> body;
    body.reserve(16 + 20 * slices.size());
    AppendId(&body, fileId);
    for (const Par2SliceChecksum& slice : slices) {
        AppendId(&body, slice.md5);
        unsigned char crc[4];
        Put32(crc, slice.crc32);
        Append(&body, crc, 4);
    }
    return body;
}

std::vector<unsigned char> Par2CreatorBody(const std::string& text)
{
    std::vector<unsigned char> body;
    AppendPadded(&body, text);
    return body;
}

void BeginPar2RecoveryDigest(CMd5Digest* digest, const Par2Id& setId, uint32_t exponent)
{
    digest->Init();
    digest->Update(setId.bytes, 16);
    digest->Update(Par2TypeBytes(Par2Type::kRecoverySlice), 16);
    unsigned char e[4];
    Put32(e, exponent);
    digest->Update(e, 4);
}

void WritePar2RecoveryPrefix(const Par2Id& setId, uint32_t exponent, uint64_t sliceSize, const Par2Id& md5,
                             unsigned char bytes[kPar2RecoveryPrefixSize])
{
    Par2Header header;
    header.length = kPar2RecoveryPrefixSize + sliceSize;
    header.md5 = md5;
    header.setId = setId;
    std::memcpy(header.type, Par2TypeBytes(Par2Type::kRecoverySlice), 16);
    WritePar2Header(header, bytes);
    Put32(bytes + kPar2HeaderSize, exponent);
}

bool ParsePar2Main(const unsigned char* body, size_t size, Par2MainFields* fields)
{
    if (size < 12 || (size - 12) % 16 != 0)
        return false;
    fields->sliceSize = Get64(body);
    uint32_t count = Get32(body + 8);
    size_t ids = (size - 12) / 16;
    if (count > ids)
        return false;
    fields->recoveryIds.clear();
    fields->nonRecoveryIds.clear();
    for (size_t i = 0; i < ids; ++i)
        (i < count ? fields->recoveryIds : fields->nonRecoveryIds).push_back(GetId(body + 12 + 16 * i));
    return true;
}

bool ParsePar2FileDescription(const unsigned char* body, size_t size, Par2DescriptionFields* fields)
{
    if (size < 56)
        return false;
    fields->fileId = GetId(body);
    fields->md5 = GetId(body + 16);
    fields->md5First16k = GetId(body + 32);
    fields->length = Get64(body + 48);
    fields->name = WithoutPadding(body + 56, size - 56);
    return true;
}

bool ParsePar2SliceChecksums(const unsigned char* body, size_t size, Par2Id* fileId,
                             std::vector<Par2SliceChecksum>* slices)
{
    if (size < 16 || (size - 16) % 20 != 0)
        return false;
    *fileId = GetId(body);
    slices->resize((size - 16) / 20);
    for (size_t i = 0; i < slices->size(); ++i) {
        (*slices)[i].md5 = GetId(body + 16 + 20 * i);
        (*slices)[i].crc32 = Get32(body + 32 + 20 * i);
    }
    return true;
}

std::string ParsePar2Creator(const unsigned char* body, size_t size)
{
    return WithoutPadding(body, size);
}
