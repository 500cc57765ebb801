#pragma once
// SETUP.EXE's windows as a person meets them: the main window with its folder box, backup
// box and buttons, the question boxes and notices, the overwrite prompt and the log viewer.
// Each helper waits for its window, checks what it shows against what the scenario expects,
// and answers it as a person would; a window or text that is not as expected raises a
// DriverError that names it.
#include <string>
#include <vector>

#include "e2e/driver/program.h"
#include "e2e/driver/tree_view.h"

namespace vantrim::e2e {

// SETUP.EXE started from `folder`.
class SetupProgram : public Program {
public:
    explicit SetupProgram(const std::string& folder);
};

class MainWindow {
public:
    // Waits for the main window and for its show step: the slide-in has ended when the
    // buttons stand still.
    explicit MainWindow(SetupProgram& setup);

    UiWindow window() const { return window_; }
    // The header label shows the ship name, or "ShipName" without a package.
    bool showsShipName(const std::string& ship) const;
    UiWindow folderBox() const;
    UiWindow backupBox() const;
    UiWindow installButton() const;   // "Install", then "Install again"
    UiWindow restoreButton() const;
    UiWindow closeButton() const;
    UiWindow changeButton() const;
    UiWindow progressBar() const;

    // Types the folder into the folder box.
    void typeFolder(const std::string& folder) const;
    // Ticks or unticks the backup box.
    void setBackup(bool ticked) const;
    void pressInstall() const;
    void pressRestore() const;
    // Presses Change; the folder chooser opens (waited for by the caller with FolderChooser).
    void pressChange() const;
    // Presses Close; the program ends (checked by the caller with waitForEnd).
    void pressClose() const;

    // The header banner, and a label by its text.
    UiWindow banner() const;
    UiWindow label(const std::string& text) const;
    // Presses the left button in the middle of `grip`, moves the mouse by `distance` in steps
    // (each one waited for until the window has followed it) and releases it; returns once the
    // move has ended.
    void drag(const UiWindow& grip, POINT distance) const;
    // Where the window stands on the screen.
    RECT place() const;
    // The title bar's close box and minimise box, clicked.
    void pressCloseBox() const;
    void pressMinimiseBox() const;
    bool minimised() const;
    // Restores the minimised window as its taskbar button does (the system's restore
    // command, which no click inside this desktop can give), and waits until it shows.
    void restore() const;

private:
    UiWindow button(const std::vector<std::string>& texts) const;
    SetupProgram& setup_;
    UiWindow window_;
};

// The folder chooser ("Select directory ..."), open: the tree of drives and folders, the
// chosen folder's path in a read-only field above it, OK and Cancel.
class FolderChooser {
public:
    explicit FolderChooser(SetupProgram& setup);
    UiWindow window() const { return window_; }
    TreeView tree() const;
    // The path that the field above the tree shows: the selected folder's.
    std::string path() const;
    // Waits until the field shows `path`, as it does once the tree has taken a pick.
    void waitForPath(const std::string& path) const;
    // Presses OK or Cancel; returns when the chooser has closed.
    void pressOk() const;
    void pressCancel() const;

private:
    SetupProgram& setup_;
    UiWindow window_;
};

// The question box ("Confirm", "&Yes" and "&No"): checks its text and answers.
enum class Answer { Yes, No };
void answerQuestion(SetupProgram& setup, const std::string& text, Answer answer);
// The notice (under "Vantrim Installer", with "OK"): checks its text and closes it.
void acknowledgeNotice(SetupProgram& setup, const std::string& text);

// The overwrite prompt: checks the file it names and presses one of "Yes", "No",
// "Yes to all", "No to all", after setting "Create backup of your original file(s)"; a
// screenshot of it is saved under `shot` when one is given (for the demo).
void answerOverwrite(SetupProgram& setup, const std::string& path, const std::string& button, bool backup = true,
                     const std::string& shot = {});

// The log viewer, open.
class LogViewer {
public:
    explicit LogViewer(SetupProgram& setup);
    UiWindow window() const { return window_; }
    // The lines that its text area shows.
    std::vector<std::string> lines() const;
    // "Save to file", the save dialog filled in with `path`; returns when the file is there.
    void saveTo(const std::string& path) const;
    void close() const;

    UiWindow textArea() const;
    // The line shown at the top of the text area.
    int firstVisibleLine() const;
    // Turns the mouse wheel over the text area by notches (negative: towards the user, down).
    void turnWheel(int notches) const;
    // Clicks the text area's scroll bar: its down arrow, or its track just above that arrow
    // (below the thumb while the thumb is not at the bottom).
    void clickScrollDownArrow() const;
    void clickScrollTrackBelowThumb() const;

private:
    SetupProgram& setup_;
    UiWindow window_;
};

} // namespace vantrim::e2e
