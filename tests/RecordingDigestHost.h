#pragma once
// A digest job's host that keeps what the job reports, in the order it
// reports it, and asks the job to stop once a given number of files have
// been reported. Every call comes from the thread that runs RunDigests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/DigestWorker.h"

class RecordingDigestHost : public IDigestHost {
public:
    std::vector<std::string> lines;  // a digest or an error, in the order reported
    std::vector<std::pair<uint64_t, uint64_t>> bytes;  // done and total, as told
    std::vector<std::string> boxes;
    int ended = 0;
    int stopAfter = -1;  // reports before the stop is asked for; -1: never

    void DigestDone(int index, const char* hex) override
    {
        lines.push_back(std::to_string(index) + " " + hex);
    }
    void DigestFailed(int index, const char* text) override
    {
        lines.push_back(std::to_string(index) + " " + text);
    }
    void SetStatusText(const char*) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
    void SetBytesDone(uint64_t done, uint64_t total) override { bytes.emplace_back(done, total); }
    void ShowMessageBox(const char* text, MessageKind) override { boxes.push_back(text); }
    void OnJobEnded() override { ++ended; }
    bool IsStopRequested() override { return stopAfter >= 0 && static_cast<int>(lines.size()) >= stopAfter; }
};
