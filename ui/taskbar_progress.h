#pragma once
// The progress of a running operation on the window's taskbar button, as current Windows
// shows it. Where the system offers no taskbar list (before Windows 7, or no shell running),
// every call does nothing.
#include <windows.h>
#include <shobjidl.h>

#include <cstdint>

#include "engine/shell/com_ptr.h"

namespace vantrim::ui {

class TaskbarProgress {
public:
    // `completed` of `total` steps done; a total of 0 or less shows nothing.
    void show(HWND window, std::int64_t completed, std::int64_t total);
    // Takes the progress off the button.
    void clear(HWND window);
    // Whether the system's taskbar list is in use (made on the first show).
    bool available() const { return static_cast<bool>(list_); }

private:
    ITaskbarList3* list();

    ComPtr<ITaskbarList3> list_;
    bool tried_ = false;
    bool shown_ = false;
};

} // namespace vantrim::ui
