#pragma once
// Which PAR2 files lie beside a set. par2's own rule: the index NAME.par2
// and the volumes NAME.*.par2 in its folder. Names are compared as Windows
// compares file names, without regard to case.
#include <string>
#include <vector>

#include "recovery/Par2Reader.h"

// Full paths of NAME.par2 (first, when it is there) and of every
// NAME.*.par2 in `dir`, the latter in name order.
std::vector<std::string> Par2FilesNamed(const std::string& dir, const std::string& name);

// The sets, read from the PAR2 files in `dir`, of which one of `pieceNames`
// is a file. The files read are those named after a piece or after a part
// of its name that ends before a dot, with their volumes: for "a.bin.001",
// a.bin.001.par2, a.bin.par2 and a.par2 and the volumes of each.
std::vector<Par2ReadSet> FindPar2SetsFor(const std::string& dir, const std::vector<std::string>& pieceNames);
