#pragma once
// The log viewer: shows the install log in a text area and saves it to a file.
#include <string>
#include <vector>

#include "ui/kit/button.h"
#include "ui/kit/edit.h"
#include "ui/kit/form.h"
#include "ui/kit/save_dialog.h"

namespace vantrim::ui {

// The log as one text: every line followed by CR LF.
std::string logText(const std::vector<std::string>& log);
// Writes the log's lines to a file (replaced when it exists), each followed by CR LF, the
// bytes as stored. Raises "Cannot create file "<full path>". <system text>".
void saveLog(const std::vector<std::string>& log, const std::string& path);

class LogForm : public kit::Form {
public:
    // The log must outlive the form: "Save to file" writes the log itself, not the text
    // area, which the user may have edited.
    explicit LogForm(const std::vector<std::string>& log);

    void Button1Click();
    void Button2Click();

protected:
    void dpiChanged() override { fitToScreen(); }

private:
    // On a small screen at a high dpi the log area gets shorter, so that "Close" stays on it.
    void fitToScreen();

    const std::vector<std::string>& log_;
    kit::Panel Panel1;
    kit::Memo Memo1;
    kit::Button Button2, Button1;
    kit::SaveDialog SaveDialog1;
};

// Shows the log viewer modally on the install log; it is gone when this returns.
void showLogForm(const std::vector<std::string>& log);

} // namespace vantrim::ui
