/*
 * Turns the work counts into one line on standard error. update stores every count but draws only
 * after the first second, then at most every 100 ms. show rewrites the line in place, clear blanks
 * it for other output, and finish, which the destructor also runs, draws the final figures and
 * ends the line once.
 */
#include "tools/vtzpack/progress_meter.h"

#include <cmath>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vantrim::vtzpack {
namespace {

// A comma goes before each digit that has a multiple of three digits after it: 1234567 gives
// 1,234,567.
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

// Rounds up to whole seconds and drops the seconds once there are hours: 3725.2 becomes 3726,
// shown as 1 h 2 min left.
std::string timeLeft(double seconds) {
    const auto s = static_cast<std::uint64_t>(std::ceil(seconds));
    if (s < 60) return std::to_string(s) + " s left";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s left";
    return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min left";
}

} // namespace

std::string progressLine(const ProgressFigures& f) {
    std::string line;
    if (f.totalFiles > 0) line = grouped(f.files) + " of " + grouped(f.totalFiles) + " files, ";
    line += megabytes(f.bytes) + " of " + megabytes(f.totalBytes) + " MB";
    // The rate is the average since the start: 180.5 MB after 4 s gives 45.1 MB/s.
    if (f.seconds > 0 && f.bytes > 0) {
        const double rate = static_cast<double>(f.bytes) / f.seconds;
        line += ", ";
        line += megabytes(static_cast<std::uint64_t>(rate)) + " MB/s";
        // Skipped once the count passes the total, where the unsigned subtraction would wrap
        // around.
        if (f.totalBytes >= f.bytes) {
            line += ", ";
            line += timeLeft(static_cast<double>(f.totalBytes - f.bytes) / rate);
        }
    }
    return line;
}

ProgressMeter::ProgressMeter(bool shown)
    : shown_(shown), start_(std::chrono::steady_clock::now()), last_(start_) {}

ProgressMeter::~ProgressMeter() { finish(); }

bool ProgressMeter::standardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// The lambda holds this, so it must not be called once the meter is gone.
Progress ProgressMeter::callback() {
    if (!shown_) return {};
    return [this](const WorkCount& count) { update(count); };
}

void ProgressMeter::update(const WorkCount& count) {
    if (!shown_) return;
    figures_.files = count.files;
    figures_.totalFiles = count.totalFiles;
    figures_.bytes = count.bytes;
    figures_.totalBytes = count.totalBytes;
    const auto now = std::chrono::steady_clock::now();
    // No line is drawn in the first second; once one has been shown, redraws wait 100 ms.
    if (now - start_ < std::chrono::seconds(1) || (any_ && now - last_ < std::chrono::milliseconds(100))) return;
    last_ = now;
    figures_.seconds = std::chrono::duration<double>(now - start_).count();
    show(progressLine(figures_));
}

void ProgressMeter::clear() {
    if (!shown_ || !any_) return;
    std::string blank(width_ + 2, ' ');
    blank.front() = blank.back() = '\r';
    std::fputs(blank.c_str(), stderr);
    std::fflush(stderr);
    width_ = 0;
    // With last_ back at start_, the next update after the first second passes the 100 ms check
    // and draws at once.
    last_ = start_;
}

void ProgressMeter::finish() {
    // Clearing both flags makes a second call, such as the destructor's after an explicit one, do
    // nothing.
    if (!shown_ || !any_) return;
    figures_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    show(progressLine(figures_));
    std::fputc('\n', stderr);
    std::fflush(stderr);
    any_ = false;
    shown_ = false;
}

void ProgressMeter::show(const std::string& line) {
    std::string text(1, '\r');
    text += line;
    // Blanks cover what a longer earlier line left: after a 40-character line, a 35-character one
    // gets 5.
    if (line.size() < width_) text.append(width_ - line.size(), ' ');
    width_ = line.size();
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    any_ = true;
}

} // namespace vantrim::vtzpack
