// How many display ticks each frame of the game lasts (1: every tick, 60 a second; 2: 30 a second),
// with the rules a small device follows: a device of little memory runs every second tick, and a
// slow device runs every thirtieth tick while the loading thread works, the loading screen being all
// it draws then, and every tick again once the load has ended. A desktop profile is a device of the
// highest class, so it keeps 1; the rules hold for any profile the shell is given.
#pragma once

namespace Dadez
{

class FrameInterval
{
public:
    static constexpr int kLowMemoryInterval = 2;
    static constexpr int kSlowLoadingInterval = 30;
    // Memory classes up to this one are low; performance levels below this one are slow.
    static constexpr int kLowMemoryClass = 128;
    static constexpr int kFastPerformanceLevel = 5;

    int get() const { return mInterval; }
    // Values below 1 are ignored.
    void set(int interval);

    // After the device's constants are known: a low-memory device runs at 2 and its target frame
    // rate setting becomes 0.
    void applyDeviceProfile(int memoryClass, int& targetFramerate);
    // Once a frame: whether the loading thread runs. The first frame of a loading phase and the
    // first after it change the interval on a slow device.
    void noteLoadingFrame(bool loading, int performanceLevel);
    bool gameHasDetectedAsyncLoad() const { return mDetectedAsyncLoad; }

    // Frames a second at a display rate.
    double framesPerSecond(double displayRate = 60.0) const { return displayRate / mInterval; }

private:
    int mInterval = 1;
    bool mDetectedAsyncLoad = false;
};

} // namespace Dadez
