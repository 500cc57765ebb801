/*
 * Drives SETUP.EXE's windows through a SetupProgram. Each window is found by class and caption
 * with setup.window, and its controls among its children by class and text. When a control is
 * missing or not single, a DriverError is thrown that carries the window's describe(). Actions
 * click or type, then poll with setup.waitUntil until the window shows the result, so the next
 * step starts from a settled window. Modal boxes are answered through press, which clicks and
 * waits until the box is gone. MainWindow, FolderChooser and LogViewer keep a reference to the
 * SetupProgram, so it must outlive them.
 */
#include "e2e/setup_windows.h"

#include <filesystem>

#include "e2e/driver/input.h"
#include "e2e/driver/save_dialog.h"
#include "e2e/driver/screenshot.h"

namespace vantrim::e2e {
namespace {

// The classes of SETUP.EXE's modal windows: the boxes, the prompt, the log viewer and the
// system's dialogs (the save dialog, the error box).
const std::vector<std::string> kDialogClasses = {"TMessageForm", "TAskUserForm", "TLogForm", "TFolderChooser",
                                                 "#32770"};

// Window classes that children are filtered by; kButtonClass also covers the check boxes, which
// isCheckBox tells apart.
constexpr const char* kLabelClass = "VantrimLabel";
constexpr const char* kButtonClass = "Button";
constexpr const char* kEditClass = "Edit";

// Waits for a TMessageForm with exactly this caption and accepts it only if it has one label whose
// text equals `text` exactly. It returns the box so that the caller can press one of its buttons.
UiWindow messageBox(SetupProgram& setup, const std::string& caption, const std::string& text) {
    const UiWindow box = setup.window("TMessageForm", Caption::exactly(caption));
    const auto labels = box.children(kLabelClass);
    if (labels.size() != 1 || labels.front().text() != text)
        throw DriverError("The box " + quoted(caption) + " does not show the text " + quoted(text) + ":\n" +
                          box.describe());
    return box;
}

// Waiting until the window is gone keeps a later setup.window call from finding this same box
// while it is still closing.
void press(SetupProgram& setup, const UiWindow& window, const std::string& button) {
    window.child(kButtonClass, button).click();
    setup.waitUntilGone(window);
}

// BS_TYPEMASK keeps only the button-type bits, so push buttons and plain BS_CHECKBOX buttons do
// not match; only auto check boxes do.
bool isCheckBox(const UiWindow& w) {
    return (GetWindowLongPtrA(w.handle(), GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
}

// Where a child window stands in its parent's client area.
POINT placeInParent(const UiWindow& child) {
    RECT r{};
    // GetWindowRect gives screen coordinates; converting the top-left corner to the parent's
    // client area makes a child still sliding in above the edge come out with a negative y.
    GetWindowRect(child.handle(), &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(child.handle()), &p);
    return p;
}

} // namespace

// The Program is given the executable beside the package and the modal classes it is to recognise.
SetupProgram::SetupProgram(const std::string& folder) : Program(folder + "\\SETUP.EXE", kDialogClasses) {}

MainWindow::MainWindow(SetupProgram& setup)
    : setup_(setup), window_(setup.window("TSetupForm", Caption::startingWith("Installer | Vantrim | "))) {
    // The banner slides in from above; it has arrived when its top is no longer above the
    // window's edge.
    setup.waitUntil("the header banner slid in", [&] {
        // The first VantrimPicture counts as the banner, as in banner(); until one exists the
        // predicate is false and the wait keeps polling.
        const auto pictures = window_.children("VantrimPicture");
        return !pictures.empty() && placeInParent(pictures.front()).y >= 0;
    });
}

bool MainWindow::showsShipName(const std::string& ship) const { return window_.findChild(kLabelClass, ship).has_value(); }

UiWindow MainWindow::folderBox() const {
    const auto edits = window_.children(kEditClass);
    // Zero edit fields, or more than one, throw, so typing can never land in the wrong field.
    if (edits.size() != 1) throw DriverError("The main window has no single folder box:\n" + window_.describe());
    return edits.front();
}

UiWindow MainWindow::backupBox() const {
    // Button children are checked in the order children() returns them; the first auto check box
    // is taken as the backup box.
    for (const UiWindow& b : window_.children(kButtonClass))
        if (isCheckBox(b)) return b;
    throw DriverError("The main window has no backup check box:\n" + window_.describe());
}

// The texts are tried in order, and the first button found wins. Example: installButton passes
// "Install" and then "Install again", so it still finds the button after one install has renamed
// it. The error names only the first text.
UiWindow MainWindow::button(const std::vector<std::string>& texts) const {
    for (const std::string& text : texts)
        if (auto b = window_.findChild(kButtonClass, text)) return *b;
    throw DriverError("The main window has no button " + quoted(texts.front()) + ":\n" + window_.describe());
}

UiWindow MainWindow::installButton() const { return button({"Install", "Install again"}); }
UiWindow MainWindow::restoreButton() const { return button({"Restore backup"}); }
UiWindow MainWindow::closeButton() const { return button({"Close"}); }
UiWindow MainWindow::changeButton() const { return button({"Change"}); }

UiWindow MainWindow::progressBar() const {
    const auto bars = window_.children("msctls_progress32");
    if (bars.size() != 1) throw DriverError("The main window has no single progress bar:\n" + window_.describe());
    return bars.front();
}

void MainWindow::typeFolder(const std::string& folder) const {
    const UiWindow box = folderBox();
    box.type(folder);
    // The exact text is read back, so a caller that goes on to press Install knows the folder box
    // holds `folder`.
    setup_.waitUntil("the folder box holding " + quoted(folder), [&] { return box.text() == folder; });
}

void MainWindow::setBackup(bool ticked) const {
    const UiWindow box = backupBox();
    // setChecked alone is not relied on; the wait lasts until checked() reports the wanted state.
    box.setChecked(ticked);
    setup_.waitUntil(std::string("the backup box ") + (ticked ? "ticked" : "unticked"),
                     [&] { return box.checked() == ticked; });
}

// These return right after the click; the caller waits for whatever window follows.
void MainWindow::pressInstall() const { installButton().click(); }
void MainWindow::pressRestore() const { restoreButton().click(); }
void MainWindow::pressClose() const { closeButton().click(); }
void MainWindow::pressChange() const { changeButton().click(); }

FolderChooser::FolderChooser(SetupProgram& setup)
    : setup_(setup), window_(setup.window("TFolderChooser", Caption::exactly("Select directory ..."))) {}

TreeView FolderChooser::tree() const {
    // WC_TREEVIEWA is the common-controls tree view class.
    const auto trees = window_.children(WC_TREEVIEWA);
    if (trees.size() != 1) throw DriverError("The folder chooser has no single tree:\n" + window_.describe());
    return TreeView(trees.front());
}

std::string FolderChooser::path() const {
    const auto fields = window_.children(kEditClass);
    if (fields.size() != 1) throw DriverError("The folder chooser has no single path field:\n" + window_.describe());
    return fields.front().text();
}

void FolderChooser::waitForPath(const std::string& path) const {
    // path() is read again on each poll until it equals `path`.
    setup_.waitUntil("the folder chooser showing the path " + quoted(path), [&] { return this->path() == path; });
}

void FolderChooser::pressOk() const { press(setup_, window_, "OK"); }
void FolderChooser::pressCancel() const { press(setup_, window_, "Cancel"); }

UiWindow MainWindow::banner() const {
    const auto pictures = window_.children("VantrimPicture");
    if (pictures.empty()) throw DriverError("The main window has no header banner:\n" + window_.describe());
    return pictures.front();
}

UiWindow MainWindow::label(const std::string& text) const { return window_.child(kLabelClass, text); }

RECT MainWindow::place() const {
    RECT r{};
    GetWindowRect(window_.handle(), &r);
    return r;
}

void MainWindow::drag(const UiWindow& grip, POINT distance) const {
    input::bringToFront(window_.handle());
    // The window's screen rectangle before the drag is the base that each step's offset is
    // measured against.
    const RECT before = place();
    const POINT from = grip.centre();
    input::drag(from, {from.x + distance.x, from.y + distance.y}, [&](POINT at) {
        const RECT now = place();
        // A step counts as followed once the window has moved by the mouse's offset so far.
        // Example: with the mouse 30 px right and 10 px down of `from`, left must have grown by 30
        // and top by 10.
        return now.left - before.left == at.x - from.x && now.top - before.top == at.y - from.y;
    });
    // GUI_INMOVESIZE stays set on the window's thread while it is inside its move loop; once it
    // clears, the move has ended.
    const DWORD thread = GetWindowThreadProcessId(window_.handle(), nullptr);
    setup_.waitUntil("the end of the window's move", [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && !(info.flags & GUI_INMOVESIZE);
    });
}

namespace {
// Two title-bar buttons are counted: the calls below click index 0 as the close box and index 1 as
// the minimise box.
constexpr int kTitleBarButtons = 2;   // minimise, close
}

void MainWindow::pressCloseBox() const {
    input::bringToFront(window_.handle());
    input::click(window_.titleBarButton(0, kTitleBarButtons));
}

void MainWindow::pressMinimiseBox() const {
    input::bringToFront(window_.handle());
    input::click(window_.titleBarButton(1, kTitleBarButtons));
}

bool MainWindow::minimised() const { return IsIconic(window_.handle()) != FALSE; }

void MainWindow::restore() const {
    // Posting rather than sending keeps this call from blocking on the window; the wait then
    // requires both not minimised and shown.
    PostMessageA(window_.handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    setup_.waitUntil("the main window restored", [&] { return !minimised() && window_.shown(); });
}

void answerQuestion(SetupProgram& setup, const std::string& text, Answer answer) {
    // The button texts include the '&' accelerator marks, because the match is on the exact text.
    press(setup, messageBox(setup, "Confirm", text), answer == Answer::Yes ? "&Yes" : "&No");
}

void acknowledgeNotice(SetupProgram& setup, const std::string& text) {
    press(setup, messageBox(setup, "Vantrim Installer", text), "OK");
}

void answerOverwrite(SetupProgram& setup, const std::string& path, const std::string& button, bool backup,
                     const std::string& shot) {
    const UiWindow prompt = setup.window("TAskUserForm", Caption::exactly("Please select action .."));
    // The file's path stands in a label of its own that wraps a long path after a backslash.
    if (!prompt.findChild("VantrimPathLabel", path))
        throw DriverError("The overwrite prompt does not name the file " + quoted(path) + ":\n" + prompt.describe());
    // The shot is taken before the backup box changes, so it shows the prompt as it first
    // appeared.
    if (!shot.empty()) screenshot(prompt, shot);
    const UiWindow box = prompt.child(kButtonClass, "Create backup of your original file(s)");
    box.setChecked(backup);
    setup.waitUntil("the prompt's backup box " + std::string(backup ? "ticked" : "unticked"),
                    [&] { return box.checked() == backup; });
    press(setup, prompt, button);
}

LogViewer::LogViewer(SetupProgram& setup) : setup_(setup), window_(setup.window("TLogForm", Caption::exactly("Log details ..."))) {}

// The text area's text is split on CR LF, and every line, the last one too, must end with CR LF.
// Example: "a\r\nb\r\n" gives {"a", "b"}, "a\r\nb" throws, "\r\n\r\n" gives two empty lines, and
// an empty text gives no lines.
std::vector<std::string> LogViewer::lines() const {
    const auto memos = window_.children(kEditClass);
    if (memos.size() != 1) throw DriverError("The log viewer has no single text area:\n" + window_.describe());
    const std::string text = memos.front().text();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            throw DriverError("The log viewer's last line does not end with CR LF: " + quoted(text.substr(start)));
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void LogViewer::saveTo(const std::string& path) const {
    window_.child(kButtonClass, "Save to file").click();
    saveAs(setup_, path);
    // The viewer writes the file before it takes the next message: once it answers, the
    // file is whole.
    window_.text();
    if (!std::filesystem::exists(path)) throw DriverError("The log viewer saved no file at " + path);
}

void LogViewer::close() const { press(setup_, window_, "Close"); }

UiWindow LogViewer::textArea() const {
    const auto memos = window_.children(kEditClass);
    if (memos.size() != 1) throw DriverError("The log viewer has no single text area:\n" + window_.describe());
    return memos.front();
}

int LogViewer::firstVisibleLine() const {
    DWORD_PTR line = 0;
    // If the message fails or times out, `line` stays 0, so the top line is reported.
    SendMessageTimeoutA(textArea().handle(), EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_NORMAL, 10000, &line);
    return static_cast<int>(line);
}

void LogViewer::turnWheel(int notches) const {
    input::bringToFront(window_.handle());
    input::moveTo(textArea().centre());
    input::wheel(notches);
}

namespace {

// The text area's vertical scroll bar on the screen: its right edge inside the frame.
RECT scrollBarOf(const UiWindow& area) {
    RECT r{};
    GetWindowRect(area.handle(), &r);
    // The scroll bar is taken as SM_CXVSCROLL wide, against the right edge, inside a border of
    // SM_CXBORDER on each side it touches.
    const int border = GetSystemMetrics(SM_CXBORDER);
    return {r.right - border - GetSystemMetrics(SM_CXVSCROLL), r.top + border, r.right - border, r.bottom - border};
}

} // namespace

void LogViewer::clickScrollDownArrow() const {
    input::bringToFront(window_.handle());
    const RECT bar = scrollBarOf(textArea());
    // The click lands half an arrow height above the bar's bottom, in the middle of the down
    // arrow.
    input::click({(bar.left + bar.right) / 2, bar.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2});
}

void LogViewer::clickScrollTrackBelowThumb() const {
    input::bringToFront(window_.handle());
    const RECT bar = scrollBarOf(textArea());
    // The click lands 3 px above the down arrow's top edge, in the track; it falls below the thumb
    // only while the thumb is not at the bottom.
    input::click({(bar.left + bar.right) / 2, bar.bottom - GetSystemMetrics(SM_CYVSCROLL) - 3});
}

} // namespace vantrim::e2e
