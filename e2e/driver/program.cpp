/*
 * A Program starts the program under test with CreateProcessA in its own folder and keeps the
 * process handle for its whole life. Every wait runs one loop: it checks the condition, then that
 * the process still runs, then that no unasked dialog of the given classes has appeared, then the
 * deadline, and then sleeps 15 ms. window() adds each window it returns to known_, so a dialog
 * already given to the scenario never fails a later wait. The destructor kills a program that
 * still runs.
 */
#include "e2e/driver/program.h"

#include <algorithm>
#include <thread>

namespace vantrim::e2e {
namespace {

// How often a wait looks again.
constexpr std::chrono::milliseconds kLookInterval{15};

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }
std::string fileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

} // namespace

// The path is quoted in the command line so that names with spaces, such as "Vantrim chooser
// pick.exe", stay one argument. CreateProcessA needs a writable buffer, hence the non-const
// string. The thread handle is closed at once, because only the process handle is used.
Program::Program(const std::string& path, std::vector<std::string> dialogClasses, const std::string& arguments)
    : name_(fileNameOf(path)), dialogClasses_(std::move(dialogClasses)) {
    std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    const std::string folder = folderOf(path);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &info))
        throw DriverError("Cannot start " + path + " (system error " + std::to_string(GetLastError()) + ")");
    CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    id_ = info.dwProcessId;
}

// A program still running is killed with exit code 1, and the destructor waits up to 10 s for it
// to end.
Program::~Program() {
    if (running()) {
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 10000);
    }
}

// A zero timeout only tests the handle: WAIT_TIMEOUT means it is not signalled, so the process
// still runs.
bool Program::running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

// Before the process ends, this reads STILL_ACTIVE; callers read it only after running() is false.
DWORD Program::exitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

// EnumWindows visits only top-level windows. The callback has no captures, so it can be passed as
// a function pointer, and it gets the Search through the LPARAM. It returns TRUE so that the
// enumeration goes on.
std::vector<UiWindow> Program::windows() const {
    struct Search {
        DWORD id;
        std::vector<UiWindow> found;
    } search{id_, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == s->id && IsWindowVisible(hwnd)) s->found.emplace_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first window, in enumeration order, that no wait has returned, that the awaited test rejects
// and whose class is listed.
std::optional<UiWindow> Program::unaskedDialog(const WindowTest& awaited) const {
    for (const UiWindow& w : windows())
        if (!known_.count(w.handle()) && !(awaited && awaited(w)) &&
            std::find(dialogClasses_.begin(), dialogClasses_.end(), w.className()) != dialogClasses_.end())
            return w;
    return std::nullopt;
}

// An empty test means that any listed dialog not yet returned counts as unasked.
void Program::waitUntil(const std::string& what, const std::function<bool()>& condition, Deadline deadline) {
    waitFor(what, condition, deadline, {});
}

void Program::waitFor(const std::string& what, const std::function<bool()>& condition, Deadline deadline,
                      const WindowTest& awaited) {
    // The condition is checked before the process state, so a condition met just before the
    // program ended still succeeds. The deadline is checked last, so the final look counts.
    for (;;) {
        if (condition()) return;
        if (!running())
            throw DriverError(name_ + " ended (exit code " + std::to_string(exitCode()) + ") while the driver waited for " +
                              what);
        if (const auto dialog = unaskedDialog(awaited)) {
            // The awaited change may have come between the first look and this one, with the
            // next window right after it (a notice closed, then the log shown): that is no
            // surprise, and the next wait sees the new window.
            if (condition()) return;
            throw DriverError(name_ + " showed a window that the scenario did not expect while the driver waited for " +
                              what + ":\n" + dialog->describe());
        }
        if (deadline.passed())
            throw DriverError(name_ + " did not show " + what + " " + deadline.describe() + ". On the screen:\n" +
                              describeScreen());
        std::this_thread::sleep_for(kLookInterval);
    }
}

// The same test is given as `awaited`, so the awaited window itself never fails the wait as an
// unasked dialog.
UiWindow Program::window(const std::string& className, const Caption& caption, Deadline deadline) {
    const WindowTest awaited = [&](const UiWindow& w) { return w.className() == className && caption.matches(w.text()); };
    UiWindow found;
    const auto appeared = [&] {
        for (const UiWindow& w : windows())
            if (awaited(w)) {
                found = w;
                return true;
            }
        return false;
    };
    waitFor("a window of class " + className + " with the caption " + caption.describe(), appeared, deadline, awaited);
    // Recorded so that later waits do not take this window for an unasked dialog.
    known_.insert(found.handle());
    return found;
}

void Program::waitUntilGone(const UiWindow& window, Deadline deadline) {
    // The caption as the system keeps it: the window may be gone already.
    char caption[256] = {};
    // The caption is read before the wait; a caption longer than the buffer is cut short.
    GetWindowTextA(window.handle(), caption, sizeof caption);
    waitUntil("the window " + window.className() + " " + quoted(caption) + " closed",
              [&] { return !window.shown(); }, deadline);
}

DWORD Program::waitForEnd(Deadline deadline) {
    for (;;) {
        if (!running()) return exitCode();
        if (const auto dialog = unaskedDialog({}))
            throw DriverError(name_ + " showed a window that the scenario did not expect while it should have ended:\n" +
                              dialog->describe());
        if (deadline.passed())
            throw DriverError(name_ + " did not end " + deadline.describe() + ". On the screen:\n" + describeScreen());
        // The wait is on the process handle rather than a sleep, so the end is seen the moment it
        // comes.
        WaitForSingleObject(process_.get(), static_cast<DWORD>(kLookInterval.count()));
    }
}

std::string Program::describeScreen() const {
    std::string out;
    for (const UiWindow& w : windows()) out += w.describe() + "\n";
    return out.empty() ? "(no window)\n" : out;
}

} // namespace vantrim::e2e
