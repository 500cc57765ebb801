// Shows the overwrite prompt or the log viewer over a plain main form, in the skin, for
// looking at them (wine-shot).
//   dialogs_demo ask        the prompt for a file in the temporary folder
//   dialogs_demo ask-long   the same for a file deep in long folder names
//   dialogs_demo log        the log viewer on a log of 3,000 lines
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "formats/file_stamp.h"
#include "formats/stamp.h"
#include "ui/ask_user_form.h"
#include "ui/kit/timer.h"
#include "ui/log_form.h"

namespace {

using namespace vantrim;

std::string demoFile(bool deep) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "Vantrim";
    if (deep) folder = folder / "Ship Planning Suite" / "Configuration For The Whole Fleet" / "Nordic Routes" /
                       "Harbour Approaches And Pilot Stations";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (deep ? "Planner Settings For Every Vessel.ini" : "Planner.ini")).string();
    std::ofstream(path) << "old";
    setFileStamp(path, joinStamp({2021, 3, 7, 13, 2, 4}));
    return path;
}

std::vector<std::string> demoLog() {
    std::vector<std::string> log{" Searching for files to remove : bin\\*.tmp"};
    for (int i = 0; i < 3000; ++i)
        log.push_back(" File bin\\data\\chart" + std::to_string(i) + ".db written successfully.");
    return log;
}

class DemoMain : public kit::Form {
public:
    explicit DemoMain(std::string start)
        : Form({.className = "TDemoMain", .caption = "Vantrim Installer", .clientWidth = 803, .clientHeight = 445,
                .colour = RGB(255, 255, 255), .minimiseBox = true, .closeBox = true, .icon = true}),
          start_(std::move(start)) {
        onShow = [this] { timer_.setEnabled(true); };
        timer_.onTimer = [this] {
            timer_.setEnabled(false);
            if (start_ == "log")
                ui::showLogForm(log_);
            else
                ui::askUserOverwrite(demoFile(start_ == "ask-long"), joinStamp({2020, 5, 17, 10, 30, 0}));
            close();
        };
    }

private:
    std::string start_;
    std::vector<std::string> log_ = demoLog();
    kit::Timer timer_{{.interval = 200, .enabled = false}};
};

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::string start = commandLine ? commandLine : "";
    return app::runProgram([&] { return kit::FormPtr<kit::Form>(kit::create<DemoMain>(start).release()); });
}
