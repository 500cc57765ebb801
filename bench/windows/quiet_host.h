#pragma once
// A host for the benchmark programs: no window, no waiting. Questions get a fixed answer, the
// overwrite prompt says Yes, notices go to stderr.
#include <windows.h>

#include <cstdio>
#include <string>

#include "engine/host.h"

namespace vantrim {

class QuietHost : public Host {
public:
    QuietHost(std::string folder, bool backup) : folder_(std::move(folder)), backup_(backup) {}

    void status(const std::string&) override {}
    void pumpMessages() override {}
    void waitForMessages(std::chrono::milliseconds timeout) override { Sleep(static_cast<DWORD>(timeout.count())); }
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void notice(const std::string& text) override { std::fprintf(stderr, "notice: %s\n", text.c_str()); }
    // Yes to erasing a folder before a restore; No to viewing a log.
    int question(const std::string& text) override { return text.rfind("WARNING", 0) == 0 ? kResultYes : kResultNo; }
    OverwriteAnswer askOverwrite(const std::string&, std::uint32_t) override { return {kResultYes, false}; }
    void showLog() override {}
    void setProgressPosition(std::int64_t) override {}
    void setProgressMin(std::int64_t) override {}
    void setProgressMax(std::int64_t) override {}
    void stepProgress() override {}
    void setCursor(Cursor) override {}
    void setInstallCaption(const std::string&) override {}
    void resetRunningLabelColour() override {}
    void showRestoreButton(bool) override {}
    std::string folderText() override { return folder_; }
    void setFolderText(const std::string& text) override { folder_ = text; }
    bool backupTicked() override { return backup_; }

private:
    std::string folder_;
    bool backup_;
};

} // namespace vantrim
