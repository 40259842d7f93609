#include "pieces/SetDigests.h"

#include <cstdio>

void CSetDigests::Add(std::vector<ExpectedDigest>& list, const ExpectedDigest& given, const std::string& what)
{
    // Kept in lowercase, so that one digest written in either case is one.
    ExpectedDigest digest = given;
    for (char& c : digest.hex)
        c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    for (const ExpectedDigest& known : list) {
        if (known.kind != digest.kind)
            continue;
        if (known.hex == digest.hex)
            return;
        // A damaged line is already a failure of its own; it contradicts
        // nothing, but it is not dropped either.
        if (!known.hex.empty() && !digest.hex.empty()) {
            m_contradictions.push_back(what + " has two " + NameOf(digest.kind) + " digests: " + known.origin +
                                       " gives " + known.hex + ", " + digest.origin + " gives " + digest.hex);
            return;
        }
    }
    list.push_back(digest);
}

void CSetDigests::AddPiece(int number, const ExpectedDigest& digest, const std::string& name)
{
    char what[32];
    std::snprintf(what, sizeof what, "piece %d", number);
    Add(m_pieces[number], digest, name.empty() ? std::string(what) : name);
    m_pieceKinds |= KindBit(digest.kind);
}

void CSetDigests::AddWholeFile(const ExpectedDigest& digest)
{
    Add(m_whole, digest, "the whole file");
}

const std::vector<ExpectedDigest>* CSetDigests::ForPiece(int number) const
{
    auto found = m_pieces.find(number);
    return found != m_pieces.end() ? &found->second : nullptr;
}

unsigned CSetDigests::WholeFileKinds() const
{
    unsigned kinds = 0;
    for (const ExpectedDigest& digest : m_whole)
        kinds |= KindBit(digest.kind);
    return kinds;
}
