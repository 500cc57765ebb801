#include "ui/kit/progress_bar.h"

#include <commctrl.h>   // the progress bar's class name and messages only

#include <utility>

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/panel.h"
#include "ui/kit/skin_painter.h"

namespace vantrim::kit {

ProgressBar::ProgressBar(Panel& parent, const Args& args)
    : Control(parent.form(), &parent, args.place, std::nullopt), min_(args.min), max_(args.max),
      position_(args.position) {
    keepInRange();
    // A class of the program's own under the system control's name: the system looks for a
    // class of the program first.
    createOwn(PROGRESS_CLASSA, 0, WS_CHILD, parentHandle());
    attach();
}

bool ProgressBar::keepInRange() {
    const int kept = position_ < min_ ? min_ : position_ > max_ ? max_ : position_;
    const bool moved = kept != position_;
    position_ = kept;
    return moved;
}

void ProgressBar::setRange(int min, int max) {
    if (min == min_ && max == max_) return;
    min_ = min;
    max_ = max;
    keepInRange();
    InvalidateRect(handle(), nullptr, FALSE);
}

void ProgressBar::setPosition(int position) {
    if (position == position_) return;
    position_ = position;
    keepInRange();
    InvalidateRect(handle(), nullptr, FALSE);
}

int ProgressBar::percent() const {
    if (max_ <= min_) return 0;
    return static_cast<int>((static_cast<long long>(position_) - min_) * 100 / (static_cast<long long>(max_) - min_));
}

AccessibleObject* ProgressBar::newAccessible() { return newProgressBarObject(*this); }

void ProgressBar::paint(HDC dc) {
    RECT all;
    GetClientRect(handle(), &all);
    paintProgressBar(dc, all, min_, max_, position_, dpi());
}

LRESULT ProgressBar::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Told as it shows, and only when the value read out changes: the bar is painted at the
    // display's pace, and a step too small to move the percentage says nothing new.
    if (message == WM_PAINT) {
        const int shown = percent();
        const int before = std::exchange(announcedPercent_, shown);
        if (before >= 0 && before != shown) announce(EVENT_OBJECT_VALUECHANGE, handle());
    }
    if (const auto result = paintMessage(handle(), message, wParam, [this](HDC dc) { paint(dc); })) return *result;
    switch (message) {
    case PBM_SETRANGE32: {
        const LRESULT before = MAKELRESULT(LOWORD(min_), LOWORD(max_));
        setRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return before;
    }
    case PBM_GETRANGE:
        if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) *range = {min_, max_};
        return wParam ? min_ : max_;
    case PBM_SETPOS: {
        const int before = position_;
        setPosition(static_cast<int>(wParam));
        return before;
    }
    case PBM_GETPOS:
        return position_;
    }
    return Control::handleMessage(message, wParam, lParam);
}

} // namespace vantrim::kit
