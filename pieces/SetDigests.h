#pragma once
// The digests that a set's files give its pieces and the file they join
// into, by piece number, each with the place it was read, so that every
// check and every contradiction can name its line.
#include <map>
#include <string>
#include <vector>

#include "pieces/DigestKind.h"

struct ExpectedDigest {
    DigestKind kind;
    std::string hex;     // lowercase once added; empty when the line that gives it is damaged
    std::string origin;  // "<file> line <n>"
};

class CSetDigests {
public:
    // A digest of piece `number`. The same digest given again (by another
    // line or file) is kept once; another digest of the same kind for the
    // same piece is a contradiction, recorded with both lines.
    // `name` says which piece in a message ("piece <number>" when empty).
    void AddPiece(int number, const ExpectedDigest& digest, const std::string& name = std::string());
    // A digest of the whole joined file, with the same rule.
    void AddWholeFile(const ExpectedDigest& digest);

    // Null when no line gives the piece a digest.
    const std::vector<ExpectedDigest>* ForPiece(int number) const;
    const std::vector<ExpectedDigest>& ForWholeFile() const { return m_whole; }
    const std::map<int, std::vector<ExpectedDigest>>& Pieces() const { return m_pieces; }
    bool HasPieceDigests() const { return !m_pieces.empty(); }
    bool Empty() const { return m_pieces.empty() && m_whole.empty(); }
    // The kinds that the pieces' digests are of, as bits (1 << kind).
    unsigned PieceKinds() const { return m_pieceKinds; }
    unsigned WholeFileKinds() const;
    // One line per contradiction: "<what> has two <KIND> digests: <origin>
    // gives <hex>, <origin> gives <hex>".
    const std::vector<std::string>& Contradictions() const { return m_contradictions; }

private:
    void Add(std::vector<ExpectedDigest>& list, const ExpectedDigest& digest, const std::string& what);

    std::map<int, std::vector<ExpectedDigest>> m_pieces;
    std::vector<ExpectedDigest> m_whole;
    std::vector<std::string> m_contradictions;
    unsigned m_pieceKinds = 0;
};

inline unsigned KindBit(DigestKind kind)
{
    return 1u << static_cast<unsigned>(kind);
}
