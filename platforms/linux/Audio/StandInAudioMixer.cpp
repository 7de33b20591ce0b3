// The kit's mixer: every playing channel resampled linearly into stereo floats.
#include <cmath>
#include <cstdint>

#include "Audio/StandInAudioObjects.h"

namespace Dadez {

using namespace Orvel;

// ---- the mixer ----

void StandInAudioSystem::_mixLocked(float* out, std::size_t frames)
{
    std::fill(out, out + frames * 2, 0.0f);
    for (Channel& channel : mChannels)
    {
        if (!channel.mActive || channel.mPaused || (channel.mGroup && channel.mGroup->mPaused))
            continue;
        _mixChannel(channel, out, frames);
    }
}

void StandInAudioSystem::_advanceSilently(Channel& channel, std::size_t frames)
{
    const double length = static_cast<double>(channel.mSound->mFrames);
    channel.mPosition += static_cast<double>(channel.mFrequency) / mFormat.mSampleRate * static_cast<double>(frames);
    if (channel.mPosition < length)
        return;
    if (channel.mMode & AUDIO_MODE_LOOP_NORMAL)
        channel.mPosition = std::fmod(channel.mPosition, length);
    else
        _endChannel(channel);
}

namespace {

// Mixes one channel's source into the stereo output, resampling linearly. Returns false when a
// sound that does not loop ran out.
template <int Channels, typename Source>
bool mixSource(Source& source, std::uint64_t length, bool loop, double& position, double step, float gain, float* out,
               std::size_t frames)
{
    const double end = static_cast<double>(length);
    for (std::size_t k = 0; k < frames; ++k)
    {
        const auto i = static_cast<std::uint64_t>(position);
        const float frac = static_cast<float>(position - static_cast<double>(i));
        const float* a = nullptr;
        const float* b = nullptr;
        source.pair(i, &a, &b);
        const float left = a[0] + (b[0] - a[0]) * frac;
        const float right = Channels == 2 ? a[1] + (b[1] - a[1]) * frac : left;
        out[2 * k] += left * gain;
        out[2 * k + 1] += right * gain;
        position += step;
        if (position >= end)
        {
            if (!loop)
                return false;
            position = std::fmod(position, end);
        }
    }
    return true;
}

struct MemorySource
{
    const float* mSamples;
    std::uint64_t mLength;
    int mChannels;
    bool mLoop;

    void pair(std::uint64_t i, const float** a, const float** b) const
    {
        std::uint64_t j = i + 1;
        if (j >= mLength)
            j = mLoop ? 0 : i;
        *a = mSamples + i * static_cast<std::uint64_t>(mChannels);
        *b = mSamples + j * static_cast<std::uint64_t>(mChannels);
    }
};

template <typename Sound>
struct StreamSource
{
    Sound* mSound;

    void pair(std::uint64_t i, const float** a, const float** b) const
    {
        mSound->ensureFrames(i);
        *a = mSound->windowFrame(i);
        *b = i + 1 < mSound->mFrames ? mSound->windowFrame(i + 1) : *a;
    }
};

} // namespace

void StandInAudioSystem::_mixChannel(Channel& channel, float* out, std::size_t frames)
{
    SoundImpl& sound = *channel.mSound;
    float gain = channel.mVolume;
    if (channel.mGroup)
        gain *= channel.mGroup->mMute ? 0.0f : channel.mGroup->mVolume;
    if (gain == 0.0f || channel.mFrequency == 0.0f || sound.mFrames == 0)
    {
        if (sound.mFrames == 0)
            _endChannel(channel);
        else
            _advanceSilently(channel, frames);
        return;
    }
    const double step = static_cast<double>(channel.mFrequency) / mFormat.mSampleRate;
    const bool loop = (channel.mMode & AUDIO_MODE_LOOP_NORMAL) != 0;
    bool goesOn = true;
    if (sound.isStream())
    {
        StreamSource<SoundImpl> source{&sound};
        goesOn = sound.mChannels == 2
                     ? mixSource<2>(source, sound.mFrames, loop, channel.mPosition, step, gain, out, frames)
                     : mixSource<1>(source, sound.mFrames, loop, channel.mPosition, step, gain, out, frames);
    }
    else
    {
        MemorySource source{sound.mSamples.data(), sound.mFrames, sound.mChannels, loop};
        goesOn = sound.mChannels == 2
                     ? mixSource<2>(source, sound.mFrames, loop, channel.mPosition, step, gain, out, frames)
                     : mixSource<1>(source, sound.mFrames, loop, channel.mPosition, step, gain, out, frames);
    }
    if (!goesOn)
        _endChannel(channel);
}

} // namespace Dadez
