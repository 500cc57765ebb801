// SETUP.EXE: start-up with the main window. The program reads no command line.
#include <windows.h>

#include "app/startup.h"
#include "ui/setup_form.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return vantrim::app::runProgram([] {
        return vantrim::kit::FormPtr<vantrim::kit::Form>(vantrim::kit::create<vantrim::ui::SetupForm>().release());
    });
}
