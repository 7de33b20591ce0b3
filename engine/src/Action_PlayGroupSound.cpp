/*
 * Plays a sound from a group, either fire-and-forget or as a step that lasts until the sound has
 * stopped. In the waiting case the constructor asks the sound manager for an instance, a receiver
 * fills a request shared with the action and starts the sound, and execute polls that request.
 * Without waiting, the request plays no part and execute plays the sound itself.
 */
#include "Action_PlayGroupSound.h"

#include "Containers/PropertyList.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{

namespace
{

// Receives the sound manager's answer: keeps the instance and starts it.
class GroupSoundReceiver : public Callback
{
public:
    // Sharing the request keeps it alive for the receiver even if the action is destroyed before
    // the answer comes.
    explicit GroupSoundReceiver(const SharedPtr<Action_PlayGroupSound::SoundRequest>& request)
        : mRequest(request)
    {
    }

    void invoke(void* data) override
    {
        auto* parameters = static_cast<SoundManager::GroupSoundLoadedParameters*>(data);
        if (parameters && parameters->mInstance)
        {
            mRequest->sound = parameters->mInstance;
            mRequest->sound->play(1.0f);
        }
        // Set even when no instance came, so execute stops waiting and reaches its error branch
        // instead of returning false for good.
        mRequest->ready = true;
    }

private:
    SharedPtr<Action_PlayGroupSound::SoundRequest> mRequest;
};

} // namespace

Action_PlayGroupSound::Action_PlayGroupSound(int32_t groupID, bool waitForEnd)
    : mGroupID(groupID)
    , mWaitForEnd(waitForEnd)
    , mRequest(new SoundRequest())
{
    if (!mWaitForEnd)
    {
        mRequest->ready = true;
        return;
    }
    SharedPtr<Callback> receiver(new GroupSoundReceiver(mRequest));
    const int index
        = SoundManager::getInstancePtr()->newSoundFromGroup(static_cast<unsigned>(mGroupID), receiver, PropertyList());
    // A group the sound manager does not know never answers: give up instead of waiting forever.
    if (index < 0)
        mRequest->ready = true;
}

bool Action_PlayGroupSound::execute(float)
{
    if (!mWaitForEnd)
    {
        SoundManager::getInstancePtr()->playSoundFromGroup(static_cast<unsigned>(mGroupID), 1.0f, 1.0f);
        return true;
    }
    if (!mRequest->ready)
        return false;
    if (!mRequest->sound)
    {
        Logger::printf("Actions", Logger::LS_ERROR, "Action_PlayGroupSound - couldn't load the sound properly.\n");
        return true;
    }
    return mRequest->sound->getState() == SoundEffectInstance::STATE_STOPPED;
}

} // namespace Orvel
