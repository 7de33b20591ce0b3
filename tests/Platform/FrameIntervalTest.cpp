// The frame interval's rules: low-memory devices at every second tick with no target frame rate,
// slow devices at every thirtieth tick while the loading thread works and every tick after it, and
// the interval the host paces its loop by.
#include <gtest/gtest.h>

#include "FrameInterval.h"

TEST(FrameInterval, MemoryClassAndLoadingPhasesSetTheInterval)
{
    struct Case
    {
        int memoryClass;
        int performanceLevel;
        int atStart;
        int whileLoading;
        int afterLoading;
        int targetFramerate;
    };
    const Case cases[] = {
        {1024, 32, 1, 1, 1, 1}, // the desktop's profile
        {128, 32, 2, 2, 2, 0},  // low memory, fast: every second tick throughout
        {128, 4, 2, 30, 1, 0},  // low memory, slow: once a load has ended it runs every tick
        {256, 1, 1, 30, 1, 1},  // slow only
    };
    for (const Case& c : cases)
    {
        Dadez::FrameInterval interval;
        int target = 1;
        interval.applyDeviceProfile(c.memoryClass, target);
        EXPECT_EQ(interval.get(), c.atStart) << c.memoryClass << " " << c.performanceLevel;
        EXPECT_EQ(target, c.targetFramerate);
        interval.noteLoadingFrame(true, c.performanceLevel);
        EXPECT_TRUE(interval.gameHasDetectedAsyncLoad());
        interval.noteLoadingFrame(true, c.performanceLevel);
        EXPECT_EQ(interval.get(), c.whileLoading);
        interval.noteLoadingFrame(false, c.performanceLevel);
        EXPECT_FALSE(interval.gameHasDetectedAsyncLoad());
        EXPECT_EQ(interval.get(), c.afterLoading);
        EXPECT_DOUBLE_EQ(interval.framesPerSecond(), 60.0 / c.afterLoading);
    }
}

TEST(FrameInterval, ValuesBelowOneAreIgnored)
{
    Dadez::FrameInterval interval;
    interval.set(3);
    interval.set(0);
    interval.set(-2);
    EXPECT_EQ(interval.get(), 3);
}
