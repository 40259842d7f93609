#pragma once
// The digests of one stream of bytes in several kinds at once, so that a
// piece named by an md5sum file and by a sha256sum file is read once.
#include <cstdint>
#include <string>

#include "pieces/DigestKind.h"
#include "pieces/Md5Digest.h"
#include "pieces/SetDigests.h"
#include "pieces/Sha1Digest.h"
#include "pieces/Sha256Digest.h"
#include "pieces/Sha512Digest.h"

class CMultiDigest {
public:
    // Starts a new message in the kinds of `kinds` (bits of KindBit).
    void Init(unsigned kinds = KindBit(DigestKind::md5));
    void Update(const void* data, uint32_t length);
    // Completes the message in every kind.
    void Final();
    unsigned Kinds() const { return m_kinds; }
    // The lowercase hex text of `kind` after Final; empty for a kind that
    // was not computed.
    const char* Hex(DigestKind kind) const { return m_hex[static_cast<int>(kind)]; }

private:
    unsigned m_kinds = 0;
    CMd5Digest m_md5;
    CSha1Digest m_sha1;
    CSha256Digest m_sha256;
    CSha512Digest m_sha512;
    char m_hex[kDigestKinds][CSha512Digest::kHexSize] = {};
};

// Whether a computed text and an expected one are the same digest: all
// their digits agree, regardless of letter case.
bool SameDigest(const char* computed, const std::string& expected);
