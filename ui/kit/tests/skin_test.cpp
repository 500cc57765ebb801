#include <gtest/gtest.h>
TEST(Skin, Placeholder) {}
