#pragma once
// The files that make_signing_fixtures.py made, in the folder that VANTRIM_SIGNING_FIXTURES names.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantrim::signing::fixtures {

inline std::string fixture(const std::string& name) {
    const char* folder = std::getenv("VANTRIM_SIGNING_FIXTURES");
    return std::string(folder ? folder : ".") + "/" + name;
}

inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace vantrim::signing::fixtures
