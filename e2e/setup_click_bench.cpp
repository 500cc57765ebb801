// What the user waits for (not a test): starts SETUP.EXE from a folder that holds it beside a
// package, types the folder into the folder box and runs one operation through the system's
// mouse and keyboard:
//   install  the backup box unticked, timed from the click on Install to the success question;
//   backup   the backup box ticked (FOLDER exists), timed from the click on Install to the
//            question that ends the backup; the install of the package then runs to its end;
//   restore  the archive of FOLDER restored (FOLDER absent), timed from the Yes that confirms
//            it to the question that ends the restore.
// Meanwhile it measures how soon the window answers: every 20 ms it sends the window a message
// and times how long the window takes to handle it. Prints one line:
//   seconds=S answer_median_ms=M answer_worst_ms=W answer_worst_at_s=T answers=N
// (T: when the slowest answer was asked for, in seconds from the click).
//   setup_click_bench [install|backup|restore] SHIPPED_FOLDER FOLDER
// Exit status 0 when the operation succeeded; 2, with one line on stderr, otherwise.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "e2e/driver/input.h"
#include "e2e/setup_windows.h"

using namespace vantrim::e2e;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kInstalled =
    "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?";
const std::string kBackedUp = "Backup operation completed. Do you wish to view the log generated during backup?";
const std::string kRestored = "Restore operation completed. Do you wish to view the log generated during restore?";
const std::string kRestoreAsked = "Existing backup was made for \"";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Sample {
    double askedAt;       // seconds from the sampler's start
    double milliseconds;  // until the window handled it
};

// Times the window's answers to a sent message from another thread while the install runs.
class AnswerSampler {
public:
    explicit AnswerSampler(HWND window)
        : thread_([this, window] {
              const auto begin = Clock::now();
              while (!stop_) {
                  const auto start = Clock::now();
                  DWORD_PTR ignored = 0;
                  if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored)) break;
                  samples_.push_back({std::chrono::duration<double>(start - begin).count(), secondsSince(start) * 1000});
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~AnswerSampler() { finish(); }
    // The answers, quickest first.
    std::vector<Sample> finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        std::sort(samples_.begin(), samples_.end(),
                  [](const Sample& a, const Sample& b) { return a.milliseconds < b.milliseconds; });
        return samples_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<Sample> samples_;
    std::thread thread_;
};

// The question that ends an operation, waited for as long as it takes.
UiWindow waitForQuestion(SetupProgram& setup, const std::string& text) {
    const UiWindow question = setup.window("TMessageForm", Caption::exactly("Confirm"), Deadline(std::chrono::hours(1)));
    const auto labels = question.children("VantrimLabel");
    if (labels.size() != 1 || labels.front().text() != text)
        throw DriverError("The operation did not succeed:\n" + question.describe());
    return question;
}

// Clicks `button` while the answers of the main window are sampled; returns when the button is
// released.
struct Timing {
    Clock::time_point start;
    std::unique_ptr<AnswerSampler> sampler;
};
Timing clickTimed(HWND window, const UiWindow& button) {
    input::bringToFront(button.handle());
    input::moveTo(button.centre());
    Timing timing;
    timing.sampler = std::make_unique<AnswerSampler>(window);
    timing.start = Clock::now();
    input::press();
    input::release();
    return timing;
}

void report(const Timing& timing, double seconds) {
    const std::vector<Sample> answers = timing.sampler->finish();
    const Sample none{0, 0};
    const Sample median = answers.empty() ? none : answers[answers.size() / 2];
    const Sample worst = answers.empty() ? none : answers.back();
    std::printf("seconds=%.3f answer_median_ms=%.1f answer_worst_ms=%.1f answer_worst_at_s=%.2f answers=%zu\n", seconds,
                median.milliseconds, worst.milliseconds, worst.askedAt, answers.size());
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[1] : "install";
    if ((argc != 3 && argc != 4) || (mode != "install" && mode != "backup" && mode != "restore")) {
        std::fprintf(stderr, "usage: setup_click_bench [install|backup|restore] SHIPPED_FOLDER FOLDER\n");
        return 2;
    }
    try {
        SetupProgram setup(argv[argc - 2]);
        MainWindow main(setup);
        main.typeFolder(argv[argc - 1]);
        const HWND window = main.window().handle();
        if (mode == "restore") {
            setup.waitUntil("\"Restore backup\" shown", [&] { return main.restoreButton().visible(); });
            main.pressRestore();
            const UiWindow asked = setup.window("TMessageForm", Caption::exactly("Confirm"));
            const auto labels = asked.children("VantrimLabel");
            if (labels.size() != 1 || labels.front().text().rfind(kRestoreAsked, 0) != 0)
                throw DriverError("The restore was not asked for:\n" + asked.describe());
            const Timing timing = clickTimed(window, asked.child("Button", "&Yes"));
            setup.waitUntilGone(asked);
            waitForQuestion(setup, kRestored);
            report(timing, secondsSince(timing.start));
            answerQuestion(setup, kRestored, Answer::No);
        } else {
            main.setBackup(mode == "backup");
            const Timing timing = clickTimed(window, main.installButton());
            waitForQuestion(setup, mode == "backup" ? kBackedUp : kInstalled);
            report(timing, secondsSince(timing.start));
            if (mode == "backup") {
                answerQuestion(setup, kBackedUp, Answer::No);
                waitForQuestion(setup, kInstalled);
            }
            answerQuestion(setup, kInstalled, Answer::No);
        }
        main.pressClose();
        setup.waitForEnd();
        return 0;
    } catch (const DriverError& e) {
        std::fprintf(stderr, "setup_click_bench: %s\n", e.what());
        return 2;
    }
}
