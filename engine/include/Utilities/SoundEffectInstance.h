// A sound held by the audio kit, shared by the manager's records and the instances made from it,
// and one playable use of such a sound.
#pragma once

#include <string>

#include "Containers/SharedPtr.h"
#include "Utilities/AudioKit.h"

namespace Orvel
{

// Tells the objects that outlive the sound manager whether the kit's system they were made on is
// still alive: the manager clears mSystem before it releases the system, so sounds and channels of
// an earlier system are never touched afterwards.
struct AudioSystemLink
{
    AudioSystem* mSystem = nullptr;
};

// Owns one sound of the kit (none when the kit could not create it). Releasing it ends every
// channel still playing it.
class SoundResource
{
public:
    SoundResource(AudioSound* sound, const SharedPtr<AudioSystemLink>& link);
    ~SoundResource();

    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;

    // The kit's sound, or null when it is missing or its system is gone.
    AudioSound* getSound() const;

private:
    AudioSound* mSound;
    SharedPtr<AudioSystemLink> mLink;
};

// One playable use of a resource, made by the sound manager.
class SoundEffectInstance
{
public:
    enum State : int
    {
        STATE_PLAYING = 0,
        STATE_PAUSED = 1,
        STATE_STOPPED = 2,
    };

    SoundEffectInstance(const SharedPtr<SoundResource>& resource, AudioChannelGroup* channelGroup, float volumeScale,
                        const std::string& subtitleKey, const SharedPtr<AudioSystemLink>& link);
    // Stops a looping channel; a sound that does not loop plays on to its end.
    virtual ~SoundEffectInstance();

    SoundEffectInstance(const SoundEffectInstance&) = delete;
    SoundEffectInstance& operator=(const SoundEffectInstance&) = delete;

    // Starts or unpauses the sound at volume x volume scale; a volume of 0 stops it. A voice line
    // with a subtitle announces it each time.
    void play(float volume);
    State getState() const;
    void pause();
    void resume();
    void stop();
    void stopIfLooping();
    void setVolume(float volume);
    float getVolume() const;
    void setPitch(float pitch);
    void setPlaybackPosition(float seconds);
    // The sound's length in seconds; 0 when unknown.
    float getDuration() const;

    const SharedPtr<SoundResource>& getResource() const { return mResource; }
    const std::string& getSubtitleKey() const { return mSubtitleKey; }
    float getBaseFrequency() const { return mBaseFrequency; }
    float getVolumeScale() const { return mVolumeScale; }
    // The channel playing this instance (null when stopped), for the manager and for tests.
    AudioChannel getChannel() const { return mChannel; }

private:
    void _initChannel();
    bool _systemAlive() const { return mLink && mLink->mSystem != nullptr; }

    SharedPtr<SoundResource> mResource;
    AudioChannel mChannel;
    AudioChannelGroup* mChannelGroup;
    float mBaseFrequency = 0.0f;
    float mVolumeScale;
    std::string mSubtitleKey;
    bool mPaused = false;
    SharedPtr<AudioSystemLink> mLink;
};

} // namespace Orvel
