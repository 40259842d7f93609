#pragma once
// A split host that plays the main dialog from a script: it hands the
// worker fixed inputs and records every report in order.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/SplitWorker.h"

// A message as the dialog shows it: the box type it would use.
struct RecordedBox {
    std::string text;
    UINT type;
    bool operator==(const RecordedBox& other) const
    {
        return text == other.text && type == other.type;
    }
};

class ScriptedSplitHost : public ISplitHost {
public:
    ScriptedSplitHost(std::string source_, std::string dest_, uint64_t pieceSize_)
        : source(std::move(source_)), dest(std::move(dest_)), pieceSize(pieceSize_) {}

    std::string source, dest;
    uint64_t pieceSize;
    // The host asks the job to stop from this progress report on (1 = first).
    int stopAtProgress = 0;
    bool resume = false;
    bool sourceDigest = false;

    std::vector<std::string> statuses;
    std::vector<int> ranges;
    std::vector<int> positions;
    std::vector<RecordedBox> boxes;
    int endings = 0;
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    ~ScriptedSplitHost() { CloseHandle(ended); }

    std::string GetSourcePath() override { return source; }
    std::string GetDestDir() override { return dest; }
    uint64_t GetPieceSize() override { return pieceSize; }
    bool ResumesSet() override { return resume; }
    bool WritesSourceDigest() override { return sourceDigest; }
    void SetStatusText(const char* text) override { statuses.push_back(text); }
    void SetProgressRange(int maximum) override { ranges.push_back(maximum); }
    void SetProgressPos(int position) override { positions.push_back(position); }
    void SetBytesDone(uint64_t done, uint64_t total) override { bytes.push_back({done, total}); }
    std::vector<std::pair<uint64_t, uint64_t>> bytes;  // every SetBytesDone, in order
    void ShowMessageBox(const char* text, MessageKind kind) override
    {
        boxes.push_back({text, BoxTypeOf(kind)});
    }
    static UINT BoxTypeOf(MessageKind kind)
    {
        return kind == MessageKind::done ? MB_ICONINFORMATION : MB_OK;
    }
    void OnJobEnded() override
    {
        ++endings;
        SetEvent(ended);
    }
    bool IsStopRequested() override
    {
        return stopAtProgress > 0 && static_cast<int>(positions.size()) >= stopAtProgress;
    }
};
