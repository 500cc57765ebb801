#pragma once
// SetupForm: the program's main window. It shows the ship name and the default install folder
// from the head of the package file, lets the user change the folder, offers Install, Restore
// backup and Close, and shows the progress of a running operation. It owns the install log,
// the install folder and the install-running flag, and is the engine's host: the engine's
// operations show and ask everything through it.
//
// The controls carry the names of the window's design (Label4, Edit1, Button4, ...) and are
// made in the design's creation order; handlers are named by control and event.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/host.h"
#include "engine/install/install_run.h"
#include "engine/install_state.h"
#include "ui/header_banner.h"
#include "ui/kit/application.h"
#include "ui/kit/button.h"
#include "ui/kit/edit.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"
#include "ui/kit/progress_bar.h"
#include "ui/kit/timer.h"
#include "ui/taskbar_progress.h"

namespace vantrim::ui {

class SetupForm : public kit::Form, public Host {
public:
    struct Settings {
        // Where SetupData.vtz is looked for, with a trailing backslash; empty: the folder of
        // the running program.
        std::string packageFolder;
        InstallOptions install = defaultInstallOptions();
        // The taskbar button's progress list; the system's unless a test gives its own.
        TaskbarListSource taskbarList = systemTaskbarList;
    };
    SetupForm();
    explicit SetupForm(Settings settings);

    InstallState& state() { return state_; }
    std::uint8_t glowLevel() const { return glowLevel_; }
    bool glowFalling() const { return glowFalling_; }
    const std::string& packageFolder() const { return packageFolder_; }

    // Event handlers.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormMouseDown(kit::MouseButton button, int x, int y);
    void cxGroupBox1MouseDown(kit::MouseButton button, int x, int y);
    void Edit1Change();
    void Edit1MouseEnter();
    void Edit1MouseLeave();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Timer1Timer();
    void Timer2Timer();

    // The host of the engine's operations.
    void status(const std::string& text) override;
    void pumpMessages() override;
    void waitForMessages(std::chrono::milliseconds timeout) override;
    std::chrono::steady_clock::time_point now() override;
    void notice(const std::string& text) override;
    int question(const std::string& text) override;
    OverwriteAnswer askOverwrite(const std::string& path, std::uint32_t stamp) override;
    void showLog() override;
    void setProgressPosition(std::int64_t position) override;
    void setProgressMin(std::int64_t minimum) override;
    void setProgressMax(std::int64_t maximum) override;
    void stepProgress() override;
    void setCursor(Cursor cursor) override;
    void setInstallCaption(const std::string& caption) override;
    void resetRunningLabelColour() override;
    void showRestoreButton(bool visible) override;
    std::string folderText() override;
    void setFolderText(const std::string& text) override;
    bool backupTicked() override;

private:
    // Declared before the controls: painting may read them while the controls are made.
    Settings settings_;
    std::string packageFolder_;
    InstallState state_;
    std::uint8_t glowLevel_ = 50;
    bool glowFalling_ = false;
    std::optional<kit::Application::BusyCursor> busy_;
    TaskbarProgress taskbar_;
    // What a running operation last reported for the status line and the progress bar. The
    // window shows it at the display's pace, not at every step: each step of a fast install
    // would otherwise cost a redraw of both and a trip through the message queue, several
    // times the step's own work under a slow window system.
    struct Progress {
        int min = 0, max = 100, position = 0;
    };
    Progress progress_;
    bool progressPending_ = false;
    std::optional<std::string> statusPending_;
    std::chrono::steady_clock::time_point lastPump_{};
    bool pumpDue_ = false;

public:
    // The controls, in creation order (later ones lie on top).
    HeaderBanner Image1;
    kit::Panel cxGroupBox1;
    kit::Label Label4;
    kit::Label Label3, Label5, Label6, Label7, Label8, Label10, Label9, Label11, Label2;
    kit::Edit Edit1;
    kit::Button Button5;
    kit::CheckBox CheckBox1;
    kit::Label cxLabel1, Label14;
    kit::ProgressBar ProgressBar1;
    kit::Label Label1;
    kit::Button Button4, Button6, Button3;
    kit::Timer Timer1, Timer2;

private:
    void bindEvents();
    // One step of the slide-in, and all the steps that are left.
    void slideStep();
    void slideIn();
    void showTaskbarProgress();
    // Shows the last reported status and progress now, if they are not shown yet.
    void showPendingProgress();
    void setProgress(Progress progress);
    // What a command does when it returns: takes the progress off the taskbar button, unless
    // the command was pressed while another operation ran.
    std::function<void()> clearTaskbarAfterOwnRun();
};

} // namespace vantrim::ui
