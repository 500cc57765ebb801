// Text that is only read (labels, the ship name, the e-mail addresses, a path) as screen
// readers read it: the text as shown, "&" included (labels draw it as it is).
#include "ui/kit/accessible_kinds.h"
#include "ui/kit/control.h"

namespace vantrim::kit {
namespace {

class StaticTextObject : public AccessibleObject {
public:
    explicit StaticTextObject(Control& label) : AccessibleObject(label) {}

protected:
    long role(long) const override { return ROLE_SYSTEM_STATICTEXT; }
    std::string name(long) const override { return window().givenName().value_or(window().text()); }
    long state(long child) const override { return AccessibleObject::state(child) | STATE_SYSTEM_READONLY; }
};

} // namespace

AccessibleObject* newStaticTextObject(Control& label) { return new StaticTextObject(label); }

} // namespace vantrim::kit
