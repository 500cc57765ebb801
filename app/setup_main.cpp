// SETUP.EXE: start-up with the main window. The program reads no command line.
#include <windows.h>

#include "app/single_instance.h"
#include "app/startup.h"
#include "engine/shell/own_signature.h"
#include "ui/setup_form.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // A second start shows the first copy's window and ends.
    const vantrim::app::SingleInstance instance;
    if (!instance.first()) return vantrim::app::showFirstInstance();
    // The publisher whose packages this run installs is fixed here, and the program's file held
    // from here to the end.
    vantrim::ownSignature();
    return vantrim::app::runProgram([] {
        return vantrim::kit::FormPtr<vantrim::kit::Form>(vantrim::kit::create<vantrim::ui::SetupForm>().release());
    });
}
