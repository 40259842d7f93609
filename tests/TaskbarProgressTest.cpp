// The progress on a window's taskbar button: what the shell's taskbar list
// is told, and when; a real window, a recording list (the shell's shows
// nothing a test can read), and the shell's own where the system has one.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "framework/TaskbarProgress.h"
#include "tests/RecordingTaskbarList.h"

namespace {

using State = CTaskbarProgress::State;

// A plain top-level window of the calling thread, gone with the object.
class PlainWindow {
public:
    PlainWindow()
        : m_wnd(CreateWindowExW(0, L"STATIC", L"taskbar", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr))
    {
    }
    ~PlainWindow() { DestroyWindow(m_wnd); }
    HWND Get() const { return m_wnd; }

private:
    HWND m_wnd;
};

// The calls as text, in order: "init", "state normal", "value 3/10".
std::vector<std::string> Told(const RecordingTaskbarList& list, HWND window)
{
    std::vector<std::string> told;
    for (const RecordingTaskbarList::Call& call : list.Calls()) {
        std::string text = call.what;
        if (call.what == "value")
            text += " " + std::to_string(call.done) + "/" + std::to_string(call.total);
        if (call.what != "init" && call.window != window)
            text += " (another window)";
        told.push_back(text);
    }
    return told;
}

}  // namespace

TEST(TaskbarProgress, TheShellsMessageIsTheRegisteredOne)
{
    UINT message = CTaskbarProgress::ButtonCreatedMessage();
    EXPECT_EQ(RegisterWindowMessageW(L"TaskbarButtonCreated"), message);
    EXPECT_GE(message, 0xC000u) << "a registered message";
}

// Nothing reaches the shell before it has said that the button exists;
// then the button is shown what was set so far.
TEST(TaskbarProgress, TheListIsTakenOnlyWhenTheButtonExists)
{
    PlainWindow window;
    RecordingTaskbarList list;
    int asked = 0;
    {
        CTaskbarProgress progress;
        progress.SetListSource([&] {
            ++asked;
            return list.Take();
        });
        progress.Attach(window.Get());
        progress.SetState(State::normal);
        progress.SetValue(3, 10);
        EXPECT_EQ(0, asked);
        EXPECT_FALSE(progress.HasList());

        progress.OnButtonCreated();
        EXPECT_EQ(1, asked);
        EXPECT_TRUE(progress.HasList());
        EXPECT_EQ((std::vector<std::string>{"init", "state normal", "value 3/10"}), Told(list, window.Get()));
        EXPECT_EQ(1, list.Held());
    }
    EXPECT_EQ(0, list.Held()) << "the list is let go with the object";
}

// After Explorer restarts, the shell makes the button anew and says so
// again: a new list is taken, the old one let go, and the new button shows
// where the job is.
TEST(TaskbarProgress, AButtonMadeAnewIsToldAgain)
{
    PlainWindow window;
    RecordingTaskbarList first, second;
    RecordingTaskbarList* next = &first;
    CTaskbarProgress progress;
    progress.SetListSource([&] { return next->Take(); });
    progress.Attach(window.Get());
    progress.OnButtonCreated();
    progress.SetState(State::error);
    progress.SetValue(7, 9);

    next = &second;
    progress.OnButtonCreated();
    EXPECT_EQ(0, first.Held());
    EXPECT_EQ(1, second.Held());
    EXPECT_EQ((std::vector<std::string>{"init", "state none", "state error", "value 7/9"}), Told(first, window.Get()));
    EXPECT_EQ((std::vector<std::string>{"init", "state error", "value 7/9"}), Told(second, window.Get()));

    progress.Detach();
    EXPECT_EQ(0, second.Held());
    EXPECT_FALSE(progress.HasList());
}

// Each step of a row, from a button that shows nothing, and what the button
// is told for it.
TEST(TaskbarProgress, WhatTheButtonIsToldStepByStep)
{
    struct Step {
        const char* call;  // "normal", "error", "none", or "value D/T"
        std::vector<std::string> told;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a job that ends well",
         {{"normal", {"state normal"}},
          {"value 0/0", {}},  // no range yet: no value
          {"value 1/4", {"value 1/4"}},
          {"value 1/4", {}},  // the same again: nothing new
          {"value 4/4", {"value 4/4"}},
          {"none", {"state none"}}}},
        {"an error keeps the value, red",
         {{"normal", {"state normal"}},
          {"value 2/5", {"value 2/5"}},
          {"error", {"state error", "value 2/5"}},
          {"value 3/5", {"value 3/5"}},
          {"error", {}},
          {"none", {"state none"}}}},
        {"a value set while nothing shows waits; going back to nothing forgets it",
         {{"value 1/2", {}},
          {"none", {}},
          {"normal", {"state normal", "value 1/2"}},
          {"none", {"state none"}},
          {"normal", {"state normal"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlainWindow window;
        RecordingTaskbarList list;
        CTaskbarProgress progress;
        progress.SetListSource([&] { return list.Take(); });
        progress.Attach(window.Get());
        progress.OnButtonCreated();
        size_t seen = Told(list, window.Get()).size();  // init and the state none
        for (const Step& step : c.steps) {
            std::string call = step.call;
            unsigned long long done = 0, total = 0;
            if (std::sscanf(step.call, "value %llu/%llu", &done, &total) == 2)
                progress.SetValue(done, total);
            else
                progress.SetState(call == "normal" ? State::normal : call == "error" ? State::error : State::none);
            std::vector<std::string> told = Told(list, window.Get());
            EXPECT_EQ(step.told, std::vector<std::string>(told.begin() + static_cast<long>(seen), told.end()))
                << "after " << call;
            seen = told.size();
        }
    }
}

// Where there is no taskbar list (Windows before 7, no shell, no COM on the
// thread), or it cannot start, the window shows nothing and nothing fails.
TEST(TaskbarProgress, WithoutAListNothingIsShownAndNothingFails)
{
    PlainWindow window;
    {
        CTaskbarProgress progress;
        progress.SetListSource([] { return static_cast<ITaskbarList3*>(nullptr); });
        progress.Attach(window.Get());
        progress.OnButtonCreated();
        progress.SetState(State::normal);
        progress.SetValue(1, 2);
        EXPECT_FALSE(progress.HasList());
        EXPECT_EQ(State::normal, progress.GetState());
    }
    RecordingTaskbarList failing;
    failing.FailInit();
    {
        CTaskbarProgress progress;
        progress.SetListSource([&] { return failing.Take(); });
        progress.Attach(window.Get());
        progress.OnButtonCreated();
        progress.SetState(State::error);
        EXPECT_FALSE(progress.HasList());
    }
    EXPECT_EQ((std::vector<std::string>{"init"}), Told(failing, window.Get()));
    EXPECT_EQ(0, failing.Held()) << "a list that did not start is let go at once";
}

// The shell's own list, made by COM in the window thread's apartment. The
// system here offers one (Wine's takes every call and shows nothing), and
// every call goes through it without failing.
TEST(TaskbarProgress, TheShellsOwnList)
{
    bool hadList = false;
    std::thread window([&] {
        HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            PlainWindow plain;
            CTaskbarProgress progress;
            progress.Attach(plain.Get());
            progress.OnButtonCreated();
            progress.SetState(State::normal);
            progress.SetValue(1, 3);
            progress.SetState(State::error);
            progress.SetState(State::none);
            hadList = progress.HasList();
        }
        if (SUCCEEDED(apartment))
            CoUninitialize();
    });
    window.join();
    EXPECT_TRUE(hadList);
}
