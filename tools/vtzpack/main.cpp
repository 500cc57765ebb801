// vtzpack: the vendor's package tool.
//   vtzpack build MANIFEST -o PACKAGE    makes a package from a manifest and its source folder
//   vtzpack list PACKAGE [--json]        prints everything a package holds
// Any failure ends with exit status 1 and one line on stderr that names the problem; nothing
// is printed for a package until all of it has been read.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/package.h"
#include "tools/vtzpack/build_package.h"
#include "tools/vtzpack/listing.h"

using namespace vantrim;
using namespace vantrim::vtzpack;

namespace {

constexpr const char* kUsage =
    "usage: vtzpack build MANIFEST -o PACKAGE\n"
    "       vtzpack list PACKAGE [--json]\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int build(const std::string& manifestPath, const std::string& outputPath) {
    const Package package = buildPackage(readManifest(manifestPath));
    MemoryStream bytes;
    writePackage(bytes, package);
    try {
        saveStreamToFile(bytes, outputPath);
    } catch (...) {
        std::remove(outputPath.c_str());
        throw;
    }
    std::printf("%s: %zu entries, %zu removal strings, %lld bytes\n", outputPath.c_str(), package.entries.size(),
                package.removal.size(), static_cast<long long>(bytes.size()));
    return 0;
}

int list(const std::string& packagePath, bool json) {
    Package package;
    {
        FileStream file(packagePath, OpenMode::Read);
        package = readPackage(file);
    }
    const std::string text = json ? listingJson(package) : listingTable(package);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "build" && args[2] == "-o") return build(args[1], args[3]);
        if (args.size() == 2 && args[0] == "list") return list(args[1], false);
        if (args.size() == 3 && args[0] == "list" && args[2] == "--json") return list(args[1], true);
        return usage();
    } catch (const Error& e) {
        std::fprintf(stderr, "vtzpack: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vtzpack: %s\n", e.what());
    }
    return 1;
}
