// A small program that shows the windowing layer in the skin: a form with one control of
// each kind, a notice, a question box, the folder chooser and the error box.
//   kit_demo            the form
//   kit_demo notice     a notice at once
//   kit_demo question   a question box at once
//   kit_demo folders    the folder chooser at once
//   kit_demo save       the save dialog at once; the chosen file gets the folder box's text
#include <windows.h>

#include <cstring>
#include <fstream>

#include "app/startup.h"
#include "formats/error.h"
#include "ui/kit/button.h"
#include "ui/kit/edit.h"
#include "ui/kit/folder_chooser.h"
#include "ui/kit/label.h"
#include "ui/kit/message_box.h"
#include "ui/kit/progress_bar.h"
#include "ui/kit/save_dialog.h"
#include "ui/kit/timer.h"

namespace {

using namespace vantrim::kit;

class DemoForm : public Form {
public:
    explicit DemoForm(std::string start)
        : Form({.className = "TKitDemo", .caption = "Vantrim Installer | windowing layer", .clientWidth = 520,
                .clientHeight = 300, .colour = RGB(255, 255, 255), .font = {"Verdana", 11}, .minimiseBox = true,
                .closeBox = true, .icon = true}),
          start_(std::move(start)) {
        onShow = [this] { timer_.setEnabled(true); };
        timer_.onTimer = [this] { begin(); };
        install_.onClick = [this] { progress_.setPosition(progress_.position() + 10); };
        noticeButton_.onClick = [] { notice("Installation complete."); };
        questionButton_.onClick = [] {
            question("The installation has finished. Would you like to read the log of what was done?");
        };
        change_.onClick = [this] {
            if (auto folder = FolderChooser().choose(folder_.text())) folder_.setText(*folder);
        };
        fail_.onClick = [] { throw vantrim::Error("Stream read error"); };
        close_.onClick = [this] { close(); };
        setCancelButton(&close_);
        setDefaultButton(&install_);
    }

private:
    // The demanded window opens once the form is up, as an operation would open it.
    void begin() {
        timer_.setEnabled(false);
        if (start_ == "notice")
            notice(longNotice());
        else if (start_ == "question")
            question("The installation has finished. Would you like to read the log of what was done?");
        else if (start_ == "folders")
            FolderChooser().choose("C:\\windows\\system32");
        else if (start_ == "save") {
            const auto chosen = SaveDialog({.filter = "Text Files (*.txt)|*.txt", .defaultExtension = "txt"}).execute();
            if (chosen) std::ofstream(*chosen, std::ios::binary) << folder_.text();
        }
    }
    static std::string longNotice() {
        return "ERROR: Cannot create file \"C:\\Program Files\\Vantrim\\Planner.exe\". Access is denied. "
               "Choose another folder, or start the installer as an administrator.";
    }

    std::string start_;
    Timer timer_{{.interval = 300, .enabled = false}};
    Label heading_{body(), {.text = "Thank you for installing Vantrim.", .place = {.bounds = {20, 16}},
                            .font = Font{"Verdana", 16}}};
    Label pathLabel_{body(), {.text = "Current installation path :", .place = {.bounds = {20, 56}}}};
    Edit folder_{body(), {.text = "C:\\Program Files\\Vantrim", .place = {.bounds = {20, 76, 380, 21}, .tabStop = true}}};
    Button change_{body(), {.text = "Change", .place = {.bounds = {408, 74, 92, 25}, .tabStop = true}}};
    CheckBox backup_{body(), {.text = "Create backup of any prior installation (Recommended)",
                              .place = {.bounds = {20, 110, 400, 20}, .tabStop = true}, .checked = true}};
    Label progressLabel_{body(), {.text = "Progress ...", .place = {.bounds = {20, 150}}}};
    ProgressBar progress_{body(), {.place = {.bounds = {20, 172, 480, 17}}, .position = 60}};
    Button install_{body(), {.text = "Install", .place = {.bounds = {20, 220, 110, 27}, .tabStop = true}}};
    Button noticeButton_{body(), {.text = "Notice", .place = {.bounds = {138, 220, 110, 27}, .tabStop = true}}};
    Button questionButton_{body(), {.text = "Question", .place = {.bounds = {256, 220, 110, 27}, .tabStop = true}}};
    Button fail_{body(), {.text = "Error", .place = {.bounds = {374, 220, 126, 27}, .tabStop = true}}};
    Button close_{body(), {.text = "Close", .place = {.bounds = {390, 260, 110, 27}, .tabStop = true}}};
};

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::string start = commandLine ? commandLine : "";
    return vantrim::app::runProgram([&] { return vantrim::kit::FormPtr<Form>(create<DemoForm>(start).release()); });
}
