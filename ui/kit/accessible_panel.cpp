// A panel as screen readers read it: the group of the controls it holds, which are its
// children (in the order they were made).
#include "ui/kit/accessible_kinds.h"
#include "ui/kit/panel.h"

namespace vantrim::kit {
namespace {

class PanelObject : public AccessibleObject {
public:
    explicit PanelObject(Panel& panel) : AccessibleObject(panel) {}

protected:
    long role(long) const override { return ROLE_SYSTEM_GROUPING; }
    std::string name(long) const override { return window().givenName().value_or(std::string()); }
};

} // namespace

AccessibleObject* newPanelObject(Panel& panel) { return new PanelObject(panel); }

} // namespace vantrim::kit
