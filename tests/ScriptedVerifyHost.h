#pragma once
// A check host that records the log and the boxes, and never stops.
#include <string>
#include <vector>

#include "engine/VerifyWorker.h"
#include "tests/ScriptedSplitHost.h"  // RecordedBox

class ScriptedVerifyHost : public IVerifyHost {
public:
    std::vector<std::string> log;
    std::vector<RecordedBox> boxes;
    void AddLogLine(const char* line) override { log.push_back(line); }
    void SetStatusText(const char*) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
    void SetBytesDone(uint64_t, uint64_t) override {}
    void ShowMessageBox(const char* text, MessageKind kind) override
    {
        boxes.push_back({text, ScriptedSplitHost::BoxTypeOf(kind)});
    }
    void OnJobEnded() override {}
    bool IsStopRequested() override { return false; }
};
