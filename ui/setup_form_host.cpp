// SetupForm as the engine's host: what the operations show and ask goes to the window's own
// controls, the message boxes, the overwrite prompt and the log viewer.
#include <algorithm>
#include <climits>

#include "ui/ask_user_form.h"
#include "ui/kit/message_box.h"
#include "ui/kit/system_look.h"
#include "ui/log_form.h"
#include "ui/setup_form.h"

namespace vantrim::ui {
namespace {

int toBarValue(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

// The display's pace while an operation reports its steps: 40 times a second.
constexpr std::chrono::milliseconds kFrame{25};

} // namespace

void SetupForm::status(const std::string& text) { statusPending_ = text; }

void SetupForm::pumpMessages() {
    // Pending messages run once about a frame has passed since they last ran (or at once after
    // a wait that a message ended): often enough for a click, a drag or a repaint to be
    // answered at once, and the status and progress are shown then.
    if (!pumpDue_ && std::chrono::steady_clock::now() - lastPump_ < kFrame) return;
    pumpDue_ = false;
    showPendingProgress();
    if (kit::Application* application = kit::Application::current()) application->processMessages();
    lastPump_ = std::chrono::steady_clock::now();
}

void SetupForm::waitForMessages(std::chrono::milliseconds timeout) {
    // The run pauses: what it last reported shows while it waits.
    showPendingProgress();
    const auto milliseconds = static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 0, INFINITE - 1));
    if (MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_TIMEOUT)
        pumpDue_ = true;
}

std::chrono::steady_clock::time_point SetupForm::now() { return std::chrono::steady_clock::now(); }

void SetupForm::notice(const std::string& text) {
    showPendingProgress();
    // Every notice of an operation tells of something that did not go as asked: a refused
    // folder, a missing package, a failed install or removal.
    kit::notice(text, kit::NoticeKind::Failure);
}

int SetupForm::question(const std::string& text) {
    showPendingProgress();
    return kit::question(text);
}

OverwriteAnswer SetupForm::askOverwrite(const std::string& path, std::uint32_t stamp) {
    showPendingProgress();
    return askUserOverwrite(path, stamp);
}

void SetupForm::showLog() {
    showPendingProgress();
    showLogForm(state_.log.lines());
}

void SetupForm::setProgress(Progress progress) {
    // Kept within its range, as the bar keeps its own.
    progress.position = progress.position < progress.min   ? progress.min
                        : progress.position > progress.max ? progress.max
                                                           : progress.position;
    progress_ = progress;
    progressPending_ = true;
}

void SetupForm::setProgressPosition(std::int64_t position) {
    setProgress({progress_.min, progress_.max, toBarValue(position)});
}

void SetupForm::setProgressMin(std::int64_t minimum) {
    setProgress({toBarValue(minimum), progress_.max, progress_.position});
}

void SetupForm::setProgressMax(std::int64_t maximum) {
    setProgress({progress_.min, toBarValue(maximum), progress_.position});
}

void SetupForm::stepProgress() {
    setProgress({progress_.min, progress_.max, progress_.position == INT_MAX ? INT_MAX : progress_.position + 1});
}

void SetupForm::showPendingProgress() {
    if (statusPending_) {
        Label1.setText(*statusPending_);
        statusPending_.reset();
    }
    if (progressPending_) {
        progressPending_ = false;
        ProgressBar1.setRange(progress_.min, progress_.max);
        ProgressBar1.setPosition(progress_.position);
        showTaskbarProgress();
    }
}

void SetupForm::showTaskbarProgress() {
    const std::int64_t minimum = ProgressBar1.min();
    taskbar_.show(handle(), ProgressBar1.position() - minimum, ProgressBar1.max() - minimum);
}

void SetupForm::setCursor(Cursor cursor) {
    showPendingProgress();
    if (cursor == Cursor::Hourglass) {
        if (!busy_) busy_.emplace();
    } else {
        busy_.reset();
    }
}

void SetupForm::setInstallCaption(const std::string& caption) { Button4.setText(caption); }

void SetupForm::resetRunningLabelColour() {
    // Black on the white panel; in high contrast the scheme's text colour, on the scheme's
    // background.
    Label14.setColour(kit::highContrast() ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0, 0, 0));
}

void SetupForm::showRestoreButton(bool visible) { Button6.setVisible(visible); }

std::string SetupForm::folderText() { return Edit1.text(); }

void SetupForm::setFolderText(const std::string& text) { Edit1.setText(text); }

bool SetupForm::backupTicked() { return CheckBox1.checked(); }

} // namespace vantrim::ui
