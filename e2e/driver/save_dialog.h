#pragma once
// The system's save-file dialog, as a person fills it in: the file's full path put into its
// name field, then "Save".
#include <string>

#include "e2e/driver/program.h"

namespace vantrim::e2e {

// Waits for the save dialog of the program, puts in the full path of the file and presses
// "Save"; returns when the dialog has closed.
void saveAs(Program& program, const std::string& path);

} // namespace vantrim::e2e
