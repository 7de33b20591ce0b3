#include <gtest/gtest.h>

// The test program links every layer of the project.
TEST(Build, LinksEveryLayer)
{
    SUCCEED();
}
