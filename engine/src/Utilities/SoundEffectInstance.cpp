/*
 * Plays one sound on an audio channel and controls its volume, pitch, pause and position. The
 * first play obtains a channel from the sound's system, and later calls act on it until it stops
 * or ends. Instances and resources share a link to the audio system, whose pointer is cleared when
 * the system is released, so each use checks it first. The pause flag is kept beside the channel's
 * own state, so a pause is remembered even without a channel.
 */
#include "Utilities/SoundEffectInstance.h"

#include <cassert>
#include <cmath>

#include "Utilities/Logger.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{

namespace
{
const char* const kTag = "Orvel-Sound";
}

SoundResource::SoundResource(AudioSound* sound, const SharedPtr<AudioSystemLink>& link)
    : mSound(sound)
    , mLink(link)
{
}

// The sound is released only while its system still exists; once the link is cleared, the pointer
// must not be used any more.
SoundResource::~SoundResource()
{
    if (mSound && mLink && mLink->mSystem)
        mSound->release();
}

AudioSound* SoundResource::getSound() const
{
    return mLink && mLink->mSystem ? mSound : nullptr;
}

SoundEffectInstance::SoundEffectInstance(const SharedPtr<SoundResource>& resource, AudioChannelGroup* channelGroup,
                                         float volumeScale, const std::string& subtitleKey,
                                         const SharedPtr<AudioSystemLink>& link)
    : mResource(resource)
    , mChannelGroup(channelGroup)
    , mVolumeScale(volumeScale)
    , mSubtitleKey(subtitleKey)
    , mLink(link)
{
}

// Only a looping sound is stopped, because nothing else would end it. A one-shot sound may play to
// its end after its instance is gone.
SoundEffectInstance::~SoundEffectInstance()
{
    stopIfLooping();
}

// Volume zero stops the sound instead of playing it silently. An instance that is already playing
// is neither restarted nor given the new volume, but its subtitle is announced again.
void SoundEffectInstance::play(float volume)
{
    mPaused = false;
    if (volume == 0.0f)
    {
        stop();
        return;
    }
    const State state = getState();
    if (state != STATE_PLAYING)
    {
        if (state == STATE_STOPPED)
            mChannel = AudioChannel(); // a channel whose sound ended is no channel
        if (!mChannel)
            _initChannel();
        if (mChannel && _systemAlive())
        {
            mChannel.setPaused(false);
            mChannel.setVolume(volume * mVolumeScale);
        }
    }
    if (!mSubtitleKey.empty())
        SoundManager::getInstancePtr()->subtitlePlayed(mSubtitleKey, getDuration());
}

// Starts the sound paused, so that it is not heard before its group and volume are set; play then
// unpauses it.
void SoundEffectInstance::_initChannel()
{
    assert(mResource && "an instance without a resource must not be played");
    if (mChannel || !mResource || !_systemAlive())
        return;
    AudioSound* sound = mResource->getSound();
    if (!sound)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR playing sound! [%s]\n",
                       AudioKit::errorString(AUDIO_ERR_INVALID_PARAM));
        return;
    }
    AudioSystem* system = nullptr;
    AudioResult result = sound->getSystemObject(&system);
    if (result != AUDIO_OK || !system)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR getting the audio kit system object! [%s]\n",
                       AudioKit::errorString(result));
        return;
    }
    // Kept local until every step has worked, so mChannel never refers to a half-prepared channel.
    AudioChannel channel;
    result = system->playSound(sound, true, &channel);
    if (result != AUDIO_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR playing sound! [%s]\n", AudioKit::errorString(result));
        return;
    }
    channel.setChannelGroup(mChannelGroup);
    float frequency = 0.0f;
    result = channel.getFrequency(&frequency);
    if (result != AUDIO_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR getting frequency for channel! [%s]\n",
                       AudioKit::errorString(result));
        // The paused channel would otherwise stay occupied with nobody holding it.
        channel.stop();
        return;
    }
    mChannel = channel;
    mBaseFrequency = frequency;
}

// The flag is asked first, then the channel. A failed query counts as "no", so a channel that can
// no longer answer reads as stopped.
SoundEffectInstance::State SoundEffectInstance::getState() const
{
    if (mPaused)
        return STATE_PAUSED;
    if (!mChannel || !_systemAlive())
        return STATE_STOPPED;
    bool paused = false;
    if (mChannel.getPaused(&paused) == AUDIO_OK && paused)
        return STATE_PAUSED;
    bool playing = false;
    if (mChannel.isPlaying(&playing) == AUDIO_OK && playing)
        return STATE_PLAYING;
    return STATE_STOPPED;
}

void SoundEffectInstance::pause()
{
    mPaused = true;
    if (mChannel && _systemAlive())
        mChannel.setPaused(true);
}

void SoundEffectInstance::resume()
{
    // Cleared first, since getState would otherwise report the flag and not the channel's real
    // state. If the channel is not paused, play starts the sound again unless it is already
    // running.
    mPaused = false;
    if (getState() == STATE_PAUSED && mChannel)
        mChannel.setPaused(false);
    else
        play(1.0f);
}

void SoundEffectInstance::stop()
{
    if (mChannel && _systemAlive())
        mChannel.stop();
    mChannel = AudioChannel();
}

void SoundEffectInstance::stopIfLooping()
{
    if (!mChannel || !_systemAlive())
        return;
    AudioMode mode = 0;
    if (mChannel.getMode(&mode) == AUDIO_OK && (mode & AUDIO_MODE_LOOP_NORMAL))
    {
        mChannel.setMode(AUDIO_MODE_LOOP_OFF);
        mChannel.stop();
        mChannel = AudioChannel();
    }
}

void SoundEffectInstance::setVolume(float volume)
{
    if (mChannel && _systemAlive())
        mChannel.setVolume(volume * mVolumeScale);
}

// Reads the channel's volume, which already includes the volume scale: after setVolume(0.5) with a
// scale of 0.8 it is about 0.4. Without a usable channel the result is 1.
float SoundEffectInstance::getVolume() const
{
    float volume = 1.0f;
    if (mChannel && _systemAlive() && mChannel.getVolume(&volume) != AUDIO_OK)
        volume = 1.0f;
    return volume;
}

// Pitch is a factor on the frequency noted when the channel was made: 2 at 44100 Hz sets 88200 Hz.
// Repeated calls do not build up.
void SoundEffectInstance::setPitch(float pitch)
{
    if (mChannel && _systemAlive())
        mChannel.setFrequency(pitch * mBaseFrequency);
}

void SoundEffectInstance::setPlaybackPosition(float seconds)
{
    if (!mChannel || !_systemAlive())
        return;
    // 1.5 seconds becomes 1500 milliseconds. NaN fails both comparisons below and is refused like
    // a negative position.
    const double milliseconds = static_cast<double>(seconds) * 1000.0;
    // Negative or absurd positions are refused rather than wrapped into an unsigned value.
    const AudioResult result = milliseconds >= 0.0 && milliseconds < 4294967295.0
        ? mChannel.setPosition(static_cast<unsigned>(milliseconds))
        : AUDIO_ERR_INVALID_POSITION;
    if (result != AUDIO_OK)
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR setting position on sound [%s]\n", AudioKit::errorString(result));
}

// Gives seconds, so 2500 milliseconds becomes 2.5, and returns 0 if the sound is gone or its
// length cannot be read.
float SoundEffectInstance::getDuration() const
{
    AudioSound* sound = mResource ? mResource->getSound() : nullptr;
    unsigned milliseconds = 0;
    const AudioResult result = sound ? sound->getLength(&milliseconds) : AUDIO_ERR_INVALID_PARAM;
    if (result != AUDIO_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR getting sound length! [%s]\n", AudioKit::errorString(result));
        return 0.0f;
    }
    return static_cast<float>(milliseconds) * 0.001f;
}

} // namespace Orvel
