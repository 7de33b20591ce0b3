/*
 * Drives a clock from a scripted list of readings, so tick lengths and their smoothing can be
 * checked to the digit, then samples the real time source for steps backwards.
 */
#include "FrameClock.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FrameClock, DtIsTheTimeBetweenTicksAndIsSmoothed)
{
    const std::vector<double> readings = {100.0, 100.016, 100.05, 100.05, 100.1};
    // start() takes 100.0 and the four ticks use up the other four readings.
    std::size_t next = 0;
    Dadez::FrameClock clock([&] { return readings[next++]; });
    clock.start();
    EXPECT_NEAR(clock.tick(), 0.016, 1e-9);
    // The average starts at 1/60 s; a tick keeps 0.4 of it and adds 0.6 of the new length, here
    // about 0.01627.
    EXPECT_NEAR(clock.smoothedFrameTime(), 0.4 / 60.0 + 0.6 * 0.016, 1e-9);
    EXPECT_NEAR(clock.tick(), 0.034, 1e-9);
    EXPECT_NEAR(clock.smoothedFrameTime(), 0.4 * (0.4 / 60.0 + 0.6 * 0.016) + 0.6 * 0.034, 1e-9);
    EXPECT_EQ(clock.tick(), 0.0);
    EXPECT_NEAR(clock.tick(), 0.05, 1e-9);
}

TEST(FrameClock, MonotonicSecondsNeverGoBack)
{
    double previous = Dadez::FrameClock::monotonicSeconds();
    for (int i = 0; i < 1000; ++i)
    {
        const double now = Dadez::FrameClock::monotonicSeconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}
