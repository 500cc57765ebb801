#pragma once
// The progress of a running operation on the window's taskbar button, as current Windows
// shows it. Where the system offers no taskbar list (before Windows 7, or no shell running),
// every call does nothing.
#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <functional>

#include "engine/shell/com_ptr.h"

namespace vantrim::ui {

// Where the taskbar list comes from; null when there is none. It is asked once, on the first
// progress shown, and the list it gives is initialised then.
using TaskbarListSource = std::function<ComPtr<ITaskbarList3>()>;
// The system's own taskbar list (the shell's TaskbarList object).
ComPtr<ITaskbarList3> systemTaskbarList();

class TaskbarProgress {
public:
    explicit TaskbarProgress(TaskbarListSource source = systemTaskbarList) : source_(std::move(source)) {}

    // `completed` of `total` steps done; a total of 0 or less shows nothing.
    void show(HWND window, std::int64_t completed, std::int64_t total);
    // Takes the progress off the button.
    void clear(HWND window);
    // Whether a taskbar list is in use (asked for on the first show).
    bool available() const { return static_cast<bool>(list_); }

private:
    ITaskbarList3* list();

    TaskbarListSource source_;
    ComPtr<ITaskbarList3> list_;
    bool tried_ = false;
    bool shown_ = false;
};

} // namespace vantrim::ui
