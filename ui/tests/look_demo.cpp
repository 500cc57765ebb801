// Shows the main window at one moment of its glow, or its longest notice, for looking at them
// (wine-shot).
//   look_demo darkest        the ship name and "Progress ..." at the glow's darkest level (50)
//   look_demo lightest       the same at its lightest level (255)
//   look_demo long           a ship name of 255 characters
//   look_demo notice         the refusal of a system folder, the longest notice
#include <windows.h>

#include <filesystem>
#include <memory>

#include "app/startup.h"
#include "formats/file_stream.h"
#include "formats/package.h"
#include "ui/setup_form.h"

namespace {

using namespace vantrim;

constexpr const char* kRefusal =
    "Vantrim cannot be installed in \"C:\\Program Files\", because it is a system folder: Vantrim's files would "
    "lie loose among everything else in it, and restoring a backup would erase all of it. Please choose a folder "
    "of its own below it, for example \"C:\\Program Files\\Vantrim\".";

std::string packageFolder(const std::string& shipName) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "VantrimLookDemo";
    std::filesystem::create_directories(folder);
    Package package;
    package.head = {shipName, "{program files}\\Vantrim"};
    package.program = "Vantrim.exe";
    package.shortcut = "Vantrim.exe";
    FileStream file((folder / kPackageFileName).string(), OpenMode::Create);
    writePackage(file, package);
    return folder.string() + "\\";
}

void tick(kit::Timer& timer) { SendMessageA(timer.handle(), WM_TIMER, 1, 0); }

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::string mode = commandLine ? commandLine : "";
    std::string shipName = "MV Nordlys";
    if (mode == "long")
        while (shipName.size() < 255) shipName = (shipName + " Ship Name With Many Words").substr(0, 255);
    std::unique_ptr<kit::Timer> moment;
    return app::runProgram([&] {
        auto form = kit::create<ui::SetupForm>(ui::SetupForm::Settings{.packageFolder = packageFolder(shipName)});
        ui::SetupForm* shown = form.get();
        moment = std::make_unique<kit::Timer>(kit::Timer::Args{.interval = 300});
        moment->onTimer = [&moment, shown, mode] {
            moment->setEnabled(false);
            for (int i = 0; i < 28; ++i) tick(shown->Timer2);
            shown->state().installRunning = true;
            // 41 ticks rise to 255, 41 more fall back to 50.
            const int ticks = mode == "lightest" ? 41 : 82;
            for (int i = 0; i < ticks; ++i) tick(shown->Timer1);
            shown->Timer1.setEnabled(false);
            if (mode == "notice") shown->notice(kRefusal);
        };
        return kit::FormPtr<kit::Form>(form.release());
    });
}
