// The frame-rate measurement of the first-run performance test, apart from any screen so that it can
// be driven with chosen frame times: one second of warm-up, then passes of four seconds; while a
// pass averages 25 frames per second or less (the two longest frames left out) the graphics tier is
// lowered (4, 2, 1) and measuring goes on; a pass above 25 chooses the tier, one at tier 1 or below
// chooses none (graphics level 0).
#pragma once

namespace Dadez
{

class PerformanceProbe
{
public:
    static constexpr float kWarmUp = 1.0f;
    static constexpr float kPassLength = 4.0f;
    static constexpr float kTooSlow = 25.0f;
    static constexpr float kHighRate = 35.0f;
    static constexpr float kRunningHighRate = 45.0f;

    enum class Outcome
    {
        Measuring,
        Lowered,  // the tier went down; measuring goes on
        Finished, // graphicsLevel() and, when targetFramerateChosen(), targetFramerate() are final
    };

    explicit PerformanceProbe(int startTier = 4)
        : mTier(startTier)
    {
    }

    // One frame of dt seconds.
    Outcome frame(float dt);

    int tier() const { return mTier; }
    bool isWarmedUp() const { return mWarmedUp; }
    bool isFinished() const { return mFinished; }
    float elapsed() const { return mElapsed; }
    int frameCount() const { return mFrameCount; }
    float progress() const { return mElapsed * (1.0f / kPassLength); }
    float runningRate() const { return mElapsed > 0.0f ? static_cast<float>(mFrameCount) / mElapsed : 0.0f; }
    // The running rate is above 45 frames per second.
    bool runningTargetFramerate() const { return runningRate() > kRunningHighRate; }
    float lastAverage() const { return mLastAverage; }
    float longestFrame() const { return mLongest; }
    float secondLongestFrame() const { return mSecondLongest; }
    // The level to store as "Graphics": the tier, or 0 when even tier 1 was too slow.
    int graphicsLevel() const { return mGraphicsLevel; }
    // Whether "TargetFramerate" is to be stored (not when every tier was too slow), and its value.
    bool targetFramerateChosen() const { return mTargetChosen; }
    bool targetFramerate() const { return mTargetFramerate; }

    // The device memory class that stands for a tier: 512, 128 or 64.
    static int memoryClassForTier(int tier);

private:
    void _noteFrame(float dt);
    static int _lowerTier(int tier);

    float mElapsed = 0.0f;
    int mFrameCount = 0;
    int mTier;
    bool mWarmedUp = false;
    bool mFinished = false;
    float mLongest = 0.0f;
    float mSecondLongest = 0.0f;
    float mLastAverage = 0.0f;
    int mGraphicsLevel = 0;
    bool mTargetChosen = false;
    bool mTargetFramerate = false;
};

} // namespace Dadez
