#pragma once
// Disk operations on paths, shared by the jobs, the dialogs and start-up.
// Paths are UTF-8 texts divided by framework/Path.h.
#include <cstdint>
#include <string>
#include <vector>

// The kinds GetPathKind tells apart.
enum PathKind { kPathMissing = 0, kPathFile = 1, kPathDirectory = 2 };

// Removes the trailing backslashes and slashes of `path` in place, then tells whether
// what is left names nothing, a file or a directory.
int GetPathKind(std::string& path);

// The length of the file `path` (not a directory); false when there is
// none or the system cannot tell.
bool FileLengthOf(const std::string& path, uint64_t* length);

// Creates every missing directory along `path`, never a drive root or a lone
// leading backslash; failures pass silently.
void MakeDirTree(const std::string& path);
// The directories along `path` that MakeDirTree would make: those not there.
std::vector<std::string> MissingDirectoriesAlong(const std::string& path);
// Removes those of `made` (from MissingDirectoriesAlong) that are empty,
// innermost first: what a job made for files it then did not write.
void RemoveEmptyDirectories(const std::vector<std::string>& made);

// True when the disk named by `root` (a drive letter and colon, a directory,
// or the empty text for the current disk) has at least `bytes` free for
// the calling user.
bool HasFreeSpace(const std::string& root, uint64_t bytes);
// The bytes free on that disk for the calling user; false when the system
// cannot tell.
bool FreeSpaceOf(const std::string& root, uint64_t* bytes);

// True when `path` lies on a fixed disk or a RAM disk: never a floppy, a
// CD, a removable or a network drive (nor a path of a share), the media
// where a job's pieces go one after the other.
bool IsOnFixedDisk(const std::string& path);

// What to say of `path` when a name in it is a device's or ends in a dot or
// a blank (FindNameFault), naming the path and that name; else empty.
std::string NameFaultRefusal(const std::string& path);

// The paths that a job makes whose length or names may refuse it, known
// before it makes anything: a split's descriptor and last piece (of a
// source named `base`, in `pieceCount` pieces), and a merge's output and
// the prefix of the pieces it reads.
std::vector<std::string> SplitMadePaths(const std::string& dest, const std::string& base, uint64_t pieceCount);
std::vector<std::string> MergeMadePaths(const std::string& dest, const std::string& firstPiece,
                                        const std::string& descriptorDir);
// What to say of the first of `paths` that is longer than a path (as the
// job's own report of it would say) or has a name fault (NameFaultRefusal);
// empty when none has. The callers ask it before they make the destination,
// so that nothing is made for a job that is then refused.
std::string MadePathsRefusal(const std::vector<std::string>& paths);

// Tests a destination typed by the user (`text`, which the test may
// shorten): a usable drive root, or a directory, made first when it is
// missing and nothing refuses it (a name fault, a name no folder may have,
// a text longer than a path). On refusal `refusal` receives the text to
// show (at most 255 characters, but a name fault's, which shows the whole
// path) and the result is false.
bool TestDestination(std::string& text, std::string* refusal);
