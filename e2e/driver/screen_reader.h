#pragma once
// A window read as a screen reader reads it: through Microsoft Active Accessibility
// (AccessibleObjectFromWindow on its client area), from this process or from another one, and
// the events that a screen reader listens to. COM must be initialised on the calling thread.
#include <windows.h>
#include <oleacc.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vantrim::e2e {

// What an object, or one of its elements, says of itself.
struct Reading {
    long role = 0;
    std::string name;
    std::optional<std::string> value;
    long state = 0;
    std::string shortcut;
    std::string defaultAction;
    std::string description;
};
void PrintTo(const Reading& reading, std::ostream* out);

class AccessibleRef {
public:
    AccessibleRef() = default;
    // The window's client object; raises a DriverError when the window gives none.
    static AccessibleRef ofWindow(HWND hwnd);
    AccessibleRef(const AccessibleRef& other);
    AccessibleRef& operator=(AccessibleRef other) noexcept;
    ~AccessibleRef();

    IAccessible* get() const { return object_; }
    Reading read(long child = CHILDID_SELF) const;
    // Its children, read: child objects as themselves, elements through this object.
    std::vector<Reading> children() const;
    long childCount() const;
    // The object of a child that is one (a child window's), or none for an element.
    std::optional<AccessibleRef> childObject(long child) const;

private:
    explicit AccessibleRef(IAccessible* object) : object_(object) {}
    IAccessible* object_ = nullptr;
};

// Reads a window's client object at once.
inline Reading readWindow(HWND hwnd) { return AccessibleRef::ofWindow(hwnd).read(); }

// The system's words for a role ("push button") and a state's flags, for failure messages.
std::string roleText(long role);

// Counts the events that a screen reader hears from one process, through an out-of-context
// hook (delivered to this thread's message queue): call pump() to let them arrive.
class EventCounter {
public:
    struct Heard {
        DWORD event;
        HWND hwnd;
        LONG object;
        LONG child;
    };
    EventCounter(DWORD firstEvent, DWORD lastEvent, DWORD processId);
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;
    ~EventCounter();

    // Runs this thread's messages, so the events so far are heard.
    static void pump();
    const std::vector<Heard>& heard() const { return heard_; }
    // How many of one event came for one window (any window when none is given).
    int count(DWORD event, HWND hwnd = nullptr) const;

private:
    static void CALLBACK hear(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD);
    HWINEVENTHOOK hook_ = nullptr;
    std::vector<Heard> heard_;
};

} // namespace vantrim::e2e
