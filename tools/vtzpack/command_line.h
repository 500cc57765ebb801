#pragma once
// What the commands of vtzpack share in reading their arguments and writing their results.
#include <cstddef>
#include <string>
#include <vector>

namespace vantrim::vtzpack {

// A command line that names no valid use: what is wrong or missing; the usage follows it.
struct UsageError {
    std::string line;
};

[[noreturn]] void usageError(const std::string& command, const std::string& what);

// Says what is wrong with the argument at i that no rule of the command took: an option that
// needs a value and has none, an option the command does not know, or one argument too many.
[[noreturn]] void unexpectedArgument(const std::string& command, const std::vector<std::string>& args, std::size_t i,
                                     const std::vector<const char*>& valued);

// A command's lines are its result: when they cannot all be written (a full disk, a closed
// pipe), the command fails, rather than ending with success and a caller holding less than
// it was told. The error mark stays on the stream, so a line lost before is caught here too.
int flushedOutput();

} // namespace vantrim::vtzpack
