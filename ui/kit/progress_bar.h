#pragma once
// The progress bar: drawn in the skin, and a window of the layer's own rather than the common
// controls' (loading that library took tens of milliseconds of every start). Its window
// answers the progress bar's messages as the system's control does, under the same class
// name, so that screen readers and test drivers read it as a progress bar.
#include "ui/kit/control.h"

namespace vantrim::kit {

class Panel;

class ProgressBar : public Control {
public:
    struct Args {
        Placement place;
        int min = 0, max = 100, position = 0;
    };
    ProgressBar(Panel& parent, const Args& args);

    int min() const { return min_; }
    int max() const { return max_; }
    int position() const { return position_; }
    // How far the position is through the range, 0 to 100 (rounded down).
    int percent() const;
    // As the system's control does, the position is kept within the range: a new range
    // moves it to its nearest end, and a position outside the range becomes that end.
    void setRange(int min, int max);
    void setPosition(int position);

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    AccessibleObject* newAccessible() override;

private:
    void paint(HDC dc);
    bool keepInRange();

    int min_, max_, position_;
    // The value that screen readers were last told of, as a percentage.
    int announcedPercent_ = -1;
};

} // namespace vantrim::kit
