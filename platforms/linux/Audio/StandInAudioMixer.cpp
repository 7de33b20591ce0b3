// The kit's mixer: every playing channel resampled linearly into stereo floats.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Audio/StandInAudioObjects.h"

namespace Dadez
{

using namespace Orvel;

// ---- the mixer ----

void StandInAudioSystem::_mix(float* out, std::size_t frames)
{
    // Only one mix runs at a time, since mVoices is shared by all of them. This mutex is taken
    // before mMutex, so code that holds mMutex must not start a mix.
    std::lock_guard mixing(mMixMutex);
    std::fill(out, out + frames * 2, 0.0f);
    _takeVoices(mVoices);
    // The hook runs between the snapshot and the write-back with mMutex free, so it can stop, move
    // or release what is being mixed.
    if (mMidMixHook)
        mMidMixHook();
    for (MixVoice& voice : mVoices)
        _mixVoice(voice, out, frames);
    _writeBackVoices(mVoices);
}

// Copies what the mix needs from the audible channels, so the game can go on changing them while
// samples are computed. Each call must be followed by _writeBackVoices, which ends the use of the
// sounds begun here.
void StandInAudioSystem::_takeVoices(std::vector<MixVoice>& voices)
{
    voices.clear();
    std::lock_guard lock(mMutex);
    // The voices keep raw SoundImpl pointers after the lock is gone. While this count is above
    // zero, _releaseSound retires a sound instead of deleting it.
    ++mUnlockedSoundUsers;
    for (int index = 0; index < kMaxChannels; ++index)
    {
        const Channel& channel = mChannels[index];
        // A skipped channel gets no voice, so a pause holds its position. A muted group's channels
        // do get one, with gain 0, and move on in silence.
        if (!channel.mActive || channel.mPaused || (channel.mGroup && channel.mGroup->mPaused))
            continue;
        MixVoice voice;
        voice.mIndex = index;
        voice.mGeneration = channel.mGeneration;
        voice.mPositionSerial = channel.mPositionSerial;
        voice.mSound = channel.mSound;
        voice.mGain = channel.mVolume;
        if (channel.mGroup)
            voice.mGain *= channel.mGroup->mMute ? 0.0f : channel.mGroup->mVolume;
        voice.mFrequency = channel.mFrequency;
        // Source frames per output frame: a 22050 Hz sound in a 44100 Hz mix steps by 0.5, so each
        // of its frames spans two output frames.
        voice.mStep = static_cast<double>(channel.mFrequency) / mFormat.mSampleRate;
        voice.mLoop = (channel.mMode & AUDIO_MODE_LOOP_NORMAL) != 0;
        voice.mPosition = channel.mPosition;
        voices.push_back(voice);
    }
}

void StandInAudioSystem::_writeBackVoices(const std::vector<MixVoice>& voices)
{
    std::vector<std::unique_ptr<SoundImpl>> retired;
    {
        std::lock_guard lock(mMutex);
        for (const MixVoice& voice : voices)
        {
            Channel& channel = mChannels[voice.mIndex];
            // A channel the game stopped, replayed or moved during the mix keeps what the game did.
            if (!channel.mActive || channel.mGeneration != voice.mGeneration
                || channel.mPositionSerial != voice.mPositionSerial)
                continue;
            // Ending the channel also changes its generation, so the game's handle to a sound that
            // ran out stops working.
            if (voice.mEnded)
                _endChannel(channel);
            else
                channel.mPosition = voice.mPosition;
        }
        retired = _takeRetiredSoundsLocked();
    }
    // Released sounds (a stream closes its file) go here, outside the lock.
}

// Call with mMutex held, once for each increment of the count. Only the last user gets the list,
// and the move leaves mRetiredSounds empty; an earlier one gets nothing, because another may still
// be reading those sounds.
std::vector<std::unique_ptr<StandInAudioSystem::SoundImpl>> StandInAudioSystem::_takeRetiredSoundsLocked()
{
    --mUnlockedSoundUsers;
    if (mUnlockedSoundUsers > 0)
        return {};
    return std::move(mRetiredSounds);
}

// Lists the streams under mMutex, decodes without it, then takes it again to end its use of the
// sounds. Paused channels are included, so their streams are ready when they resume.
void StandInAudioSystem::_decodeStreamsAhead()
{
    struct Ahead
    {
        SoundImpl* mSound;
        std::uint64_t mFrom;
        std::uint64_t mCount;
    };
    std::vector<Ahead> wanted;
    {
        std::lock_guard lock(mMutex);
        for (const Channel& channel : mChannels)
        {
            if (!channel.mActive || !channel.mSound->isStream())
                continue;
            const double step = static_cast<double>(channel.mFrequency) / mFormat.mSampleRate;
            // At 44100 Hz into 48000 Hz the step is 0.91875, so 2048 output frames need 1881.6,
            // rounded up to 1882, plus 2 for the fractional start and the neighbour used in
            // interpolation: 1884. The cap keeps a fast channel from asking for more than one
            // window can hold, which would refill it on each call.
            const auto count = static_cast<std::uint64_t>(std::ceil(step * kStreamAheadOutputFrames)) + 2;
            wanted.push_back({channel.mSound, static_cast<std::uint64_t>(channel.mPosition),
                              std::min<std::uint64_t>(count, kStreamWindowFrames - 1)});
        }
        if (wanted.empty())
            return;
        ++mUnlockedSoundUsers;
    }
    for (const Ahead& ahead : wanted)
        ahead.mSound->decodeAhead(ahead.mFrom, ahead.mCount);
    // Declared before the lock and so destroyed after it is released: stream files close with
    // mMutex free.
    std::vector<std::unique_ptr<SoundImpl>> retired;
    std::lock_guard lock(mMutex);
    retired = _takeRetiredSoundsLocked();
}

// Moves a voice on without reading samples. With length 1000, position 990 and step 2, 10 frames
// lead to 1010: a loop goes on at 10, any other sound ends.
void StandInAudioSystem::_advanceSilently(MixVoice& voice, std::size_t frames) const
{
    const double length = static_cast<double>(voice.mSound->mFrames);
    voice.mPosition += voice.mStep * static_cast<double>(frames);
    if (voice.mPosition < length)
        return;
    if (voice.mLoop)
        voice.mPosition = std::fmod(voice.mPosition, length);
    else
        voice.mEnded = true;
}

namespace
{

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
        // Position 2.25 gives three quarters of frame 2 and one quarter of frame 3.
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
            // The rest of the buffer keeps what the other voices added.
            if (!loop)
                return false;
            // The remainder keeps the fraction, so the loop stays in time: 100.5 in a sound of 100
            // frames becomes 0.5. It also holds when one step passes the end several times.
            position = std::fmod(position, end);
        }
    }
    return true;
}

// Source for whole sounds. After the last frame a loop blends into frame 0, while a one-shot
// repeats its last frame, so nothing is read past the samples.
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

// Source for streams. The last frame is its own neighbour even in a loop, because frame 0 need not
// be in the window. Call pair() with mStreamMutex held, since it may refill the window and move
// the frames.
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

void StandInAudioSystem::_mixVoice(MixVoice& voice, float* out, std::size_t frames) const
{
    SoundImpl& sound = *voice.mSound;
    // Silent voices skip the resampling but still move on, so a muted sound ends when it should.
    // An empty sound ends at once, before mixSource or fmod could use a length of 0.
    if (voice.mGain == 0.0f || voice.mFrequency == 0.0f || sound.mFrames == 0)
    {
        if (sound.mFrames == 0)
            voice.mEnded = true;
        else
            _advanceSilently(voice, frames);
        return;
    }
    const double step = voice.mStep;
    bool goesOn = true;
    if (sound.isStream())
    {
        // Held for the whole voice, because the pointers from pair() lead into a window that a
        // decode-ahead could otherwise shift.
        std::lock_guard lock(sound.mStreamMutex);
        StreamSource<SoundImpl> source{&sound};
        goesOn = sound.mChannels == 2
            ? mixSource<2>(source, sound.mFrames, voice.mLoop, voice.mPosition, step, voice.mGain, out, frames)
            : mixSource<1>(source, sound.mFrames, voice.mLoop, voice.mPosition, step, voice.mGain, out, frames);
    }
    else
    {
        MemorySource source{sound.mSamples.data(), sound.mFrames, sound.mChannels, voice.mLoop};
        goesOn = sound.mChannels == 2
            ? mixSource<2>(source, sound.mFrames, voice.mLoop, voice.mPosition, step, voice.mGain, out, frames)
            : mixSource<1>(source, sound.mFrames, voice.mLoop, voice.mPosition, step, voice.mGain, out, frames);
    }
    if (!goesOn)
        voice.mEnded = true;
}

} // namespace Dadez
