// The world's loop sounds: requested when a level loads and stored by sound group as they arrive;
// requested loops (acid burning, a vacuum swallowing cloud or water) play while requests keep
// arriving and pause half a second after the last; the fan and vacuum loops follow the loudest
// wind of their kind; spout loops run on their keep-alive times.
#include <algorithm>

#include "Objects/InteractiveObject.h"
#include "Utilities/SoundManager.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

constexpr float kKeepAlive = 0.5f;
constexpr unsigned kDigGroup = 1;
constexpr unsigned kSpoutGroup = 71;
constexpr unsigned kSwitchGroup = 113;
constexpr unsigned kRainGroup = 605;
constexpr unsigned kAcidBurnGroup = 52;
constexpr unsigned kVacuumCloudGroup = 262;
constexpr unsigned kFanGroup = 250;
constexpr unsigned kVacuumGroup = 260;
constexpr unsigned kVacuumDrinkGroup = 263;

// Sounds may arrive after the world that asked for them is gone: they go to the current world.
void gotOtherSound(void* record)
{
    if (World::mInstance != nullptr)
        World::mInstance->_gotOtherSE(record);
}

void gotSpoutSound(void* record)
{
    if (World::mInstance != nullptr)
        World::mInstance->_gotSpoutSE(record);
}

// A sound that already plays is left alone, so callers may ask at every step without restarting
// it. An empty pointer, as before the sound has arrived, is skipped.
void playOrResume(const World::SoundPtr& sound)
{
    if (!sound)
        return;
    switch (sound->getState())
    {
    case Orvel::SoundEffectInstance::STATE_STOPPED:
        sound->play(1.0f);
        break;
    case Orvel::SoundEffectInstance::STATE_PAUSED:
        sound->resume();
        break;
    default:
        break;
    }
}

void pauseIfPlaying(const World::SoundPtr& sound)
{
    // Only a playing sound is paused. One that was stopped stays stopped, and playOrResume() then
    // starts it from the beginning.
    if (sound && sound->getState() == Orvel::SoundEffectInstance::STATE_PLAYING)
        sound->pause();
}

void stopIfPresent(const World::SoundPtr& sound)
{
    if (sound)
        sound->stop();
}

} // namespace

void World::_requestWorldSounds()
{
    // Later calls do nothing, so each group is asked for once per world and the spout list does
    // not grow with every level.
    if (mWorldSoundsRequested)
        return;
    mWorldSoundsRequested = true;
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    const Orvel::SharedPtr<Orvel::Callback> other = Orvel::CreateCallbackPtr(&gotOtherSound);
    sounds->newSoundFromGroup(kDigGroup, other, Orvel::PropertyList());
    sounds->newSoundFromGroup(kSpoutGroup, Orvel::CreateCallbackPtr(&gotSpoutSound), Orvel::PropertyList());
    // Timer i belongs to entry i of mSpoutSounds. It exists from the request on, so it can count
    // before its sound has arrived.
    mSpoutLoopTimers.push_back(0.0f);
    for (unsigned group :
         {kSwitchGroup, kRainGroup, kAcidBurnGroup, kVacuumCloudGroup, kFanGroup, kVacuumGroup, kVacuumDrinkGroup})
        sounds->newSoundFromGroup(group, other, Orvel::PropertyList());
}

void World::_gotOtherSE(void* record)
{
    auto* loaded = static_cast<Orvel::SoundManager::GroupSoundLoadedParameters*>(record);
    if (loaded == nullptr)
        return;
    // One callback serves all these groups, so the group id decides where the instance goes and
    // the order of arrival does not matter. Groups not listed are ignored.
    switch (loaded->mGroupId)
    {
    case int(kDigGroup):
        mDigSound = loaded->mInstance;
        mDigLoop.setInstance(loaded->mInstance); // the loop that cutting drives
        break;
    case int(kAcidBurnGroup):
        mAcidBurnSound = loaded->mInstance;
        break;
    case int(kSwitchGroup):
        mSwitchSound = loaded->mInstance;
        break;
    case int(kFanGroup):
        mFanSound = loaded->mInstance;
        break;
    case int(kVacuumGroup):
        mVacuumSound = loaded->mInstance;
        break;
    case int(kVacuumCloudGroup):
        mVacuumCloudSound = loaded->mInstance;
        break;
    case int(kVacuumDrinkGroup):
        mVacuumDrinkSound = loaded->mInstance;
        break;
    case int(kRainGroup):
        mRainSound = loaded->mInstance;
        mRainLoop.setInstance(loaded->mInstance); // the loop that the rain fades drive
        break;
    default:
        break;
    }
}

void World::_gotSpoutSE(void* record)
{
    auto* loaded = static_cast<Orvel::SoundManager::GroupSoundLoadedParameters*>(record);
    // Appended in order of arrival; the position in the list is what ties a sound to its timer.
    if (loaded != nullptr)
        mSpoutSounds.push_back(loaded->mInstance);
}

void World::_serviceRequestedLoops(float dt)
{
    auto service = [dt](const SoundPtr& sound, bool& request, float& keepAlive)
    {
        // The time runs down first, so a request in the same frame restores the full half second.
        // With frames of 0.25 s, a request sets 0.5, the next frame leaves 0.25, and the one after
        // reaches 0 and pauses the loop.
        keepAlive = std::max(0.0f, keepAlive - dt);
        if (request)
        {
            playOrResume(sound);
            keepAlive = kKeepAlive;
            // Cleared once served, so whoever wants the loop must keep asking.
            request = false;
        }
        else if (keepAlive <= 0.0f)
        {
            pauseIfPlaying(sound);
        }
    };
    service(mAcidBurnSound, mAcidBurnRequest, mAcidBurnKeepAlive);
    service(mVacuumCloudSound, mVacuumCloudRequest, mVacuumCloudKeepAlive);
    service(mVacuumDrinkSound, mVacuumDrinkRequest, mVacuumDrinkKeepAlive);
}

float World::loopPitchForWindSpeed(float speed)
{
    // Linear between two ends: a speed of 0.05 gives pitch 0.7, and 0.7 gives 0.65 * 1.2307692 +
    // 0.7 = 1.5. Slower or faster wind keeps the nearer end.
    return std::clamp((speed - 0.05f) * 1.2307692f + 0.7f, 0.7f, 1.5f);
}

void World::_updateFanAndVacuumLoopSound(float loudestFan, float loudestVacuum)
{
    auto follow = [](const SoundPtr& sound, float speed)
    {
        if (!sound)
            return;
        // _updateFanLoops() passes -1 when no fan or vacuum of the kind is heard, which ends up in
        // the pausing branch.
        if (speed > 0.0f)
        {
            sound->setPitch(loopPitchForWindSpeed(speed));
            playOrResume(sound);
        }
        else
        {
            pauseIfPlaying(sound);
        }
    };
    follow(mFanSound, loudestFan);
    follow(mVacuumSound, loudestVacuum);
}

void World::_updateSpoutSounds(float step)
{
    for (size_t i = 0; i < mSpoutLoopTimers.size(); ++i)
    {
        // The sound may still be loading; the timer counts on regardless and the helpers skip the
        // empty pointer.
        const SoundPtr sound = i < mSpoutSounds.size() ? mSpoutSounds[i] : SoundPtr();
        float& timer = mSpoutLoopTimers[i];
        if (timer > 0.0f)
        {
            timer -= step;
            // Tested again after the subtraction, so the loop pauses in the very step in which its
            // time runs out.
            if (timer > 0.0f)
                playOrResume(sound);
            else
                pauseIfPlaying(sound);
        }
        else
        {
            pauseIfPlaying(sound);
        }
    }
}

// Stops rather than pauses, so a loop needed later begins from its start instead of resuming in
// the middle.
void World::stopSounds()
{
    for (const SoundPtr* sound :
         {&mRainSound, &mDigSound, &mAcidBurnSound, &mVacuumCloudSound, &mFanSound, &mVacuumSound, &mVacuumDrinkSound})
        stopIfPresent(*sound);
    for (size_t i = 0; i < mSpoutSounds.size(); ++i)
    {
        if (i < mSpoutLoopTimers.size())
            mSpoutLoopTimers[i] = 0.0f;
        stopIfPresent(mSpoutSounds[i]);
    }
    stopIfPresent(mSwitchSound);
    for (const auto& record : mObjects)
    {
        if (record->mObject)
            record->mObject->stopSounds();
    }
}

void World::_postUpdateEffects(float dt)
{
    // Called once per frame from postUpdate(), so requests made in any of the frame's fixed steps
    // are served together.
    _serviceRequestedLoops(dt);
    _updateIceSparkle(dt);
}

} // namespace Dadez
