#pragma once
// The save-file dialog: the system's own, asking before it replaces an existing file,
// without the read-only box, resizable.
#include <optional>
#include <string>

namespace vantrim::kit {

class SaveDialog {
public:
    struct Args {
        std::string filter;             // "Description|*.ext|Description|*.*"
        std::string defaultExtension;   // added to a name typed without one
        std::string initialFolder;
    };
    explicit SaveDialog(Args args) : args_(std::move(args)) {}
    // The chosen file's name, or none when cancelled (at once after the end request).
    std::optional<std::string> execute();

private:
    Args args_;
};

} // namespace vantrim::kit
