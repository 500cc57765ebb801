#include "app/single_instance.h"

#include <windows.h>

#include <string_view>

namespace vantrim::app {
namespace {

// "Global\": one for the PC, not one for each signed-in user.
constexpr const char* kMutexName = "Global\\Vantrim Installer SETUP.EXE";
constexpr const char* kWindowClass = "TSetupForm";
constexpr std::string_view kCaptionStart = "Installer | Vantrim | ";
constexpr const char* kApplicationTitle = "Vantrim Installer";
// The installer's place is taken, but no window of a first copy shows: another user's copy
// (whose windows this user cannot see), or another program that holds the name. Only what is
// known is said.
constexpr const char* kRunningElsewhere =
    "The Vantrim installer cannot start: its place on this PC is taken, by an installer that another user of this "
    "PC runs or by another program, and no installer window of this user could be found. Only one installer can "
    "run at a time. Close the other installer (or ask its user to), then start SETUP.EXE again; if it still cannot "
    "start, restart the PC.";
constexpr DWORD kWaitForWindowMs = 10000;
constexpr DWORD kLookEveryMs = 100;
constexpr int kExitSuccess = 0;
constexpr int kExitSecondStart = 2;

BOOL CALLBACK findSetupWindow(HWND window, LPARAM found) {
    char name[64] = {};
    if (!GetClassNameA(window, name, sizeof name) || std::string_view(name) != kWindowClass) return TRUE;
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (std::string_view(caption).substr(0, kCaptionStart.size()) != kCaptionStart) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND firstWindow() {
    HWND found = nullptr;
    for (DWORD waited = 0; waited <= kWaitForWindowMs; waited += kLookEveryMs) {
        EnumWindows(findSetupWindow, reinterpret_cast<LPARAM>(&found));
        if (found && IsWindowVisible(found)) return found;
        found = nullptr;
        Sleep(kLookEveryMs);
    }
    return nullptr;
}

} // namespace

SingleInstance::SingleInstance() {
    mutex_ = CreateMutexA(nullptr, FALSE, kMutexName);
    // Another user's installer may hold a mutex that this one may not open: that is a first
    // copy too.
    first_ = mutex_ != nullptr ? GetLastError() != ERROR_ALREADY_EXISTS : GetLastError() != ERROR_ACCESS_DENIED;
}

SingleInstance::~SingleInstance() {
    if (mutex_) CloseHandle(mutex_);
}

int showFirstInstance() {
    const HWND window = firstWindow();
    if (!window) {
        MessageBoxA(nullptr, kRunningElsewhere, kApplicationTitle, MB_OK | MB_ICONINFORMATION);
        return kExitSecondStart;
    }
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    // A notice, a question or the log viewer open in the first copy comes in front with it.
    const HWND front = GetLastActivePopup(window);
    SetForegroundWindow(front ? front : window);
    return kExitSuccess;
}

} // namespace vantrim::app
