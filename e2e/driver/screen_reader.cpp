/*
 * Reads windows through Active Accessibility and records the win events that a screen reader would
 * hear. AccessibleRef holds one counted IAccessible reference: it adds a reference on copy and
 * releases it on destruction. Its read() gathers the role, the state and the five texts of the
 * object or of one of its elements, and children() walks ids 1 to childCount(), reading each child
 * through its own object when it has one. EventCounter registers a hook whose callback finds the
 * counter's vector by hook handle in a shared map, under a mutex, so events are only recorded
 * while pump() runs this thread's messages.
 */
#include "e2e/driver/screen_reader.h"

#include <map>
#include <mutex>
#include <utility>

#include "e2e/driver/driver_error.h"

namespace vantrim::e2e {
namespace {

// Takes ownership of the string and frees it; a null string gives an empty result. The length is
// passed explicitly, so no terminator is converted: the first call sizes the buffer, and the
// second fills it in the system's ANSI code page.
std::string fromBstr(BSTR text) {
    if (!text) return {};
    const int wide = static_cast<int>(SysStringLen(text));
    const int length = WideCharToMultiByte(CP_ACP, 0, text, wide, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, wide, result.data(), length, nullptr, nullptr);
    SysFreeString(text);
    return result;
}

VARIANT childId(long child) {
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    return id;
}

// Only a 32-bit integer is kept; any other type gives -1. The variant is cleared either way, so it
// can be reused after VariantInit.
long fromVariant(VARIANT& v) {
    const long result = v.vt == VT_I4 ? v.lVal : -1;
    VariantClear(&v);
    return result;
}

// The hooks' counters by hook: the system's callback names only the hook.
std::mutex countersMutex;
// Keyed by hook handle because the system's callback receives only the hook. Each entry points at
// a counter's own vector, which is why counters cannot be copied.
std::map<HWINEVENTHOOK, std::vector<EventCounter::Heard>*>& counters() {
    static std::map<HWINEVENTHOOK, std::vector<EventCounter::Heard>*> all;
    return all;
}

} // namespace

// The value is printed, even when empty, whenever it is present, so a missing value and an empty
// one print differently; empty texts are left out.
void PrintTo(const Reading& r, std::ostream* out) {
    *out << "{" << roleText(r.role) << " \"" << r.name << "\"";
    if (r.value) *out << " value \"" << *r.value << "\"";
    *out << " state 0x" << std::hex << r.state << std::dec;
    if (!r.shortcut.empty()) *out << " shortcut \"" << r.shortcut << "\"";
    if (!r.defaultAction.empty()) *out << " action \"" << r.defaultAction << "\"";
    if (!r.description.empty()) *out << " description \"" << r.description << "\"";
    *out << "}";
}

std::string roleText(long role) {
    char text[128] = {};
    // A zero return means the system has no text for the role, so the number is shown instead,
    // e.g. "role 999".
    if (!GetRoleTextA(static_cast<DWORD>(role), text, sizeof text)) return "role " + std::to_string(role);
    return text;
}

AccessibleRef AccessibleRef::ofWindow(HWND hwnd) {
    IAccessible* object = nullptr;
    const HRESULT result =
        AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&object));
    // The class name and the HRESULT, printed as unsigned, identify the window in the error.
    if (FAILED(result) || !object) {
        char className[128] = {};
        GetClassNameA(hwnd, className, sizeof className);
        throw DriverError("the " + std::string(className) + " window gave no accessible object (error " +
                          std::to_string(static_cast<unsigned long>(result)) + ")");
    }
    return AccessibleRef(object);
}

AccessibleRef::AccessibleRef(const AccessibleRef& other) : object_(other.object_) {
    if (object_) object_->AddRef();
}

// Copy and swap: the argument is already a copy holding its own reference, and it releases the old
// pointer when it goes out of scope.
AccessibleRef& AccessibleRef::operator=(AccessibleRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
}

AccessibleRef::~AccessibleRef() {
    if (object_) object_->Release();
}

Reading AccessibleRef::read(long child) const {
    Reading r;
    VARIANT id = childId(child);
    VARIANT v;
    VariantInit(&v);
    // Role and state accept any success code; fromVariant then turns a non-integer answer into -1.
    // v is initialised again before reuse, after fromVariant has cleared it.
    if (SUCCEEDED(object_->get_accRole(id, &v))) r.role = fromVariant(v);
    VariantInit(&v);
    if (SUCCEEDED(object_->get_accState(id, &v))) r.state = fromVariant(v);
    BSTR text = nullptr;
    // Only S_OK counts for the texts, so any other success code leaves the field empty and value
    // absent. text is set back to null before each call.
    if (object_->get_accName(id, &text) == S_OK) r.name = fromBstr(text);
    text = nullptr;
    if (object_->get_accValue(id, &text) == S_OK) r.value = fromBstr(text);
    text = nullptr;
    if (object_->get_accKeyboardShortcut(id, &text) == S_OK) r.shortcut = fromBstr(text);
    text = nullptr;
    if (object_->get_accDefaultAction(id, &text) == S_OK) r.defaultAction = fromBstr(text);
    text = nullptr;
    if (object_->get_accDescription(id, &text) == S_OK) r.description = fromBstr(text);
    return r;
}

long AccessibleRef::childCount() const {
    LONG count = 0;
    // A failure gives -1, which makes the loop in children() run zero times.
    if (FAILED(object_->get_accChildCount(&count))) return -1;
    return count;
}

std::optional<AccessibleRef> AccessibleRef::childObject(long child) const {
    IDispatch* dispatch = nullptr;
    // Anything but S_OK, or a null dispatch, means the child is a plain element, to be read
    // through this object with its id.
    if (object_->get_accChild(childId(child), &dispatch) != S_OK || !dispatch) return std::nullopt;
    IAccessible* object = nullptr;
    dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object));
    // The dispatch reference is released whatever QueryInterface returned; the IAccessible carries
    // its own reference, which the AccessibleRef takes over.
    dispatch->Release();
    if (!object) return std::nullopt;
    return AccessibleRef(object);
}

std::vector<Reading> AccessibleRef::children() const {
    std::vector<Reading> all;
    const long count = childCount();
    // Child ids start at 1; CHILDID_SELF (0) is the object itself.
    for (long child = 1; child <= count; ++child) {
        if (const auto object = childObject(child))
            all.push_back(object->read());
        else
            all.push_back(read(child));
    }
    return all;
}

EventCounter::EventCounter(DWORD firstEvent, DWORD lastEvent, DWORD processId) {
    // The lock is held over both steps, so hear sees the hook's entry only once it points at
    // heard_.
    const std::lock_guard lock(countersMutex);
    hook_ = SetWinEventHook(firstEvent, lastEvent, nullptr, hear, processId, 0,
                            WINEVENT_OUTOFCONTEXT);
    if (!hook_) throw DriverError("cannot listen to the events of process " + std::to_string(processId));
    counters()[hook_] = &heard_;
}

EventCounter::~EventCounter() {
    const std::lock_guard lock(countersMutex);
    // The hook is removed first and the entry second, both under the lock that hear takes.
    UnhookWinEvent(hook_);
    counters().erase(hook_);
}

void EventCounter::pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int EventCounter::count(DWORD event, HWND hwnd) const {
    int n = 0;
    // Each match adds 1 through the bool; a null hwnd matches any window.
    for (const Heard& h : heard_) n += h.event == event && (!hwnd || h.hwnd == hwnd);
    return n;
}

void CALLBACK EventCounter::hear(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    const std::lock_guard lock(countersMutex);
    // Events for a hook that is not in the map are dropped.
    if (const auto at = counters().find(hook); at != counters().end()) at->second->push_back({event, hwnd, object, child});
}

} // namespace vantrim::e2e
