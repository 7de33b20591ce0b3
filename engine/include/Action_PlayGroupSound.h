#pragma once

#include <cstdint>

#include "ActionTimeline.h"
#include "Containers/SharedPtr.h"

namespace Orvel
{

class SoundEffectInstance;

// Plays a random sound of a sound group. Without waiting it is done at its first step; with
// waiting the sound starts when the action is made and the action is done when it has stopped.
class Action_PlayGroupSound : public IAction
{
public:
    Action_PlayGroupSound(int32_t groupID, bool waitForEnd);
    bool execute(float dt) override;

    // What the sound manager's answer delivers; shared with the answer's callback so that an
    // answer arriving after the action has gone finds a live record.
    struct SoundRequest
    {
        SharedPtr<SoundEffectInstance> sound;
        bool ready = false;
    };

private:
    int32_t mGroupID;
    bool mWaitForEnd;
    SharedPtr<SoundRequest> mRequest;
};

} // namespace Orvel
