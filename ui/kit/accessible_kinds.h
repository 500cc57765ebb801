#pragma once
// The objects that the layer's kinds of window answer screen readers with, one file each
// (accessible_*.cpp); each is made with one reference, which its window keeps.
#include "ui/kit/accessible.h"

namespace vantrim::kit {

class Button;
class CheckBox;
class Control;
class Edit;
class Form;
class Memo;
class Panel;
class ProgressBar;

// A push button: its caption without "&", its accelerator, "Press".
AccessibleObject* newPushButtonObject(Button& button);
// A check box: named by its caption or by the label beside it, checked when ticked.
AccessibleObject* newCheckBoxObject(CheckBox& box);
// Text that is only read: a label, the ship name, a path; named by what it shows.
AccessibleObject* newStaticTextObject(Control& label);
// A text field: its given name, its text as the value.
AccessibleObject* newTextFieldObject(Edit& field);
// A text area whose lines are read one by one (the log viewer's).
AccessibleObject* newTextAreaObject(Memo& area);
// The progress bar: its position as a percentage, "42%".
AccessibleObject* newProgressBarObject(ProgressBar& bar);
// A panel that holds other controls.
AccessibleObject* newPanelObject(Panel& panel);
// A picture or an icon: a graphic, named by its given name (none: a screen reader passes it by).
AccessibleObject* newGraphicObject(Control& picture);
// A form: its caption; a dialog where it asks or tells something over the main window.
AccessibleObject* newFormObject(Form& form, bool dialog);
// The system's tree view as an outline whose items are read one by one (the folder chooser's).
AccessibleObject* newOutlineObject(Control& tree);
// Tells screen readers that the outline's selected item holds the focus (the selection moved
// while the tree holds it).
void announceOutlineFocus(Control& tree);

} // namespace vantrim::kit
