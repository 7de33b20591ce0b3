/*
 * Measures the time between frames and paces a loop with absolute sleeps on the same monotonic
 * clock. Call start before the first tick, or that tick measures from zero.
 */
#include "FrameClock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace Dadez
{

FrameClock::FrameClock(TimeSource now)
    : mNow(std::move(now))
{
}

double FrameClock::monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void FrameClock::start()
{
    mLast = mNow();
}

double FrameClock::tick()
{
    const double now = mNow();
    const double dt = std::max(0.0, now - mLast);
    mLast = now;
    // One 50 ms frame after a steady 1/60 s moves the average to about 36.7 ms.
    mSmoothed = 0.4 * mSmoothed + 0.6 * dt;
    return dt;
}

FramePacer::FramePacer(double framesPerSecond)
    : mInterval(1.0 / framesPerSecond)
{
}

void FramePacer::setFramesPerSecond(double framesPerSecond)
{
    if (framesPerSecond > 0.0)
        mInterval = 1.0 / framesPerSecond;
}

void FramePacer::waitForNextFrame()
{
    const double now = FrameClock::monotonicSeconds();
    // Zero means no frame yet. A lateness under one interval keeps the old schedule, so small
    // delays do not add up.
    if (mNext == 0.0 || now - mNext > mInterval)
        mNext = now;
    mNext += mInterval;
    timespec until{};
    until.tv_sec = static_cast<time_t>(std::floor(mNext));
    until.tv_nsec = static_cast<long>((mNext - std::floor(mNext)) * 1e9);
    // A signal ends the sleep early; the loop then sees the quit request sooner.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

} // namespace Dadez
