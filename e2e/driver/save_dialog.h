#pragma once
// The system's save-file dialog, as a person fills it in: the file's full path put into its
// name field, typed key by key, then a click on "Save".
#include <string>

#include "e2e/driver/program.h"

namespace vantrim::e2e {

// Waits for the save dialog of the program, types the full path of the file and clicks
// "Save"; returns when the dialog has closed.
void saveAs(Program& program, const std::string& path);

} // namespace vantrim::e2e
