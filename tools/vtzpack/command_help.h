#pragma once
// What `vtzpack --help` and `vtzpack help COMMAND` print: how each command is used and what it
// does, as build scripts and people read it on standard output.
#include <optional>
#include <string>
#include <string_view>

namespace vantrim::vtzpack {

// The version that --version prints: the project's.
std::string_view toolVersion();

// Every command's usage line, each followed by what it does.
std::string toolHelp();
// One command's usage and what it does, its options one by one; none for an unknown command.
std::optional<std::string> commandHelp(std::string_view command);

} // namespace vantrim::vtzpack
