// Shows the overwrite prompt or the log viewer over a plain main form, in the skin, for
// looking at them (wine-shot).
//   dialogs_demo ask        the prompt for a file in the temporary folder
//   dialogs_demo ask-long   the same for a file deep in long folder names
//   dialogs_demo log        the log viewer on a log of 3,000 lines
//   dialogs_demo main-high-contrast
//                           the main window (with the package beside this program, if any)
//                           in Windows' High Contrast Black scheme, the focus on Change
//   dialogs_demo ask-high-contrast
//                           the prompt in the same scheme
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/startup.h"
#include "formats/file_stamp.h"
#include "formats/stamp.h"
#include "ui/ask_user_form.h"
#include "ui/kit/timer.h"
#include "ui/log_form.h"
#include "ui/setup_form.h"
#include "ui/tests/high_contrast_scheme.h"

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

// The main window as the keyboard leaves it after a Tab from the folder box: the focus, and
// its cue, on Change.
class FocusedMain : public ui::SetupForm {
public:
    FocusedMain() {
        const auto shown = std::move(onShow);
        onShow = [this, shown] {
            if (shown) shown();
            setActiveControl(Button5);
            SendMessageA(handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        };
    }
};

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    std::string start = commandLine ? commandLine : "";
    const std::string highContrast = "-high-contrast";
    std::optional<ui::testing::HighContrastScheme> scheme;
    if (start.size() > highContrast.size() && start.ends_with(highContrast)) {
        scheme.emplace();
        start.resize(start.size() - highContrast.size());
    }
    if (start == "main")
        return app::runProgram([] { return kit::FormPtr<kit::Form>(kit::create<FocusedMain>().release()); });
    return app::runProgram([&] { return kit::FormPtr<kit::Form>(kit::create<DemoMain>(start).release()); });
}
