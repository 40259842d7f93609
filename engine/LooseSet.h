#pragma once
// A piece set given by one of its pieces instead of its descriptor: the
// descriptor beside it when there is one, else the pieces that follow one
// another from it, with the digests of a GNU md5sum file beside them.
#include <string>

// The descriptor of the set that `piece` ("<dir>\\movie.avi.001") belongs to
// when it lies beside it ("<dir>\\movie.avi.tarv.ini"); false without one,
// and for a path whose last extension is not a piece number.
bool DescriptorBeside(const std::string& piece, std::string* descriptor);

// True when the last extension of `path` is all digits (".001", ".1000").
bool IsPiecePath(const std::string& path);

// Whether two pieces' paths are of the same set: the same path before the
// number, without regard to letter case.
bool SameSet(const std::string& pieceA, const std::string& pieceB);

// How many pieces are there one after another from `firstPiece` on (the
// first one included), at most 2,147,483,647.
int ConsecutivePieces(const std::string& firstPiece);

// The digests that a GNU md5sum file gives the `count` pieces from
// `firstPiece` on, in the table form of LoadDigestTable (entry j for the
// piece j after the first; a piece the file does not name keeps
// kDamagedDigest, so that it fails its check). The file is
// "<base>.md5" beside the pieces, else the first "*.md5" there that names
// the first piece; lines as md5sum writes them, in text or binary mode
// ("<hex>  <name>" or "<hex> *<name>"), or with --tag ("MD5 (<name>) = <hex>"),
// matched by the piece's file name. `*md5File` receives the file used;
// false, with no table, when there is none.
bool LoadMd5Digests(const std::string& firstPiece, int count, int* digestCount, char** digests,
                    std::string* md5File);
