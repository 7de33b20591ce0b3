// Frame timing: dt between frames from the monotonic clock, and the smoothed frame time
// (0.4 x old + 0.6 x dt) that frame-rate displays read.
#pragma once

#include <functional>

namespace Dadez
{

class FrameClock
{
public:
    // Seconds on a clock that never goes back; the default reads CLOCK_MONOTONIC.
    using TimeSource = std::function<double()>;

    explicit FrameClock(TimeSource now = monotonicSeconds);

    // Starts measuring: the first tick() returns the time since this call.
    void start();
    // Seconds since the previous tick() (or start()); never negative.
    double tick();

    double smoothedFrameTime() const { return mSmoothed; }

    static double monotonicSeconds();

private:
    TimeSource mNow;
    double mLast = 0.0;
    double mSmoothed = 1.0 / 60.0;
};

// Keeps a windowed frame loop at a steady rate by sleeping until each frame's start time. A loop
// that falls more than a frame behind starts counting afresh instead of racing to catch up.
class FramePacer
{
public:
    explicit FramePacer(double framesPerSecond = 60.0);

    void waitForNextFrame();
    // A new rate, from the next frame on.
    void setFramesPerSecond(double framesPerSecond);

private:
    double mInterval;
    double mNext = 0.0;
};

} // namespace Dadez
