#pragma once
// While a modal dialog or box is up, every other window of the program is disabled, so the
// dialog is modal to the whole program and not just to its owner.
#include <windows.h>

#include <vector>

namespace vantrim::kit {

class ModalScope {
public:
    // Disables every visible, enabled top-level window of this thread except `keep`.
    explicit ModalScope(HWND keep);
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    ~ModalScope() { end(); }
    // Enables them again; call before the dialog goes, so that activation returns to its
    // owner instead of another program.
    void end();

private:
    std::vector<HWND> disabled_;
};

} // namespace vantrim::kit
