/*
 * Drives a Timer through a hidden message-only window. setEnabled and setInterval store their
 * value and call restart, which kills the one system timer (id 1) and sets it again only while
 * enabled with a nonzero interval. Each WM_TIMER carrying that id runs onTimer through guarded.
 */
#include "ui/kit/timer.h"

#include "ui/kit/error_box.h"

namespace vantrim::kit {
namespace {

constexpr UINT_PTR kTimerId = 1;

} // namespace

Timer::Timer(const Args& args) : interval_(args.interval) {
    // A message-only window: it receives the ticks and is never seen.
    createOwn("VantrimTimer", 0, 0, HWND_MESSAGE);
    // Called after createOwn, because restart needs the window's handle.
    setEnabled(args.enabled);
}

void Timer::setEnabled(bool enabled) {
    enabled_ = enabled;
    restart();
}

void Timer::setInterval(unsigned interval) {
    interval_ = interval;
    restart();
}

void Timer::restart() {
    KillTimer(handle(), kTimerId);
    if (enabled_ && interval_ > 0) SetTimer(handle(), kTimerId, interval_, nullptr);
}

LRESULT Timer::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimerId) {
        // enabled_ is checked again, so a tick already queued before the timer was disabled does
        // nothing.
        if (enabled_ && onTimer) guarded(onTimer);
        return 0;
    }
    return Window::handleMessage(message, wParam, lParam);
}

} // namespace vantrim::kit
