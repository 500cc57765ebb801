/*
 * Turns a wrong command line into a UsageError line that starts with "vtzpack" and the command's
 * name, and makes a command succeed only once standard output has been fully written.
 */
#include "tools/vtzpack/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/error.h"

namespace vantrim::vtzpack {

void usageError(const std::string& command, const std::string& what) {
    throw UsageError{"vtzpack" + (command.empty() ? std::string() : " " + command) + ": " + what};
}

// An option that takes a value and is still here was left by the rules: with more arguments after
// it, an earlier use already took a value, so it is "given twice"; as the last argument, {"-o"}
// gives "-o needs a value". A lone "-" is too short to count as an option.
void unexpectedArgument(const std::string& command, const std::vector<std::string>& args, std::size_t i,
                        const std::vector<const char*>& valued) {
    const std::string& arg = args[i];
    for (const char* option : valued)
        if (arg == option)
            usageError(command, i + 1 < args.size() ? arg + " is given twice" : arg + " needs a value");
    if (arg.size() > 1 && arg[0] == '-') usageError(command, "unknown option \"" + arg + "\"");
    usageError(command, "\"" + arg + "\" is one argument too many");
}

int flushedOutput() {
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return 0;
    // errno is saved before it is used, since building the message could change it; a failure with
    // errno 0 gets no reason appended.
    const int code = errno;
    throw Error(std::string("cannot write to standard output") + (code != 0 ? ": " + std::string(std::strerror(code)) : ""));
}

} // namespace vantrim::vtzpack
