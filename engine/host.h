#pragma once
// The engine's view of its window. The engine runs with no window of its own: whatever it
// shows or asks goes through this port, which the main window implements (and a scripted host
// in the tests).
#include <chrono>
#include <cstdint>
#include <string>

namespace vantrim {

// Dialog results, as the message boxes and the overwrite prompt return them.
inline constexpr int kResultCancel = 2;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;
inline constexpr int kResultNoToAll = 9;
inline constexpr int kResultYesToAll = 10;

struct OverwriteAnswer {
    int result = kResultCancel;
    bool backup = true;   // "Create backup of your original file(s)" when the prompt closed
};

enum class Cursor { Default, Hourglass };

// How long a run's thread waits for another thread (a worker, the signature's check) before it
// lets the window's messages run again.
inline constexpr std::chrono::milliseconds kMessageWait{20};

class Host {
public:
    virtual ~Host() = default;

    // The status line (`Label1`).
    virtual void status(const std::string& text) = 0;
    // Lets pending window messages run.
    virtual void pumpMessages() = 0;
    // Waits until a window message arrives or the time has passed, whichever comes first,
    // without running the message.
    virtual void waitForMessages(std::chrono::milliseconds timeout) = 0;
    // The time that pacing measures, from a clock that only goes forward.
    virtual std::chrono::steady_clock::time_point now() = 0;

    // A notice with an OK button.
    virtual void notice(const std::string& text) = 0;
    // A question with Yes and No; returns the dialog result.
    virtual int question(const std::string& text) = 0;
    // The overwrite prompt for an existing target file and the package copy's stamp.
    virtual OverwriteAnswer askOverwrite(const std::string& path, std::uint32_t stamp) = 0;
    // The log viewer, shown modally on the install log.
    virtual void showLog() = 0;

    // `ProgressBar1`.
    virtual void setProgressPosition(std::int64_t position) = 0;
    virtual void setProgressMin(std::int64_t minimum) = 0;
    virtual void setProgressMax(std::int64_t maximum) = 0;
    virtual void stepProgress() = 0;

    // The main window's mouse cursor.
    virtual void setCursor(Cursor cursor) = 0;
    // The caption of `Button4`.
    virtual void setInstallCaption(const std::string& caption) = 0;
    // Sets `Label14`'s text colour to black.
    virtual void resetRunningLabelColour() = 0;
    // Shows or hides "Restore backup" (`Button6`).
    virtual void showRestoreButton(bool visible) = 0;

    // The folder box (`Edit1`) and the backup check box (`CheckBox1`).
    virtual std::string folderText() = 0;
    virtual void setFolderText(const std::string& text) = 0;
    virtual bool backupTicked() = 0;
};

} // namespace vantrim
