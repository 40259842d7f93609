#pragma once
// A merge host that plays the dialogs from a script: fixed inputs, answers
// for the prompts and boxes taken in order, and a record of every report.
#include <windows.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/MergeWorker.h"
#include "pieces/PieceSet.h"
#include "tests/ScriptedSplitHost.h"  // RecordedBox

// A set of `count` pieces from number `first` (the set's extent known
// only as the pieces given: no more, no fewer), with MD5 digests for the
// first `tableSize` of them from a table of 32-character entries
// (kDamagedDigest for a damaged line), and a source length (-1: none).
inline PieceSet TableSet(int first, int count, const char* table, int tableSize, int64_t sourceLength)
{
    PieceSet set;
    set.first = first;
    set.count = count;
    set.sourceLength = sourceLength;
    for (int i = 0; i < tableSize; ++i) {
        std::string hex(table + static_cast<size_t>(i) * 32, 32);
        if (hex == kDamagedDigest)
            hex.clear();
        set.digests.AddPiece(first + i, {DigestKind::md5, hex, "table entry " + std::to_string(i)});
    }
    return set;
}

class ScriptedMergeHost : public IMergeHost {
public:
    ScriptedMergeHost(std::string firstPiece_, std::string count_, std::string dest_,
                      std::string descriptorDir_ = "")
        : firstPiece(std::move(firstPiece_)), countText(std::move(count_)),
          dest(std::move(dest_)), descriptorDir(std::move(descriptorDir_)) {}

    std::string firstPiece, countText, dest, descriptorDir;
    std::string digests;  // packed entries of 32 characters
    int digestCount = 0;
    int64_t sourceLength = -1;

    // Answers, used up in order; when a list runs out the prompt is
    // cancelled and a box gets IDABORT.
    std::deque<FileExistsAnswer> fileExistsAnswers;
    std::deque<std::pair<int, std::string>> nextPieceAnswers;
    std::deque<int> boxAnswers;
    // The host asks the job to stop once this many log lines are in (0: never).
    size_t stopAtLogLines = 0;

    std::vector<std::string> log;
    std::vector<std::string> statuses;
    std::vector<RecordedBox> boxes;
    std::vector<std::string> fileExistsTexts;
    std::vector<std::string> nextPieceAsked;  // the expected names shown
    std::vector<int> ranges;
    int steps = 0;
    int endings = 0;

    void SetDigests(const std::vector<std::string>& hexes)
    {
        digests.clear();
        for (const std::string& hex : hexes)
            digests += hex.substr(0, 32);
        digestCount = static_cast<int>(hexes.size());
    }

    std::string GetFirstPiecePath() override { return firstPiece; }
    // The count field's text, as the dialog reads it: 0 for no count.
    int GetPieceCount() override
    {
        int count = 0;
        return ParsePieceCount(countText.c_str(), &count) ? count : 0;
    }
    std::string GetDestDir() override { return dest; }
    std::string GetDescriptorDir() override { return descriptorDir; }
    // The test's own set when it gave one; else a set whose table entry j
    // is the digest of piece j + 1, as a descriptor's are.
    const PieceSet& GetPieceSet() override
    {
        if (useSet)
            return set;
        // As a descriptor's set: from piece 1 (or 0, for a first piece
        // without a number) to the last piece the host names.
        int start = StartNumberFor(DividePath(firstPiece));
        int first = start == 0 ? 0 : 1;
        built = TableSet(first, start - first + GetPieceCount(), digests.c_str(), digestCount, sourceLength);
        return built;
    }
    PieceSet set;
    bool useSet = false;
    void StepProgress() override { ++steps; }
    void AddLogLine(const char* line) override { log.push_back(line); }
    FileExistsAnswer AskFileExists(const char* text) override
    {
        fileExistsTexts.push_back(text);
        if (fileExistsAnswers.empty())
            return FileExistsAnswer::cancel;
        FileExistsAnswer answer = fileExistsAnswers.front();
        fileExistsAnswers.pop_front();
        return answer;
    }
    // Recorded as the dialog's box, answered with IDABORT, IDRETRY or IDIGNORE.
    DiskFullAnswer AskDiskFull(const char* text) override
    {
        boxes.push_back({text, MB_ABORTRETRYIGNORE | MB_ICONWARNING});
        int answer = Take(boxAnswers, IDABORT);
        return answer == IDRETRY ? DiskFullAnswer::retry
               : answer == IDIGNORE ? DiskFullAnswer::ignore
                                    : DiskFullAnswer::abort;
    }
    bool AskNextPiece(std::string& path) override
    {
        nextPieceAsked.push_back(path);
        if (nextPieceAnswers.empty())
            return false;
        std::pair<int, std::string> answer = nextPieceAnswers.front();
        nextPieceAnswers.pop_front();
        if (answer.first != IDOK)
            return false;
        path = answer.second;
        return true;
    }
    void SetStatusText(const char* text) override { statuses.push_back(text); }
    void SetProgressRange(int maximum) override { ranges.push_back(maximum); }
    void SetProgressPos(int) override {}
    void SetBytesDone(uint64_t done, uint64_t total) override { bytes.push_back({done, total}); }
    std::vector<std::pair<uint64_t, uint64_t>> bytes;  // every SetBytesDone, in order
    void ShowMessageBox(const char* text, MessageKind kind) override
    {
        boxes.push_back({text, ScriptedSplitHost::BoxTypeOf(kind)});
    }
    void OnJobEnded() override { ++endings; }
    bool IsStopRequested() override { return stopAtLogLines != 0 && log.size() >= stopAtLogLines; }

private:
    PieceSet built;
    static int Take(std::deque<int>& answers, int otherwise)
    {
        if (answers.empty())
            return otherwise;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
