// The install as the user waits for it (not a test): starts SETUP.EXE from a folder that holds
// it beside a package, types the install folder, unticks the backup box and clicks Install, all
// through the system's input path, and times the install from the click to the success
// question. Meanwhile it measures how soon the window answers: every 20 ms it sends the window
// a message and times how long the window takes to handle it. Prints one line:
//   seconds=S answer_median_ms=M answer_worst_ms=W answers=N
//   setup_click_bench SHIPPED_FOLDER INSTALL_FOLDER
// Exit status 0 when the install succeeded; 2, with one line on stderr, otherwise.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "e2e/driver/input.h"
#include "e2e/setup_windows.h"

using namespace vantrim::e2e;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kInstalled =
    "Installation completed successfully!\n\n\rDo you wish to view the log generated during installation?";

// Times the window's answers to a sent message from another thread while the install runs.
class AnswerSampler {
public:
    explicit AnswerSampler(HWND window)
        : thread_([this, window] {
              while (!stop_) {
                  const auto start = Clock::now();
                  DWORD_PTR ignored = 0;
                  if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored)) break;
                  samples_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~AnswerSampler() { finish(); }
    std::vector<double> finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        std::sort(samples_.begin(), samples_.end());
        return samples_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<double> samples_;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: setup_click_bench SHIPPED_FOLDER INSTALL_FOLDER\n");
        return 2;
    }
    try {
        SetupProgram setup(argv[1]);
        MainWindow main(setup);
        main.typeFolder(argv[2]);
        main.setBackup(false);
        const UiWindow install = main.installButton();
        input::bringToFront(main.window().handle());
        input::moveTo(install.centre());
        AnswerSampler sampler(main.window().handle());
        const auto start = Clock::now();
        input::press();
        input::release();
        const UiWindow question = setup.window("TMessageForm", Caption::exactly("Confirm"), Deadline(std::chrono::hours(1)));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::vector<double> answers = sampler.finish();
        const auto labels = question.children("VantrimLabel");
        if (labels.size() != 1 || labels.front().text() != kInstalled)
            throw DriverError("The install did not succeed:\n" + question.describe());
        answerQuestion(setup, kInstalled, Answer::No);
        main.pressClose();
        setup.waitForEnd();
        const double median = answers.empty() ? 0 : answers[answers.size() / 2];
        const double worst = answers.empty() ? 0 : answers.back();
        std::printf("seconds=%.3f answer_median_ms=%.1f answer_worst_ms=%.1f answers=%zu\n", seconds, median, worst,
                    answers.size());
        return 0;
    } catch (const DriverError& e) {
        std::fprintf(stderr, "setup_click_bench: %s\n", e.what());
        return 2;
    }
}
