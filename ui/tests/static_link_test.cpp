// The program carries zlib inside: a vendor ships SETUP.EXE with no DLL beside it.
#include <gtest/gtest.h>

#include <windows.h>

namespace vantrim::ui {
namespace {

TEST(StaticLink, TheProgramLoadsNoZlibDll) {
    // An import of zlib's DLL would have loaded it with the program.
    EXPECT_EQ(GetModuleHandleA("zlib1.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("libz.dll"), nullptr);
}

} // namespace
} // namespace vantrim::ui
