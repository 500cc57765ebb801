/*
 * Shows how many steps of a run are done on a window's taskbar button. list() asks the source for
 * a taskbar list and initialises it, only on first use. show() sets the normal state once and then
 * the value on each call. clear() removes the progress only after a show.
 */
#include "ui/taskbar_progress.h"

#include <algorithm>

namespace vantrim::ui {

ComPtr<ITaskbarList3> systemTaskbarList() {
    ITaskbarList3* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&made))))
        return {};
    return ComPtr<ITaskbarList3>(made);
}

ITaskbarList3* TaskbarProgress::list() {
    if (!tried_) {
        tried_ = true;
        if (source_) list_ = source_();
        // A list whose HrInit fails is dropped, and tried_ keeps the source from being asked
        // again, so every later call finds null.
        if (list_ && FAILED(list_.get()->HrInit())) list_.reset();
    }
    return list_.get();
}

void TaskbarProgress::show(HWND window, std::int64_t completed, std::int64_t total) {
    if (total <= 0) return;
    ITaskbarList3* taskbar = list();
    if (!taskbar) return;
    const auto done = static_cast<ULONGLONG>(std::clamp<std::int64_t>(completed, 0, total));
    // A cosmetic call: a failure leaves the button as it was.
    if (!shown_) taskbar->SetProgressState(window, TBPF_NORMAL);
    taskbar->SetProgressValue(window, done, static_cast<ULONGLONG>(total));
    shown_ = true;
}

void TaskbarProgress::clear(HWND window) {
    if (!shown_ || !list_) return;
    list_.get()->SetProgressState(window, TBPF_NOPROGRESS);
    shown_ = false;
}

} // namespace vantrim::ui
