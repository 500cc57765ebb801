// A form as screen readers read it: its caption for a name, and a dialog where it asks or
// tells something over the main window (the question and notice boxes, the prompts).
#include "ui/kit/accessible_kinds.h"
#include "ui/kit/form.h"

namespace vantrim::kit {
namespace {

class FormObject : public AccessibleObject {
public:
    FormObject(Form& form, bool dialog) : AccessibleObject(form), form_(form), dialog_(dialog) {}

protected:
    long role(long) const override { return dialog_ ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_CLIENT; }
    // A box's message, which a screen reader reads with the dialog's name as it opens.
    std::string description(long) const override { return form_.accessibleDescription(); }

private:
    // Reached only while connected, that is while the form exists.
    Form& form_;
    bool dialog_;
};

} // namespace

AccessibleObject* newFormObject(Form& form, bool dialog) { return new FormObject(form, dialog); }

} // namespace vantrim::kit
