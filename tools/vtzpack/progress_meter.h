#pragma once
// The progress line of a long build, extraction or listing: on standard error, only when it
// is a terminal, and only once the work has taken a second, so that quick runs and runs into
// pipes and logs stay as they were. It rewrites one line in place and ends it when done.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vantrim::vtzpack {

// How far a piece of work has got.
struct WorkCount {
    std::uint64_t files = 0, totalFiles = 0;   // no total: the files are not counted
    std::uint64_t bytes = 0, totalBytes = 0;
};
using Progress = std::function<void(const WorkCount&)>;

struct ProgressFigures {
    std::uint64_t files = 0, totalFiles = 0;   // no total: the files are not shown
    std::uint64_t bytes = 0, totalBytes = 0;
    double seconds = 0;                        // since the work began
};

// "1,234 of 2,000 files, 180.5 of 300.0 MB, 45.2 MB/s, 3 s left" (MB of 1,000,000 bytes); the
// rate and the time left once there is a rate to tell.
std::string progressLine(const ProgressFigures& figures);

class ProgressMeter {
public:
    // shown: whether a line may appear at all (not with --quiet or --json).
    explicit ProgressMeter(bool shown);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // Cheap enough to call for every piece of work: the line changes at most ten times a second.
    void update(const WorkCount& count);
    // A function that updates the meter, for the work's progress callback; none when the
    // meter is not shown, so that the work need not count.
    Progress callback();
    // Blanks the line, for a line of other output to take its place; the next update shows it
    // again at once.
    void clear();
    // Shows the last figures and ends the line, if one was shown.
    void finish();

    // Whether standard error is a terminal.
    static bool standardErrorIsTerminal();

private:
    void show(const std::string& line);

    bool shown_;
    std::chrono::steady_clock::time_point start_, last_;
    ProgressFigures figures_;
    std::size_t width_ = 0;   // of the line shown last, to blank what a shorter one leaves
    bool any_ = false;
};

} // namespace vantrim::vtzpack
