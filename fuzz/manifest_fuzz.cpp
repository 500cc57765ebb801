// Reads fuzzed bytes as the text of a vtzpack manifest (the text only: the source folder is
// never walked) and matches the entry-action patterns it gives against its program path, as
// the build does for every file. Any text must give a manifest or one error that names the
// manifest: never a crash, a hang or another exception type.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/error.h"
#include "fuzz/fuzz_checks.h"
#include "tools/vtzpack/manifest.h"

using namespace vantrim;
using namespace vantrim::fuzz;

namespace {

constexpr const char* kName = "fuzz.manifest";

void matchActions(const vtzpack::Manifest& manifest) {
    const std::string& path = manifest.program;
    const auto slash = path.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    vtzpack::actionFor(manifest.actions, folder, name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int64_t peak = PeakMemory::of([&] {
        try {
            matchActions(vtzpack::parseManifest(text, kName, "/vendor/delivery"));
        } catch (const Error& e) {
            require(e.message().rfind(std::string(kName) + ":", 0) == 0,
                    "the error does not name the manifest: " + e.message());
        }
    });
    requireBoundedMemory(peak, size, "the manifest reader");
    return 0;
}
