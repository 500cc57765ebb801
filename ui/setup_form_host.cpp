// SetupForm as the engine's host: what the operations show and ask goes to the window's own
// controls, the message boxes, the overwrite prompt and the log viewer.
#include <algorithm>
#include <climits>

#include "ui/ask_user_form.h"
#include "ui/kit/message_box.h"
#include "ui/log_form.h"
#include "ui/setup_form.h"

namespace vantrim::ui {
namespace {

int toBarValue(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

} // namespace

void SetupForm::status(const std::string& text) { Label1.setText(text); }

void SetupForm::pumpMessages() {
    if (kit::Application* application = kit::Application::current()) application->processMessages();
}

void SetupForm::waitForMessages(std::chrono::milliseconds timeout) {
    const auto milliseconds = static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 0, INFINITE - 1));
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

std::chrono::steady_clock::time_point SetupForm::now() { return std::chrono::steady_clock::now(); }

void SetupForm::notice(const std::string& text) { kit::notice(text); }

int SetupForm::question(const std::string& text) { return kit::question(text); }

OverwriteAnswer SetupForm::askOverwrite(const std::string& path, std::uint32_t stamp) {
    return askUserOverwrite(path, stamp);
}

void SetupForm::showLog() { showLogForm(state_.log); }

void SetupForm::setProgressPosition(std::int64_t position) {
    ProgressBar1.setPosition(toBarValue(position));
    showTaskbarProgress();
}

void SetupForm::setProgressMin(std::int64_t minimum) {
    ProgressBar1.setRange(toBarValue(minimum), ProgressBar1.max());
    showTaskbarProgress();
}

void SetupForm::setProgressMax(std::int64_t maximum) {
    ProgressBar1.setRange(ProgressBar1.min(), toBarValue(maximum));
    showTaskbarProgress();
}

void SetupForm::stepProgress() {
    ProgressBar1.setPosition(ProgressBar1.position() + 1);
    showTaskbarProgress();
}

void SetupForm::showTaskbarProgress() {
    const std::int64_t minimum = ProgressBar1.min();
    taskbar_.show(handle(), ProgressBar1.position() - minimum, ProgressBar1.max() - minimum);
}

void SetupForm::setCursor(Cursor cursor) {
    if (cursor == Cursor::Hourglass) {
        if (!busy_) busy_.emplace();
    } else {
        busy_.reset();
    }
}

void SetupForm::setInstallCaption(const std::string& caption) { Button4.setText(caption); }

void SetupForm::resetRunningLabelColour() { Label14.setColour(RGB(0, 0, 0)); }

void SetupForm::showRestoreButton(bool visible) { Button6.setVisible(visible); }

std::string SetupForm::folderText() { return Edit1.text(); }

bool SetupForm::backupTicked() { return CheckBox1.checked(); }

} // namespace vantrim::ui
