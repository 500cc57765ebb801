#pragma once
// The overwrite prompt: asks whether one file of the package may replace a file that already
// exists, showing the path, the existing file's date and the package copy's date, with a
// check box that keeps a backup of the original.
#include <cstdint>
#include <string>

#include "engine/host.h"
#include "ui/kit/button.h"
#include "ui/kit/form.h"
#include "ui/kit/label.h"
#include "ui/path_label.h"

namespace vantrim::ui {

class AskUserForm : public kit::Form {
public:
    AskUserForm();

    // The target's full path and the two dates as texts.
    void setFile(const std::string& path, const std::string& existingDate, const std::string& packageDate);
    bool backupTicked() const { return cxCheckBox1.checked(); }

protected:
    void dpiChanged() override { layOut(); }

private:
    // Places what lies below the path: a path on several lines moves it down.
    void layOut();

    kit::Label cxLabel1;
    PathLabel cxLabel2;
    kit::Label cxLabel4, cxLabel3, cxLabel5, cxLabel6;
    kit::CheckBox cxCheckBox1;
    kit::Button cxButton4, cxButton3, cxButton2, cxButton1;
};

// Shows the prompt for an existing target file and the package copy's stamp and returns the
// answer with the state of the backup box. Raises "Invalid argument to date encode" before
// anything is shown when either stamp is no valid date; the prompt is gone on every path.
OverwriteAnswer askUserOverwrite(const std::string& targetPath, std::uint32_t packageStamp);

} // namespace vantrim::ui
