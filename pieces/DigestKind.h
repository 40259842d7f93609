#pragma once
// The digests that a set's check files may give: MD5 (our descriptor and
// md5sum), and SHA-1, SHA-256 and SHA-512 (sha1sum, sha256sum, sha512sum).
#include <cstddef>

enum class DigestKind { md5, sha1, sha256, sha512 };
enum { kDigestKinds = 4 };

// A digit of a digest's hex text, in either case.
inline bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The number of hex digits of a digest of `kind`.
inline size_t HexLengthOf(DigestKind kind)
{
    switch (kind) {
    case DigestKind::md5:
        return 32;
    case DigestKind::sha1:
        return 40;
    case DigestKind::sha256:
        return 64;
    case DigestKind::sha512:
        return 128;
    }
    return 0;
}

// The name that BSD-style lines ("SHA256 (name) = ...") give the kind.
inline const char* NameOf(DigestKind kind)
{
    switch (kind) {
    case DigestKind::md5:
        return "MD5";
    case DigestKind::sha1:
        return "SHA1";
    case DigestKind::sha256:
        return "SHA256";
    case DigestKind::sha512:
        return "SHA512";
    }
    return "";
}
