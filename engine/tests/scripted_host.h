#pragma once
// A host for engine tests: it answers questions and overwrite prompts from a script and
// records everything the engine shows, in order. Its clock is a counter that moves only when
// the engine waits, so pacing is checked without wall time.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/host.h"

namespace vantrim::testing {

class ScriptedHost : public Host {
public:
    // Everything the engine did to its window, one text per call, in order.
    std::vector<std::string> events;
    std::vector<std::string> prompts;    // "path|stamp" of each overwrite prompt
    std::deque<OverwriteAnswer> overwriteAnswers;
    std::deque<int> questionAnswers;
    std::vector<std::chrono::milliseconds> waits;
    std::string folder;
    bool backup = false;
    std::function<void()> onPump;
    std::chrono::steady_clock::time_point clock{};

    void status(const std::string& text) override { events.push_back("status " + text); }
    void pumpMessages() override {
        ++pumps;
        if (onPump) onPump();
    }
    void waitForMessages(std::chrono::milliseconds timeout) override {
        waits.push_back(timeout);
        clock += timeout;
    }
    std::chrono::steady_clock::time_point now() override { return clock; }
    void notice(const std::string& text) override { events.push_back("notice " + text); }
    int question(const std::string& text) override {
        events.push_back("question " + text);
        if (questionAnswers.empty()) return kResultNo;
        const int answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    OverwriteAnswer askOverwrite(const std::string& path, std::uint32_t stamp) override {
        prompts.push_back(path + "|" + std::to_string(stamp));
        events.push_back("prompt " + path);
        if (overwriteAnswers.empty()) return {kResultCancel, true};
        const OverwriteAnswer answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }
    void showLog() override { events.push_back("log viewer"); }
    void setProgressPosition(std::int64_t p) override { events.push_back("progress position " + std::to_string(p)); }
    void setProgressMin(std::int64_t m) override { events.push_back("progress min " + std::to_string(m)); }
    void setProgressMax(std::int64_t m) override { events.push_back("progress max " + std::to_string(m)); }
    void stepProgress() override { events.push_back("progress step"); }
    void setCursor(Cursor c) override { events.push_back(c == Cursor::Hourglass ? "cursor hourglass" : "cursor default"); }
    void setInstallCaption(const std::string& caption) override { events.push_back("caption " + caption); }
    void resetRunningLabelColour() override { events.push_back("label black"); }
    void showRestoreButton(bool visible) override { events.push_back(visible ? "restore shown" : "restore hidden"); }
    std::string folderText() override { return folder; }
    void setFolderText(const std::string& text) override {
        events.push_back("folder " + text);
        folder = text;
    }
    bool backupTicked() override { return backup; }

    // The events that start with the prefix, in order.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    int pumps = 0;
};

} // namespace vantrim::testing
