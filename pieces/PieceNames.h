#pragma once
// Names of a piece set: the pieces "<base>.001", "<base>.002", ... and the
// descriptor "<base>.tarv.ini", side by side in one directory. Every piece
// name of the program is formed here. Sets made by other tools number their
// pieces with another width (GNU split's "-a 2" gives ".00", ".01", ...);
// a number that outgrows its width is written with all its digits, as
// ".1000" follows ".999".
#include <cstdint>
#include <string>

#include "framework/Path.h"

// The width of the numbers that Tarvell writes.
enum { kOwnPieceWidth = 3 };
// The naming of GNU split's numeric suffixes when no width is given: ".00"
// to ".89", then ".9000" to ".9899", then ".990000" to ".998999", and so
// on, so that the names still sort in the pieces' order. It stands in
// the place of a width wherever one is asked for.
enum { kGnuWideningNames = -1 };

// Divides a source path at its last '\\', '/' or ':'. The base name is what
// follows; the directory what precedes, without the separator unless it is
// a drive's colon ("C:movie.avi" lies in "C:"), and empty when there is no
// separator or it is the first character.
void SplitSourcePath(const std::string& sourcePath, std::string* baseName, std::string* sourceDir);

// "." and `number` in at least `width` digits, zeros in front (or as
// kGnuWideningNames names it).
std::string PieceSuffix(uint32_t number, int width = kOwnPieceWidth);

// The number that a piece's extension (".001", ".1000") gives, with the
// digits it is written in; false for an extension that is not a dot and 1
// to 9 digits.
bool ParsePieceSuffix(const std::string& ext, int* number, int* digits);

// The number whose PieceSuffix in `width` is `ext`: ".001" and ".1000" are
// numbers 1 and 1000 of width 3, ".01" and ".0001" are none; ".9000" is 90
// of kGnuWideningNames. False when `ext` is no name of that naming.
bool PieceNumberIn(const std::string& ext, int width, int* number);
bool IsSuffixOfWidth(const std::string& ext, int width);

// The prefix of the set that a job writes into `dir` from a source named
// `base`: the two joined by a '\\' whatever `dir` ends in (a drive's root
// "A:\\" gives "A:\\\\base", as it always has).
std::string PrefixIn(const std::string& dir, const std::string& base);

// The path of piece `number`: `prefix` and its suffix in `width`. Every
// piece name of the programs is formed here.
std::string PiecePathOf(const std::string& prefix, uint32_t number, int width = kOwnPieceWidth);
// The same, but false, leaving `name` empty, when it would exceed the
// longest path (kMaxPathUnits).
bool FormPieceName(std::string* name, const std::string& prefix, int number, int width = kOwnPieceWidth);
// Piece `number` of the set that PrefixIn(`dir`, `base`) names, with the
// same limit.
bool FormatPiecePath(std::string* out, const std::string& dir, const std::string& base, uint32_t number);

// A file that a job is writing, and that is not yet what its own name
// promises, carries this mark after that name until it is:
// "<name>.tarv-part". A kill at any moment then leaves nothing under the
// name itself that is not what the name says.
extern const char kMarkedSuffix[];
std::string MarkedPathOf(const std::string& path);
// Whether the file at `path` can carry the mark: a name longer than a file
// system takes (255 units) once marked is written under its own name.
bool MarkFits(const std::string& path);

// The descriptor of the set whose pieces `prefix` names: "<prefix>.tarv.ini".
std::string DescriptorPathOf(const std::string& prefix);
// The descriptor of the set that PrefixIn(`dir`, `base`) names, with the
// same limit.
bool FormatDescriptorPath(std::string* out, const std::string& dir, const std::string& base);

// The prefix that a piece's suffix completes to its path: the first piece's
// drive or, without one, the descriptor's directory; then its directory and
// file name.
std::string PiecePrefixFor(const PathParts& firstPiece, const std::string& descriptorDir);

// The number of the first piece: the digits that open its extension (0
// without any, or with more than 9).
int StartNumberFor(const PathParts& firstPiece);
// The same in the naming of `width`: ".9000" is 90 of GNU split's widening
// names.
int StartNumberIn(const PathParts& firstPiece, int width);

// True when the last extension of `path` is all digits (".001", ".1000").
bool IsPiecePath(const std::string& path);
