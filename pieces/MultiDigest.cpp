#include "pieces/MultiDigest.h"

#include <cstring>

void CMultiDigest::Init(unsigned kinds)
{
    m_kinds = kinds;
    for (auto& hex : m_hex)
        hex[0] = '\0';
    if (kinds & KindBit(DigestKind::md5))
        m_md5.Init();
    if (kinds & KindBit(DigestKind::sha1))
        m_sha1.Init();
    if (kinds & KindBit(DigestKind::sha256))
        m_sha256.Init();
    if (kinds & KindBit(DigestKind::sha512))
        m_sha512.Init();
}

void CMultiDigest::Update(const void* data, uint32_t length)
{
    if (m_kinds & KindBit(DigestKind::md5))
        m_md5.Update(data, length);
    if (m_kinds & KindBit(DigestKind::sha1))
        m_sha1.Update(data, length);
    if (m_kinds & KindBit(DigestKind::sha256))
        m_sha256.Update(data, length);
    if (m_kinds & KindBit(DigestKind::sha512))
        m_sha512.Update(data, length);
}

void CMultiDigest::Final()
{
    if (m_kinds & KindBit(DigestKind::md5))
        m_md5.FinalHex(m_hex[static_cast<int>(DigestKind::md5)]);
    if (m_kinds & KindBit(DigestKind::sha1))
        m_sha1.FinalHex(m_hex[static_cast<int>(DigestKind::sha1)]);
    if (m_kinds & KindBit(DigestKind::sha256))
        m_sha256.FinalHex(m_hex[static_cast<int>(DigestKind::sha256)]);
    if (m_kinds & KindBit(DigestKind::sha512))
        m_sha512.FinalHex(m_hex[static_cast<int>(DigestKind::sha512)]);
}

bool SameDigest(const char* computed, const std::string& expected)
{
    size_t length = std::strlen(computed);
    if (length == 0 || length != expected.size())
        return false;
    for (size_t i = 0; i < length; ++i) {
        char a = computed[i], b = expected[i];
        if (a >= 'A' && a <= 'F')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'F')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}
