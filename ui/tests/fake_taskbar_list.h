#pragma once
// A taskbar list of the test's own, standing in for the shell's: it records the progress
// calls that reach it, with the window each was made for, and can refuse to initialise as a
// system without a taskbar would. It lives on the test's stack; the window holds references
// to it, which the test counts.
#include <windows.h>
#include <shobjidl.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/shell/com_ptr.h"

namespace vantrim::ui::testing {

class FakeTaskbarList : public ITaskbarList3 {
public:
    struct Call {
        HWND window;
        std::string what;      // "normal", "no progress", ... or "COMPLETED/TOTAL"
        std::string observed;  // what `observe` said at the moment of a value call
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    // Asked at each value call (to compare it with what the window shows at that moment).
    std::function<std::string()> observe;
    HRESULT initResult = S_OK;
    int initCalls = 0;
    ULONG references = 1;   // the test's own

    // A new reference, as the system's source would hand it out.
    ComPtr<ITaskbarList3> share() {
        AddRef();
        return ComPtr<ITaskbarList3>(this);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2 || iid == IID_ITaskbarList3) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    // ITaskbarList
    HRESULT STDMETHODCALLTYPE HrInit() override {
        ++initCalls;
        return initResult;
    }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return unexpected("AddTab"); }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return unexpected("DeleteTab"); }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return unexpected("ActivateTab"); }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return unexpected("SetActiveAlt"); }
    // ITaskbarList2
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return unexpected("MarkFullscreenWindow"); }
    // ITaskbarList3
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND window, ULONGLONG completed, ULONGLONG total) override {
        calls.push_back({window, std::to_string(completed) + "/" + std::to_string(total), observe ? observe() : ""});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND window, TBPFLAG state) override {
        std::string name = "state " + std::to_string(state);
        switch (state) {
        case TBPF_NOPROGRESS: name = "no progress"; break;
        case TBPF_INDETERMINATE: name = "indeterminate"; break;
        case TBPF_NORMAL: name = "normal"; break;
        case TBPF_ERROR: name = "error"; break;
        case TBPF_PAUSED: name = "paused"; break;
        }
        calls.push_back({window, name, {}});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return unexpected("RegisterTab"); }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return unexpected("UnregisterTab"); }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return unexpected("SetTabOrder"); }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return unexpected("SetTabActive"); }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return unexpected("ThumbBarAddButtons"); }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return unexpected("ThumbBarUpdateButtons");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return unexpected("ThumbBarSetImageList"); }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return unexpected("SetOverlayIcon"); }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return unexpected("SetThumbnailTooltip"); }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return unexpected("SetThumbnailClip"); }

private:
    HRESULT unexpected(const char* method) {
        calls.push_back({nullptr, method, {}});
        return E_NOTIMPL;
    }
};

} // namespace vantrim::ui::testing
