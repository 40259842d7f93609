#include "engine/SetRemoval.h"

#include "engine/PathHelpers.h"
#include "framework/File.h"
#include "framework/Utf8.h"

namespace {

bool SamePathText(const std::string& a, const std::string& b)
{
    std::wstring wa = Wide(GetFullPath(a.c_str())), wb = Wide(GetFullPath(b.c_str()));
    return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

std::string Counted(size_t count, const char* what)
{
    return std::to_string(count) + " " + what;
}

// Why `file` must not be removed beside `output`, whose identity is known;
// empty when it may.
std::string WhyKept(const std::string& file, const std::string& output, const FileIdentity& outputIdentity)
{
    if (SamePathText(file, output))
        return file + " is the joined file itself";
    FileIdentity identity;
    if (IdentityOf(file, &identity))
        return identity == outputIdentity ? file + " is the joined file " + output + " under another name"
                                          : std::string();
    return PathExists(file) ? "it cannot be told whether " + file + " is the joined file" : std::string();
}

}  // namespace

std::vector<std::string> SetFiles::InRemovalOrder() const
{
    std::vector<std::string> files = pieces;
    files.insert(files.end(), recovery.begin(), recovery.end());
    files.insert(files.end(), checkFiles.begin(), checkFiles.end());
    if (!descriptor.empty())
        files.push_back(descriptor);
    return files;
}

std::string SetFiles::Describe(size_t count) const
{
    std::vector<std::string> parts;
    size_t left = count;
    auto take = [&left](size_t available) {
        size_t taken = left < available ? left : available;
        left -= taken;
        return taken;
    };
    if (size_t n = take(pieces.size()))
        parts.push_back(Counted(n, "piece(s)"));
    if (size_t n = take(recovery.size()))
        parts.push_back(Counted(n, "recovery file(s)"));
    if (size_t n = take(checkFiles.size()))
        parts.push_back(Counted(n, "check file(s)"));
    if (!descriptor.empty() && take(1) == 1)
        parts.push_back("the descriptor");
    if (parts.empty())
        return "no file";
    std::string text = parts.front();
    for (size_t i = 1; i < parts.size(); ++i)
        text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

SetFiles FilesOfSet(const PieceSet& set)
{
    SetFiles files;
    for (int number : set.present) {
        std::string path = set.PiecePath(number);
        if (set.Contains(number) && !path.empty())
            files.pieces.push_back(path);
    }
    files.recovery = set.recoveryFiles;
    files.checkFiles = set.ownDigestFiles;
    files.descriptor = set.descriptor;
    return files;
}

std::string WhyPiecesStay(const MergeResult& result, const PieceSet& set, const std::string& output)
{
    const CheckTally& checks = result.checks;
    if (result.outcome != MergeOutcome::completed)
        return "the merge did not end whole";
    if (!checks.verifying)
        return "nothing was checked";
    if (checks.partial)
        return "only part of the set was joined";
    if (checks.failed != 0)
        return Counted(static_cast<size_t>(checks.failed), "piece(s) failed their check");
    if (checks.unchecked != 0)
        return Counted(static_cast<size_t>(checks.unchecked), "piece(s) have no digest of their own");
    if (checks.wholeFailed)
        return "the joined file's digest failed";
    if (!set.digests.ForWholeFile().empty() && !checks.wholeChecked)
        return "the joined file's digest was not checked";
    if (checks.lengthFailed)
        return "the joined length is not the source's";
    if (!checks.notNamed.empty())
        return checks.notNamed + " lies beside the set, and no check file names it";
    if (!set.unusable.empty())
        return set.unusable.front() + " names the set but gives no digest that can be checked";
    if (!set.unreadable.empty())
        return "the check file " + set.unreadable.front();
    // The length that the output must have: the source's, else what the
    // set's pieces hold together.
    uint64_t expected = 0;
    if (set.sourceLength >= 0) {
        expected = static_cast<uint64_t>(set.sourceLength);
    } else {
        for (const std::string& piece : FilesOfSet(set).pieces) {
            uint64_t size = 0;
            if (!FileLengthOf(piece, &size))
                return "the length of " + piece + " cannot be read";
            expected += size;
        }
    }
    uint64_t length = 0;
    if (!FileLengthOf(output, &length))
        return "the length of " + output + " cannot be read";
    if (length != expected)
        return output + " has " + std::to_string(length) + " bytes, the set " + std::to_string(expected);
    return std::string();
}

SetRemoval RemoveSetFiles(const std::vector<std::string>& files, const std::string& output)
{
    SetRemoval removal;
    FileIdentity outputIdentity;
    if (!IdentityOf(output, &outputIdentity)) {
        removal.refusal = "it cannot be told which file " + output + " is";
        return removal;
    }
    for (const std::string& file : files) {
        removal.refusal = WhyKept(file, output, outputIdentity);
        if (!removal.refusal.empty())
            return removal;
    }
    for (const std::string& file : files) {
        if (!DeleteFileW(Wide(file).c_str())) {
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                removal.failedFile = file;
                removal.osError = static_cast<LONG>(error);
                return removal;
            }
        }
        ++removal.removed;
    }
    return removal;
}
