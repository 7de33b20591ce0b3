/*
 * Holds one interval that the device profile and the loading phases both write through set(), so
 * the latest writer wins.
 */
#include "FrameInterval.h"

namespace Dadez
{

void FrameInterval::set(int interval)
{
    if (interval >= 1)
        mInterval = interval;
}

void FrameInterval::applyDeviceProfile(int memoryClass, int& targetFramerate)
{
    if (memoryClass > kLowMemoryClass)
        return;
    set(kLowMemoryInterval);
    targetFramerate = 0;
}

void FrameInterval::noteLoadingFrame(bool loading, int performanceLevel)
{
    const bool slow = performanceLevel < kFastPerformanceLevel;
    // The flag reacts to changes only: a load lasting 100 frames sets the interval once.
    if (loading && !mDetectedAsyncLoad)
    {
        mDetectedAsyncLoad = true;
        if (slow)
            set(kSlowLoadingInterval);
    }
    else if (!loading && mDetectedAsyncLoad)
    {
        mDetectedAsyncLoad = false;
        if (slow)
            set(1);
    }
}

} // namespace Dadez
