#pragma once
// A timer: onTimer runs every `interval` milliseconds while the timer is enabled, as a message
// of the user-interface thread (so only while that thread dispatches messages).
#include <functional>

#include "ui/kit/window.h"

namespace vantrim::kit {

class Timer : public Window {
public:
    struct Args {
        unsigned interval = 1000;
        bool enabled = true;
    };
    explicit Timer(const Args& args);

    std::function<void()> onTimer;
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    unsigned interval() const { return interval_; }
    void setInterval(unsigned interval);

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void restart();
    unsigned interval_;
    bool enabled_ = false;
};

} // namespace vantrim::kit
