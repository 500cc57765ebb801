#pragma once
// The program's start-up and end, as one function that the program's entry point calls.
#include <functional>
#include <string>

#include "ui/kit/form.h"

namespace vantrim::app {

using MainFormFactory = std::function<kit::FormPtr<kit::Form>()>;

// Before anything else: Windows loads DLLs only from the system folder, never from the
// folder the program was started from (usually a downloads folder full of other files).
void restrictDllSearch();

// Start-up in order: the layer and OLE, the skin from the ORVIKSKIN resource, the title,
// the main form (made by the factory, its creation step included) with the taskbar button,
// the event loop until the main form is closed, the end. An error that escapes any of it
// is shown in the start-up error notice, and the program ends when the notice is closed.
// Returns the program's exit code.
int runProgram(const MainFormFactory& createMainForm);

// The text of the start-up error notice for an error's message.
std::string startupErrorText(const std::string& message);

} // namespace vantrim::app
