#pragma once
// A merge host that plays the dialogs from a script: fixed inputs, answers
// for the prompts and boxes taken in order, and a record of every report.
#include <windows.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/MergeWorker.h"
#include "tests/ScriptedSplitHost.h"  // RecordedBox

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
    std::deque<int> fileExistsAnswers;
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

    void GetFirstPiecePath(char* buffer, int size) override { lstrcpynA(buffer, firstPiece.c_str(), size); }
    void GetPieceCountText(char* buffer, int size) override { lstrcpynA(buffer, countText.c_str(), size); }
    void GetDestDir(char* buffer, int size) override { lstrcpynA(buffer, dest.c_str(), size); }
    const char* GetDescriptorDir() override { return descriptorDir.c_str(); }
    int GetDigestCount() override { return digestCount; }
    const char* GetDigests() override { return digests.c_str(); }
    int64_t GetSourceLength() override { return sourceLength; }
    void StepProgress() override { ++steps; }
    void AddLogLine(const char* line) override { log.push_back(line); }
    int AskFileExists(const char* text) override
    {
        fileExistsTexts.push_back(text);
        return Take(fileExistsAnswers, IDCANCEL);
    }
    int AskNextPiece(std::string& path) override
    {
        nextPieceAsked.push_back(path);
        if (nextPieceAnswers.empty())
            return IDCANCEL;
        std::pair<int, std::string> answer = nextPieceAnswers.front();
        nextPieceAnswers.pop_front();
        path = answer.second;
        return answer.first;
    }
    void SetStatusText(const char* text) override { statuses.push_back(text); }
    void SetProgressRange(int maximum) override { ranges.push_back(maximum); }
    void SetProgressPos(int) override {}
    int ShowMessageBox(const char* text, UINT type) override
    {
        boxes.push_back({text, type});
        return Take(boxAnswers, IDABORT);
    }
    void OnJobEnded() override { ++endings; }
    bool IsStopRequested() override { return stopAtLogLines != 0 && log.size() >= stopAtLogLines; }

private:
    static int Take(std::deque<int>& answers, int otherwise)
    {
        if (answers.empty())
            return otherwise;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
