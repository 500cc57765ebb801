/*
 * Shows a log's lines in a text area of a modal dialog, with a bottom panel holding "Save to file"
 * and "Close". The text area gets the lines joined by logText, while Save writes the stored lines
 * through saveLog, so edits in the text area are never saved. Close sets the modal result, and
 * Escape does the same through the cancel button. The window's height is refitted to the monitor's
 * work area at creation and on each dpi change.
 */
#include "ui/log_form.h"

#include <algorithm>

#include "formats/file_stream.h"

namespace vantrim::ui {
namespace {

constexpr const char* kCaption = "Log details ...";
constexpr const char* kSaveText = "Save to file";
constexpr const char* kCloseText = "Close";
constexpr const char* kLogName = "Install log";   // the text area, to a screen reader
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kSaveFilter = "Log Files (*.log)|*.log|All Files (*.*)|*.*";
constexpr const char* kSaveExtension = "log";
constexpr const char* kSaveFolder = "c:\\";
constexpr int kCloseResult = 1;

// The layout, in pixels at 96 dpi.
constexpr int kClientWidth = 736, kClientHeight = 615;
constexpr int kPanelHeight = 41;
constexpr int kMinimumClientHeight = 200;
constexpr int kButtonTop = 9, kButtonWidth = 75, kButtonHeight = 25;

kit::Button::Args button(const char* text, int left) {
    // Both buttons share top and size and differ only in left: Close at 648 sits one button width
    // (75) plus 6 pixels right of Save at 567.
    return {.text = text, .place = {.bounds = {left, kButtonTop, kButtonWidth, kButtonHeight}, .tabStop = true}};
}

} // namespace

std::string logText(const std::vector<std::string>& log) {
    std::size_t size = 0;
    // Two bytes per line for CR LF, so the reserve is exact: lines "ab" and "c" give 7 bytes,
    // "ab\r\nc\r\n".
    for (const std::string& line : log) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : log) text.append(line).append(kLineEnd);
    return text;
}

void saveLog(const std::vector<std::string>& log, const std::string& path) {
    // The file is opened before the text is built, so a failed open raises before any work on the
    // log.
    FileStream file(path, OpenMode::Create);
    const std::string text = logText(log);
    file.writeExact(text.data(), text.size());
}

LogForm::LogForm(const std::vector<std::string>& log)
    : Form({.className = "TLogForm",
            .caption = kCaption,
            .clientWidth = kClientWidth,
            .clientHeight = kClientHeight,
            .font = {"Tahoma", 11},
            .systemMenu = false,
            .position = kit::Position::ScreenCentre,
            .dialog = true}),
      log_(log),
      Panel1(body(), {.place = {.bounds = {0, 0, kClientWidth, kPanelHeight}, .align = kit::Align::Bottom}}),
      Memo1(body(), {.place = {.align = kit::Align::Client, .tabStop = true}}),
      Button2(Panel1, button(kSaveText, 567)),
      Button1(Panel1, button(kCloseText, 648)),
      SaveDialog1({.filter = kSaveFilter, .defaultExtension = kSaveExtension, .initialFolder = kSaveFolder}) {
    Button1.onClick = [this] { Button1Click(); };
    Button2.onClick = [this] { Button2Click(); };
    setTabOrder({&Memo1, &Button2, &Button1});
    Memo1.setAccessibleName(kLogName);
    setActiveControl(Memo1);
    // Escape closes the viewer as "Close" does.
    setCancelButton(&Button1);
    Memo1.setText(logText(log_));
    fitToScreen();
}

void LogForm::fitToScreen() {
    MONITORINFO monitor{sizeof monitor};
    GetMonitorInfoA(MonitorFromWindow(handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int frame = outerHeight() - clientHeight();
    const int room = kit::unscale(monitor.rcWork.bottom - monitor.rcWork.top, dpi()) - frame;
    // The client height lies between 200 and 615: a 600-unit work area with a 30-unit frame gives
    // 570, and a 150-unit one gives 200.
    const int height = std::max(kMinimumClientHeight, std::min(kClientHeight, room));
    // The window is resized only when the height changes, so a repeated call costs nothing.
    if (height != clientHeight()) setClientSize(kClientWidth, height);
}

void LogForm::Button1Click() { setModalResult(kCloseResult); }

void LogForm::Button2Click() {
    // A cancelled dialog gives no path, and nothing is written.
    if (const auto path = SaveDialog1.execute()) saveLog(log_, *path);
}

void showLogForm(const std::vector<std::string>& log) {
    // The form lives only in this scope and is destroyed once showModal returns.
    kit::FormPtr<LogForm> form = kit::create<LogForm>(log);
    form->showModal();
}

} // namespace vantrim::ui
