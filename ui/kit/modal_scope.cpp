/*
 * Disables, for a scope's lifetime, each visible and enabled top-level window of the calling
 * thread except one. It enables those same windows again at end() or on destruction.
 */
#include "ui/kit/modal_scope.h"

namespace vantrim::kit {
namespace {

struct Search {
    HWND keep;
    std::vector<HWND>* found;
};

BOOL CALLBACK collect(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    // Already disabled or hidden windows are not collected, so end() leaves them as they were.
    if (hwnd != search->keep && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) search->found->push_back(hwnd);
    return TRUE;
}

} // namespace

ModalScope::ModalScope(HWND keep) {
    Search search{keep, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&search));
    for (HWND hwnd : disabled_) EnableWindow(hwnd, FALSE);
}

void ModalScope::end() {
    for (HWND hwnd : disabled_)
        if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
    disabled_.clear();
}

} // namespace vantrim::kit
