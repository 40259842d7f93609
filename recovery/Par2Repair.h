#pragma once
// A PAR2 set checked against the files on the disk and, when its recovery
// slices reach, repaired in place.
//
// A repair writes each file that is not whole anew under a marked name,
// NAME.tarv-part (the name an unfinished output has everywhere in the
// program): its good slices copied from the file as it is, the missing
// ones rebuilt. Only when every rebuilt slice matches its checksum, every
// file written matches its MD5 and the caller's own proof, is anything
// renamed: the damaged file is kept aside as NAME.damaged (the user's
// bytes are never thrown away: the damage may be a newer version, or the
// one copy of something), and the part takes its name. When the recovery
// slices cannot rebuild everything, or a part or a name aside could not be
// made (MadeNameFit), nothing is written at all. Runs on the
// calling thread (the scan on threads of its own, joined before it returns).
#include <cstddef>
#include <string>
#include <vector>

#include "recovery/DamageScan.h"
#include "recovery/Gf16Solver.h"
#include "recovery/Par2Set.h"
#include "recovery/SliceRebuild.h"

struct Par2SetCheck {
    Par2Set set;
    std::vector<std::string> paths;  // where each file of the set is looked for
    // Where each is read: its path, or the other name in the folder that a
    // missing file was found under whole (renamed: a repair gives it its
    // name back, as par2 does with a file it is shown).
    std::vector<std::string> readFrom;
    Par2Damage damage;
    std::vector<uint32_t> missing;   // the input slices a repair must rebuild
    RepairPlan plan;                 // how, when `repairable`
    bool whole = false;              // every file is there, of its length, every slice good
    bool repairable = false;         // whole, or the recovery slices rebuild every missing slice

    size_t RecoverySlices() const { return set.recovery.size(); }
};

// Where a file of the set lies: its name in `dir`, '/' read as '\\'.
std::string Par2FilePath(const std::string& dir, const std::string& name);

// Scans the set's files in `dir`, looks for each missing one under another
// name there (a file of its length whose slices are all good), and solves
// for the missing slices.
Par2SetCheck CheckPar2Set(const Par2Set& set, const std::string& dir, unsigned threads);

// What proves a rebuilt file beyond its MD5 in the set: the digests that
// other files give it. Called on the repairing thread.
class IRebuiltFileProof {
public:
    virtual ~IRebuiltFileProof() = default;
    // Whether the file written for set.files[file], at `path`, holds what
    // it must; `why` says what did not hold.
    virtual bool Prove(size_t file, const std::string& path, std::string* why) = 0;
};

enum class Par2RepairOutcome {
    whole,      // nothing to repair
    repaired,   // every file that was not whole is, and the damaged ones are kept aside
    notEnough,  // the recovery slices cannot rebuild the missing ones: nothing written
    failed,     // a file could not be read or written, or a check failed: nothing changed
};

struct Par2RepairResult {
    Par2RepairOutcome outcome = Par2RepairOutcome::failed;
    std::string error;                   // for failed
    std::vector<size_t> rebuilt;         // the files written anew
    std::vector<std::string> keptAside;  // where the damaged ones went
    std::vector<size_t> renamedBack;     // the files found under another name
};

// The marked names, for the files of a set at `path`.
std::string RebuiltPartPath(const std::string& path);
// NAME.damaged, or NAME.damaged-2, -3 ... when that is taken.
std::string DamagedAsidePath(const std::string& path);

Par2RepairResult RepairPar2Set(const Par2SetCheck& check, IRebuiltFileProof* proof,
                               const SliceRebuildLimits& limits = SliceRebuildLimits());
