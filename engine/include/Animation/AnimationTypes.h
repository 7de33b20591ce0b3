#pragma once

#include <cstdint>

namespace Orvel
{

enum AnimationPlaybackMode : int32_t
{
    APM_ONCE = 0,
    APM_LOOP = 1,
    APM_PINGPONG = 2
};

// Event bits; an update reports the union of the events it raised.
enum AnimationEventType : int32_t
{
    AET_NONE = 0,
    AET_BEGAN = 1,
    AET_PAUSE = 2,
    AET_STOPPED = 4,
    AET_LOOPED = 8,
    AET_FINISHED = 16,
    AET_MARKER = 32
};

enum AnimationBlendMode : int32_t
{
    ABM_SET = 0,
    ABM_ADD = 1
};

} // namespace Orvel
