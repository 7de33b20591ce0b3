/*
 * Passes play, pause, rewind and volume requests on to a sound instance that arrives separately,
 * through a callback. The callback and the loop share one holder, so the methods find the instance
 * there on the first call after it is filled. Until then the loop's own state answers; from then
 * on the instance's state does. Fades move only while `update` is called, each step going through
 * `setVolume`, and the last one may end in `pause`.
 */
#include "World/WorldLoopSound.h"

#include <algorithm>

#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"

namespace Dadez
{

namespace
{

// Stores the instance the sound manager hands over into the loop's holder.
class InstanceArrival : public Orvel::Callback
{
public:
    explicit InstanceArrival(const Orvel::SharedPtr<WorldLoopSound::Holder>& holder)
        : mHolder(holder)
    {
    }
    void invoke(void* parameters) override
    {
        auto* loaded = static_cast<Orvel::SoundManager::GroupSoundLoadedParameters*>(parameters);
        if (loaded != nullptr && mHolder)
            mHolder->instance = loaded->mInstance;
    }

private:
    Orvel::SharedPtr<WorldLoopSound::Holder> mHolder;
};

} // namespace

void playWorldSoundFromGroup(int group, const WorldSoundListener& listener)
{
    // A negative group means no sound: the cast to unsigned below would turn it into a huge
    // number, and the listener hears nothing either.
    if (group < 0)
        return;
    Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(static_cast<unsigned>(group), 1.0f, 1.0f);
    if (listener)
        listener({group, WorldSoundRequest::SR_OneShot});
}

WorldLoopSound::WorldLoopSound(int group, const WorldSoundListener* listener)
    : mGroup(group)
    , mListener(listener)
    , mHolder(new Holder())
{
}

void WorldLoopSound::request()
{
    Orvel::SharedPtr<Orvel::Callback> arrival(new InstanceArrival(mHolder));
    Orvel::SoundManager::getInstancePtr()->newSoundFromGroup(static_cast<unsigned>(mGroup), arrival,
                                                             Orvel::PropertyList());
}

void WorldLoopSound::setInstance(const Orvel::SharedPtr<Orvel::SoundEffectInstance>& instance)
{
    mHolder->instance = instance;
}

WorldLoopSound::State WorldLoopSound::state() const
{
    // The cast relies on the instance numbering its states as `State` does: 0 playing, 1 paused, 2
    // stopped.
    if (const auto& sound = mHolder->instance)
        return static_cast<State>(sound->getState());
    return mState;
}

void WorldLoopSound::_tell(WorldSoundRequest::Kind kind) const
{
    // The listener belongs to the caller and must outlive the loop. It is read at each call, so a
    // function assigned to it later is heard too.
    if (mListener != nullptr && *mListener)
        (*mListener)({mGroup, kind});
}

void WorldLoopSound::setVolume(float volume)
{
    mVolume = volume;
    if (const auto& sound = mHolder->instance)
        sound->setVolume(volume);
}

void WorldLoopSound::play(float volume)
{
    mVolume = volume;
    mState = LS_Playing;
    if (const auto& sound = mHolder->instance)
        sound->play(volume);
    _tell(WorldSoundRequest::SR_Play);
}

void WorldLoopSound::resume()
{
    mState = LS_Playing;
    if (const auto& sound = mHolder->instance)
        sound->resume();
    _tell(WorldSoundRequest::SR_Resume);
}

void WorldLoopSound::pause()
{
    mState = LS_Paused;
    // Ends a running fade; otherwise `update` would go on changing the volume of a paused loop.
    mFadeLeft = 0.0f;
    if (const auto& sound = mHolder->instance)
        sound->pause();
    _tell(WorldSoundRequest::SR_Pause);
}

void WorldLoopSound::stop()
{
    mState = LS_Stopped;
    mFadeLeft = 0.0f;
    if (const auto& sound = mHolder->instance)
        sound->stop();
    _tell(WorldSoundRequest::SR_Stop);
}

void WorldLoopSound::rewind()
{
    if (const auto& sound = mHolder->instance)
        sound->setPlaybackPosition(0.0f);
    _tell(WorldSoundRequest::SR_Rewind);
}

void WorldLoopSound::fadeTo(float target, float seconds, bool pauseAtEnd)
{
    mFadeFrom = mVolume;
    mFadeTarget = target;
    // The tiny minimum keeps `update` from dividing by zero, so a fade of 0 seconds reaches its
    // target at the next frame.
    mFadeLength = std::max(seconds, 1e-6f);
    mFadeLeft = mFadeLength;
    mFadePauses = pauseAtEnd;
    _tell(target > mVolume ? WorldSoundRequest::SR_FadeIn : WorldSoundRequest::SR_FadeOut);
}

void WorldLoopSound::update(float dt)
{
    if (!(mFadeLeft > 0.0f))
        return;
    mFadeLeft = std::max(0.0f, mFadeLeft - dt);
    // The elapsed share of the fade: from volume 0.8 to 0 over 2 seconds, a first step of 0.5
    // leaves 1.5, so t is 0.25 and the volume 0.6.
    const float t = 1.0f - mFadeLeft / mFadeLength;
    setVolume(mFadeFrom + (mFadeTarget - mFadeFrom) * t);
    // The left time is clamped to exactly 0 above, so the comparison holds. A loop that is no
    // longer playing is not paused again.
    if (mFadeLeft == 0.0f && mFadePauses && isPlaying())
        pause();
}

} // namespace Dadez
