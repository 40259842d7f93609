#pragma once
// How a job compares what it computed with the digests that a set's files
// give, and how it sums the comparisons up in its closing line. No closing
// line says success unless every piece of the whole set was proved: each
// by its own digests, or all at once by a digest of the joined file.
#include <string>
#include <vector>

#include "pieces/MultiDigest.h"
#include "pieces/SetDigests.h"

enum class PieceCheck { matched, failed, noDigest };

// Compares a piece's digests with those expected of it (null: none);
// `prefix` receives its log line's opening: "MD5 OK : ", "MD5+SHA256 OK : ",
// "SHA256 FAILED : <computed hex> *" or "NO DIGEST : ".
PieceCheck CheckPiece(const std::vector<ExpectedDigest>* expected, const CMultiDigest& computed,
                      std::string* prefix);

// One log line for each digest of the whole file:
// "SHA256 OK : <file> (<origin>)" or
// "SHA256 FAILED : <computed hex> * <file> (<origin> gives <hex>)".
// True when every one matched.
bool CheckWholeFile(const std::vector<ExpectedDigest>& expected, const CMultiDigest& computed,
                    const std::string& file, std::vector<std::string>* lines);

// What a job's checks came to.
struct CheckTally {
    bool verifying = false;   // there was something to compare with
    int count = 0;            // pieces the job took
    int failed = 0;           // pieces whose digests failed (or that could not be read)
    int unchecked = 0;        // pieces that no digest names
    bool lengthFailed = false;
    bool wholeChecked = false;  // the joined file's digests were compared
    bool wholeFailed = false;
    // The job took part of the set only: its pieces `from` to `to`
    // (names), of the set's `setCount`.
    bool partial = false;
    std::string from, to;
    int setCount = 0;
    // A piece lies beside a set that check files alone describe, and they
    // do not name it: the set and its digests disagree.
    std::string notNamed;
    const char* verb = "joined";  // what the job did with the pieces
    unsigned pieceKinds = 0;      // the kinds of the pieces' digests (bits of KindBit)
};

// "MD5", "MD5+SHA256", ...: the kinds of `kinds`, in a fixed order.
std::string KindNames(unsigned kinds);

// The closing line of a merge or a check.
std::string ClosingLine(const CheckTally& tally);
// True when the closing line says success.
bool ProvedWhole(const CheckTally& tally);
