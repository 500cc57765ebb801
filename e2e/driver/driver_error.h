#pragma once
// What the driver raises when the program does not show what a scenario expects: the text
// names the window or text that was awaited and describes what was on the screen instead.
#include <chrono>
#include <stdexcept>
#include <string>

namespace vantrim::e2e {

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How long the driver waits for a window or a text before it gives up. Generous, because a
// machine that builds and tests at once runs Wine slowly; a wait ends as soon as what it
// waits for is there.
inline constexpr std::chrono::seconds kPatience{30};

// A text as a failure shows it: line breaks spelled out, a long text shortened.
inline std::string quoted(const std::string& text) {
    constexpr std::size_t kLongest = 400;
    std::string out = "\"";
    for (char c : text.substr(0, kLongest)) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + (text.size() > kLongest ? "...\"" : "\"");
}

class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds patience = kPatience)
        : end_(std::chrono::steady_clock::now() + patience), patience_(patience) {}
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }
    std::string describe() const { return "within " + std::to_string(patience_.count()) + " ms"; }

private:
    std::chrono::steady_clock::time_point end_;
    std::chrono::milliseconds patience_;
};

} // namespace vantrim::e2e
