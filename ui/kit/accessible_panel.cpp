// A panel as screen readers read it: the group of the controls it holds, which are its
// children (in the order they were made); a picture or an icon as a graphic, only looked at.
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

class GraphicObject : public AccessibleObject {
public:
    explicit GraphicObject(Control& picture) : AccessibleObject(picture) {}

protected:
    long role(long) const override { return ROLE_SYSTEM_GRAPHIC; }
    std::string name(long) const override { return window().givenName().value_or(std::string()); }
    long state(long child) const override { return AccessibleObject::state(child) | STATE_SYSTEM_READONLY; }
};

} // namespace

AccessibleObject* newPanelObject(Panel& panel) { return new PanelObject(panel); }
AccessibleObject* newGraphicObject(Control& picture) { return new GraphicObject(picture); }

} // namespace vantrim::kit
