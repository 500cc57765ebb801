// The progress bar as screen readers read it: its position within its range as a percentage.
#include "ui/kit/accessible_kinds.h"
#include "ui/kit/progress_bar.h"

namespace vantrim::kit {
namespace {

constexpr const char* kProgressName = "Progress";

class ProgressBarObject : public AccessibleObject {
public:
    explicit ProgressBarObject(ProgressBar& bar) : AccessibleObject(bar), bar_(bar) {}

protected:
    long role(long) const override { return ROLE_SYSTEM_PROGRESSBAR; }
    std::string name(long) const override { return window().givenName().value_or(kProgressName); }
    std::optional<std::string> value(long) const override { return std::to_string(bar_.percent()) + "%"; }
    long state(long child) const override { return AccessibleObject::state(child) | STATE_SYSTEM_READONLY; }

private:
    // Reached only while connected, that is while the bar exists.
    ProgressBar& bar_;
};

} // namespace

AccessibleObject* newProgressBarObject(ProgressBar& bar) { return new ProgressBarObject(bar); }

} // namespace vantrim::kit
