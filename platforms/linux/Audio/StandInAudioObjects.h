// The kit's sounds and channel groups, shared by the system and its mixer.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Audio/AudioDecoder.h"
#include "Audio/StandInAudioSystem.h"

namespace Dadez
{

// Frames a stream keeps decoded from its read position on.
constexpr std::size_t kStreamWindowFrames = 4096;
// Output frames' worth a stream is decoded ahead of its channel by the kit's update and before each
// mix; the mix itself decodes only when that has fallen behind (the game thread stalled).
constexpr std::size_t kStreamAheadOutputFrames = 2048;

using Orvel::AUDIO_ERR_INVALID_PARAM;
using Orvel::AUDIO_MODE_LOOP_NORMAL;
using Orvel::AUDIO_MODE_LOOP_OFF;
using Orvel::AUDIO_OK;
using Orvel::AudioChannelGroup;
using Orvel::AudioMode;
using Orvel::AudioResult;
using Orvel::AudioSound;
using Orvel::AudioSystem;

// A sound: decoded whole, or a stream with a window of decoded frames around its read position.
class StandInAudioSystem::SoundImpl final : public AudioSound
{
public:
    SoundImpl(StandInAudioSystem* owner, AudioMode mode)
        : mOwner(owner)
        , mMode(mode)
    {
    }

    AudioResult release() override
    {
        mOwner->_releaseSound(this); // deletes this
        return AUDIO_OK;
    }

    AudioResult setMode(AudioMode mode) override
    {
        std::lock_guard lock(mOwner->mMutex);
        mMode = (mMode & ~(AUDIO_MODE_LOOP_OFF | AUDIO_MODE_LOOP_NORMAL))
            | (mode & AUDIO_MODE_LOOP_NORMAL ? AUDIO_MODE_LOOP_NORMAL : AUDIO_MODE_LOOP_OFF);
        return AUDIO_OK;
    }

    AudioResult getMode(AudioMode* mode) override
    {
        if (!mode)
            return AUDIO_ERR_INVALID_PARAM;
        std::lock_guard lock(mOwner->mMutex);
        *mode = mMode;
        return AUDIO_OK;
    }

    AudioResult getLength(unsigned* milliseconds) override
    {
        if (!milliseconds)
            return AUDIO_ERR_INVALID_PARAM;
        *milliseconds = static_cast<unsigned>(mFrames * 1000 / static_cast<std::uint64_t>(mSampleRate));
        return AUDIO_OK;
    }

    AudioResult getName(std::string* name) override
    {
        if (!name)
            return AUDIO_ERR_INVALID_PARAM;
        *name = mName;
        return AUDIO_OK;
    }

    AudioResult getSystemObject(AudioSystem** system) override
    {
        if (!system)
            return AUDIO_ERR_INVALID_PARAM;
        *system = mOwner;
        return AUDIO_OK;
    }

    bool isStream() const { return mStream != nullptr; }

    // Makes the window hold frame i and, unless i is the last frame, frame i + 1. Called with
    // mStreamMutex held; decodes only when the decode-ahead has fallen behind.
    void ensureFrames(std::uint64_t i)
    {
        const std::uint64_t end = mWindowStart + mWindowFrames;
        const bool needNext = i + 1 < mFrames;
        if (i >= mWindowStart && (needNext ? i + 1 < end : i < end))
            return;
        _fillWindowFrom(i);
    }

    // Decodes ahead, outside the mix: makes the window hold frames i .. i + count (as far as the file
    // goes), refilling it from i when it does not. Takes mStreamMutex itself.
    void decodeAhead(std::uint64_t i, std::uint64_t count)
    {
        std::lock_guard lock(mStreamMutex);
        if (i >= mFrames)
            return;
        const std::uint64_t want = std::min(i + count, mFrames);
        if (i >= mWindowStart && want <= mWindowStart + mWindowFrames)
            return;
        _fillWindowFrom(i);
    }

    const float* windowFrame(std::uint64_t i) const
    {
        return mWindow.data() + (i - mWindowStart) * static_cast<std::size_t>(mChannels);
    }

    StandInAudioSystem* mOwner;
    AudioMode mMode;
    std::string mName;
    int mChannels = 0;
    int mSampleRate = 0;
    std::uint64_t mFrames = 0;
    std::vector<float> mSamples;            // whole sounds
    std::unique_ptr<StreamDecoder> mStream; // streams
    std::vector<float> mWindow;
    std::uint64_t mWindowStart = 0;
    std::size_t mWindowFrames = 0;
    std::uint64_t mDecoderPosition = UINT64_MAX;
    // Guards the decoder and its window: the mixer reads the window under it, the decode-ahead
    // fills it under it; neither holds the system's lock meanwhile.
    std::mutex mStreamMutex;

private:
    // Starts the window at frame i: keeps the decoded frames from i when reading on, otherwise seeks,
    // and decodes to the window's capacity.
    void _fillWindowFrom(std::uint64_t i)
    {
        const std::uint64_t end = mWindowStart + mWindowFrames;
        const std::size_t channels = static_cast<std::size_t>(mChannels);
        std::size_t kept = 0;
        if (i >= mWindowStart && i < end && mDecoderPosition == end)
        {
            // Reading on: keep the frames from i and decode what follows.
            kept = static_cast<std::size_t>(end - i);
            std::memmove(mWindow.data(), mWindow.data() + (i - mWindowStart) * channels,
                         kept * channels * sizeof(float));
        }
        else if (mStream->seek(i))
        {
            mDecoderPosition = i;
        }
        else
        {
            mDecoderPosition = UINT64_MAX;
        }
        mWindowStart = i;
        std::size_t got = 0;
        if (mDecoderPosition != UINT64_MAX)
        {
            got = mStream->read(mWindow.data() + kept * channels, kStreamWindowFrames - kept);
            mDecoderPosition += got;
        }
        mWindowFrames = kept + got;
        if (mWindowFrames < 2)
        {
            // The file ended before its declared length: the rest is silence.
            std::fill(mWindow.begin() + static_cast<long>(mWindowFrames * channels),
                      mWindow.begin() + 2 * static_cast<long>(channels), 0.0f);
            mWindowFrames = 2;
            mDecoderPosition = UINT64_MAX;
        }
    }
};

class StandInAudioSystem::GroupImpl final : public AudioChannelGroup
{
public:
    GroupImpl(StandInAudioSystem* owner, std::string name)
        : mOwner(owner)
        , mName(std::move(name))
    {
    }

    AudioResult release() override
    {
        mOwner->_releaseGroup(this); // deletes this
        return AUDIO_OK;
    }

    AudioResult setVolume(float volume) override
    {
        if (!(volume >= 0.0f))
            volume = 0.0f;
        std::lock_guard lock(mOwner->mMutex);
        mVolume = std::min(volume, 1.0f);
        return AUDIO_OK;
    }

    AudioResult getVolume(float* volume) override { return _read(volume, mVolume); }

    AudioResult setPaused(bool paused) override
    {
        std::lock_guard lock(mOwner->mMutex);
        mPaused = paused;
        return AUDIO_OK;
    }

    AudioResult getPaused(bool* paused) override { return _read(paused, mPaused); }

    AudioResult setMute(bool mute) override
    {
        std::lock_guard lock(mOwner->mMutex);
        mMute = mute;
        return AUDIO_OK;
    }

    AudioResult getMute(bool* mute) override { return _read(mute, mMute); }

    AudioResult stop() override
    {
        std::lock_guard lock(mOwner->mMutex);
        mOwner->_stopChannelsIn(this);
        return AUDIO_OK;
    }

    AudioResult getName(std::string* name) override
    {
        if (!name)
            return AUDIO_ERR_INVALID_PARAM;
        *name = mName;
        return AUDIO_OK;
    }

    StandInAudioSystem* mOwner;
    std::string mName;
    float mVolume = 1.0f;
    bool mPaused = false;
    bool mMute = false;

private:
    template <typename T>
    AudioResult _read(T* out, const T& value)
    {
        if (!out)
            return AUDIO_ERR_INVALID_PARAM;
        std::lock_guard lock(mOwner->mMutex);
        *out = value;
        return AUDIO_OK;
    }
};

} // namespace Dadez
