/*
 * Runs the kit's audio system: it owns sounds and groups, hands out channel handles and drives the
 * mixer. With a device, SDL's thread calls _deviceCallback; on the wall-clock null output,
 * update() mixes the time that has passed and drops the samples; advance() renders on demand.
 * init() must succeed before sounds, groups or channels can be made, and close() stops the device
 * before it ends the channels. mMutex guards the channel table and the lists of sounds and groups,
 * while mixing and stream decoding do their long work outside it.
 */
#include "Audio/StandInAudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Audio/AlsaQuiet.h"
#include "Audio/AudioDecoder.h"
#include "Audio/StandInAudioObjects.h"

namespace Dadez
{

using namespace Orvel;

namespace
{

// Read once by create(), so a change affects only systems made afterwards. Atomic, so it needs no
// lock of its own.
std::atomic<AudioOutputKind> gDefaultOutput{AudioOutputKind::Automatic};

// Half of kStreamAheadOutputFrames, so one decode-ahead covers about two device buffers.
constexpr std::size_t kDeviceBufferFrames = 1024;

// Packs slot and generation into one number: slot 3 in generation 5 gives 5 * 256 + 4 = 1284. The
// + 1 keeps a handle from being 0, and index + 1 must fit in the low byte.
std::uint32_t makeHandle(int index, std::uint32_t generation)
{
    return (generation << 8) | static_cast<std::uint32_t>(index + 1);
}

// An unset variable matches nothing, and the comparison is exact, including case.
bool envEquals(const char* name, const char* value)
{
    const char* set = std::getenv(name);
    return set && std::strcmp(set, value) == 0;
}

} // namespace

// ---- creation and life ----

void StandInAudioSystem::registerWithEngine()
{
    AudioKit::registerFactory(&StandInAudioSystem::create);
}

// The caller ends the new system with release(), which deletes it. It still needs init() before it
// can play.
AudioResult StandInAudioSystem::create(AudioSystem** system)
{
    if (!system)
        return AUDIO_ERR_INVALID_PARAM;
    *system = new StandInAudioSystem(gDefaultOutput.load());
    return AUDIO_OK;
}

void StandInAudioSystem::setDefaultOutput(AudioOutputKind kind)
{
    gDefaultOutput.store(kind);
}

AudioOutputKind StandInAudioSystem::defaultOutput()
{
    return gDefaultOutput.load();
}

StandInAudioSystem::StandInAudioSystem(AudioOutputKind kind)
    : mOutputKind(kind)
{
    // Gives the memory figures a first value. No lock is needed, as nobody else has the object
    // yet.
    _account();
}

StandInAudioSystem::~StandInAudioSystem()
{
    _closeOutput();
}

// Deletes the system together with its sounds and groups, so pointers to them are dead afterwards.
AudioResult StandInAudioSystem::release()
{
    close();
    {
        // In a block of its own, because the mutex has to be unlocked before delete destroys it.
        std::lock_guard lock(mMutex);
        mSounds.clear();
        mGroups.clear();
    }
    delete this;
    return AUDIO_OK;
}

// Ends playback but keeps sounds and groups, so init() can start the system again. Handles given
// out earlier stay invalid, since _endChannel changes the generations.
AudioResult StandInAudioSystem::close()
{
    _closeOutput(); // first, so that the device thread no longer mixes
    std::lock_guard lock(mMutex);
    for (Channel& channel : mChannels)
        if (channel.mActive)
            _endChannel(channel);
    mInitialized = false;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::getVersion(unsigned* version)
{
    if (!version)
        return AUDIO_ERR_INVALID_PARAM;
    *version = kVersion;
    return AUDIO_OK;
}

// Can be called again after a failure, because mInitialized is set only once the output is open.
// maxChannels limits the slots playSound may use; the table itself keeps kMaxChannels entries.
AudioResult StandInAudioSystem::init(int maxChannels, AudioInitFlags, const AudioDriverData* driverData)
{
    if (maxChannels < 1 || maxChannels > kMaxChannels)
        return AUDIO_ERR_INVALID_PARAM;
    {
        std::lock_guard lock(mMutex);
        if (mInitialized)
            return AUDIO_ERR_INITIALIZED;
        mChannelLimit = maxChannels;
        if (driverData)
            mDriverData = *driverData;
    }
    // Called without mMutex, because the device thread may start mixing before this returns and
    // needs that mutex itself.
    AudioResult result = _openOutput();
    if (result != AUDIO_OK)
        return result;
    std::lock_guard lock(mMutex);
    mInitialized = true;
    // The wall clock starts here, so the first update() does not play the time before init().
    mLastUpdate = std::chrono::steady_clock::now();
    _account();
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::getSoftwareFormat(AudioSoftwareFormat* format)
{
    if (!format)
        return AUDIO_ERR_INVALID_PARAM;
    std::lock_guard lock(mMutex);
    *format = mFormat;
    return AUDIO_OK;
}

// Only the sample rate is taken over. When it changes on a running system the output is reopened;
// channels keep their positions, which count source frames and do not depend on the output rate.
AudioResult StandInAudioSystem::setSoftwareFormat(const AudioSoftwareFormat& format)
{
    if (format.mSampleRate < 8000 || format.mSampleRate > 192000)
        return AUDIO_ERR_INVALID_PARAM;
    bool reopen = false;
    {
        std::lock_guard lock(mMutex);
        reopen = mInitialized && format.mSampleRate != mFormat.mSampleRate;
        mFormat.mSampleRate = format.mSampleRate; // the mixer always works in 2-channel floats
    }
    if (reopen)
    {
        // Not under mMutex: closing waits for the callback, and the callback waits for mMutex in
        // _takeVoices.
        _closeOutput();
        return _openOutput();
    }
    return AUDIO_OK;
}

// Decodes streams ahead for each kind of output, but mixes only on the wall-clock one. The mix
// there is run for its effect on positions and endings; the samples are not used.
AudioResult StandInAudioSystem::update()
{
    std::size_t frames = 0;
    {
        std::lock_guard lock(mMutex);
        if (!mInitialized)
            return AUDIO_ERR_UNINITIALIZED;
        if (mOutputKind == AudioOutputKind::NullWallClock)
        {
            const auto now = std::chrono::steady_clock::now();
            // At most one second is caught up, so a long stall does not lead to a huge mix.
            const double seconds = std::min(std::chrono::duration<double>(now - mLastUpdate).count(), 1.0);
            mLastUpdate = now;
            // Carries the part of a frame that cannot be played yet. At 44100 Hz, 16 ms is 705.6
            // frames: 705 are mixed now and 0.6 is kept, so the next 16 ms gives 706.
            mFrameDebt += seconds * mFormat.mSampleRate;
            frames = static_cast<std::size_t>(mFrameDebt);
            mFrameDebt -= static_cast<double>(frames);
        }
    }
    _decodeStreamsAhead();
    if (frames > 0)
    {
        mScratch.resize(frames * 2);
        _mix(mScratch.data(), frames);
    }
    return AUDIO_OK;
}

// Either pointer may be null. The peak is the highest total seen by _account, so a rise and fall
// between two of its calls goes unnoticed.
AudioResult StandInAudioSystem::getMemoryStats(int* currentBytes, int* peakBytes)
{
    std::lock_guard lock(mMutex);
    _account();
    if (currentBytes)
        *currentBytes = mUsage.mTotal;
    if (peakBytes)
        *peakBytes = mPeakBytes;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::getMemoryInfo(AudioMemoryUsage* usage)
{
    if (!usage)
        return AUDIO_ERR_INVALID_PARAM;
    std::lock_guard lock(mMutex);
    _account();
    *usage = mUsage;
    return AUDIO_OK;
}

// Recomputes the usage from the live objects and raises the peak. Apart from the constructor,
// callers hold mMutex, which keeps the lists still. Sounds waiting in mRetiredSounds are not
// counted.
void StandInAudioSystem::_account()
{
    AudioMemoryUsage usage;
    usage.mSystem = static_cast<int>(sizeof(*this) + mScratch.capacity() * sizeof(float));
    usage.mChannel = mInitialized ? static_cast<int>(sizeof(Channel)) * mChannelLimit : 0;
    for (const auto& group : mGroups)
        usage.mChannelGroup += static_cast<int>(sizeof(GroupImpl) + group->mName.capacity());
    for (const auto& sound : mSounds)
    {
        usage.mSound += static_cast<int>(sizeof(SoundImpl) + sound->mSamples.capacity() * sizeof(float));
        if (sound->mStream)
        {
            // Taken while mMutex is held, so code holding a stream's mutex must never ask for
            // mMutex.
            std::lock_guard streamLock(sound->mStreamMutex); // a decode-ahead may be reading on
            usage.mStreamBuffer += static_cast<int>(sound->mWindow.capacity() * sizeof(float));
            usage.mCodec += static_cast<int>(sound->mStream->codecBytes());
        }
    }
    usage.mTotal = usage.mSystem + usage.mOther + usage.mPlugins + usage.mCodec + usage.mChannel + usage.mChannelGroup
        + usage.mFile + usage.mSound + usage.mStreamBuffer;
    mUsage = usage;
    mPeakBytes = std::max(mPeakBytes, usage.mTotal);
}

// ---- groups and sounds ----

AudioResult StandInAudioSystem::createChannelGroup(const char* name, AudioChannelGroup** group)
{
    if (!name || !group)
        return AUDIO_ERR_INVALID_PARAM;
    *group = nullptr;
    std::lock_guard lock(mMutex);
    if (!mInitialized)
        return AUDIO_ERR_UNINITIALIZED;
    mGroups.push_back(std::make_unique<GroupImpl>(this, name));
    *group = mGroups.back().get();
    _account();
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::createSound(const void* data, AudioMode mode, const AudioCreateSoundInfo* info,
                                            AudioSound** sound)
{
    if (!sound)
        return AUDIO_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!data || !info || !(mode & AUDIO_MODE_OPEN_MEMORY))
        return AUDIO_ERR_INVALID_PARAM;
    // A sound made without the loop flag gets LOOP_OFF, so its mode states one or the other.
    auto made = std::make_unique<SoundImpl>(this, mode & AUDIO_MODE_LOOP_NORMAL ? mode : mode | AUDIO_MODE_LOOP_OFF);
    PcmSound pcm;
    AudioResult result = decodeSoundFromMemory(static_cast<const std::uint8_t*>(data), info->mLength, &pcm);
    if (result != AUDIO_OK)
        return result;
    made->mChannels = pcm.mChannels;
    made->mSampleRate = pcm.mSampleRate;
    made->mFrames = pcm.mFrames;
    made->mSamples = std::move(pcm.mSamples);
    // The decoding is finished by now, so a long sound does not hold up the mixer. If the system
    // turns out not to be initialized, the decoded sound is simply dropped.
    std::lock_guard lock(mMutex);
    if (!mInitialized)
        return AUDIO_ERR_UNINITIALIZED;
    *sound = made.get();
    mSounds.push_back(std::move(made));
    _account();
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::createStream(const char* path, AudioMode mode, AudioSound** sound)
{
    if (!sound)
        return AUDIO_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!path)
        return AUDIO_ERR_INVALID_PARAM;
    auto made = std::make_unique<SoundImpl>(this, mode & AUDIO_MODE_LOOP_NORMAL ? mode : mode | AUDIO_MODE_LOOP_OFF);
    AudioResult result = StreamDecoder::open(path, &made->mStream);
    if (result != AUDIO_OK)
        return result;
    made->mName = path;
    made->mChannels = made->mStream->channels();
    made->mSampleRate = made->mStream->sampleRate();
    made->mFrames = made->mStream->lengthFrames();
    // Sized once for the window's full capacity, 4096 * 2 = 8192 floats in stereo; refills write
    // into this storage and do not resize it.
    made->mWindow.resize(kStreamWindowFrames * static_cast<std::size_t>(made->mChannels));
    std::lock_guard lock(mMutex);
    if (!mInitialized)
        return AUDIO_ERR_UNINITIALIZED;
    *sound = made.get();
    mSounds.push_back(std::move(made));
    _account();
    return AUDIO_OK;
}

void StandInAudioSystem::_releaseSound(SoundImpl* sound)
{
    // Declared before the lock, so a sound that nobody is using is destroyed after mMutex is
    // released.
    std::unique_ptr<SoundImpl> released;
    std::lock_guard lock(mMutex);
    // Must come first: no channel may keep a pointer to a sound that is about to go.
    _stopChannelsOf(sound);
    auto held = std::find_if(mSounds.begin(), mSounds.end(),
                             [sound](const std::unique_ptr<SoundImpl>& each) { return each.get() == sound; });
    if (held == mSounds.end())
        return;
    released = std::move(*held);
    mSounds.erase(held);
    // A mix or a decode-ahead may still read it without the lock: it goes when the last one ends.
    if (mUnlockedSoundUsers > 0)
        mRetiredSounds.push_back(std::move(released));
    _account();
}

// Channels in the group play on without it. The group can be deleted at once, even during a mix,
// because voices copy its gain and keep no pointer to it.
void StandInAudioSystem::_releaseGroup(GroupImpl* group)
{
    std::lock_guard lock(mMutex);
    _detachChannelsFrom(group);
    std::erase_if(mGroups, [group](const std::unique_ptr<GroupImpl>& held) { return held.get() == group; });
    _account();
}

// ---- channels ----

AudioResult StandInAudioSystem::playSound(AudioSound* sound, bool paused, AudioChannel* channel)
{
    if (!sound || !channel)
        return AUDIO_ERR_INVALID_PARAM;
    *channel = AudioChannel();
    std::lock_guard lock(mMutex);
    if (!mInitialized)
        return AUDIO_ERR_UNINITIALIZED;
    auto* impl = static_cast<SoundImpl*>(sound);
    if (impl->mOwner != this)
        return AUDIO_ERR_INVALID_PARAM;
    if (impl->isStream())
        _stopChannelsOf(impl); // a stream has one read position, so it plays on one channel at a time
    for (int index = 0; index < mChannelLimit; ++index)
    {
        Channel& slot = mChannels[index];
        if (slot.mActive)
            continue;
        slot.mActive = true;
        slot.mSound = impl;
        slot.mGroup = nullptr;
        slot.mVolume = 1.0f;
        slot.mFrequency = static_cast<float>(impl->mSampleRate);
        slot.mPaused = paused;
        // A copy, so a later setMode on the sound changes only channels started after it.
        slot.mMode = impl->mMode;
        slot.mPosition = 0.0;
        *channel = AudioChannel(this, makeHandle(index, slot.mGeneration));
        return AUDIO_OK;
    }
    return AUDIO_ERR_CHANNEL_ALLOC;
}

// Finds the slot behind a handle, or null when the channel has ended or the slot was reused.
// Handle 1284 means slot 3, generation 5; handle 0 gives index -1 and is refused. Call with mMutex
// held and use the result only under it.
StandInAudioSystem::Channel* StandInAudioSystem::_channelOf(std::uint32_t handle)
{
    const int index = static_cast<int>(handle & 0xFF) - 1;
    if (index < 0 || index >= kMaxChannels)
        return nullptr;
    Channel& channel = mChannels[index];
    if (!channel.mActive || channel.mGeneration != (handle >> 8))
        return nullptr;
    return &channel;
}

void StandInAudioSystem::_endChannel(Channel& channel)
{
    channel.mActive = false;
    channel.mSound = nullptr;
    channel.mGroup = nullptr;
    // The generation has 24 bits, the room left above the slot byte in a handle. It skips 0 when
    // it wraps, and the change makes old handles and voices still being mixed fail their checks.
    channel.mGeneration = (channel.mGeneration + 1) & 0xFFFFFF;
    if (channel.mGeneration == 0)
        channel.mGeneration = 1;
}

void StandInAudioSystem::_stopChannelsOf(const SoundImpl* sound)
{
    for (Channel& channel : mChannels)
        if (channel.mActive && channel.mSound == sound)
            _endChannel(channel);
}

void StandInAudioSystem::_stopChannelsIn(const GroupImpl* group)
{
    for (Channel& channel : mChannels)
        if (channel.mActive && channel.mGroup == group)
            _endChannel(channel);
}

void StandInAudioSystem::_detachChannelsFrom(const GroupImpl* group)
{
    for (Channel& channel : mChannels)
        if (channel.mGroup == group)
            channel.mGroup = nullptr;
}

// Locks mMutex for the rest of the calling method and leaves that method when the handle is stale.
// It declares lock and channel, so it has to stand as a plain statement at function level.
#define DADEZ_WITH_CHANNEL(handle)                                                                                     \
    std::lock_guard lock(mMutex);                                                                                      \
    Channel* channel = _channelOf(handle);                                                                             \
    if (!channel)                                                                                                      \
    return AUDIO_ERR_INVALID_HANDLE

AudioResult StandInAudioSystem::channelStop(std::uint32_t handle)
{
    DADEZ_WITH_CHANNEL(handle);
    _endChannel(*channel);
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelSetPaused(std::uint32_t handle, bool paused)
{
    DADEZ_WITH_CHANNEL(handle);
    channel->mPaused = paused;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelGetPaused(std::uint32_t handle, bool* paused)
{
    if (!paused)
        return AUDIO_ERR_INVALID_PARAM;
    DADEZ_WITH_CHANNEL(handle);
    *paused = channel->mPaused;
    return AUDIO_OK;
}

// A paused channel counts as playing. For an ended one the answer is false, along with
// AUDIO_ERR_INVALID_HANDLE.
AudioResult StandInAudioSystem::channelIsPlaying(std::uint32_t handle, bool* playing)
{
    if (!playing)
        return AUDIO_ERR_INVALID_PARAM;
    *playing = false;
    DADEZ_WITH_CHANNEL(handle);
    *playing = true;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelSetVolume(std::uint32_t handle, float volume)
{
    // Written as a negation so that NaN also becomes 0.
    if (!(volume >= 0.0f))
        volume = 0.0f;
    DADEZ_WITH_CHANNEL(handle);
    channel->mVolume = std::min(volume, 1.0f);
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelGetVolume(std::uint32_t handle, float* volume)
{
    if (!volume)
        return AUDIO_ERR_INVALID_PARAM;
    DADEZ_WITH_CHANNEL(handle);
    *volume = channel->mVolume;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelSetFrequency(std::uint32_t handle, float frequency)
{
    // NaN fails the first test and is refused too. A frequency of 0 is allowed: the channel stays
    // active, silent and in place.
    if (!(frequency >= 0.0f) || frequency > 1.0e6f)
        return AUDIO_ERR_INVALID_PARAM;
    DADEZ_WITH_CHANNEL(handle);
    channel->mFrequency = frequency;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelGetFrequency(std::uint32_t handle, float* frequency)
{
    if (!frequency)
        return AUDIO_ERR_INVALID_PARAM;
    DADEZ_WITH_CHANNEL(handle);
    *frequency = channel->mFrequency;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelSetPosition(std::uint32_t handle, unsigned milliseconds)
{
    DADEZ_WITH_CHANNEL(handle);
    // Multiplied in 64 bits before dividing, so long positions do not overflow: 1500 ms at 44100
    // Hz is frame 66150.
    const std::uint64_t frame
        = static_cast<std::uint64_t>(milliseconds) * static_cast<std::uint64_t>(channel->mSound->mSampleRate) / 1000;
    if (frame >= channel->mSound->mFrames)
        return AUDIO_ERR_INVALID_POSITION;
    channel->mPosition = static_cast<double>(frame);
    // Tells a mix in progress that its position is out of date, so _writeBackVoices does not undo
    // the move.
    ++channel->mPositionSerial;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelGetMode(std::uint32_t handle, AudioMode* mode)
{
    if (!mode)
        return AUDIO_ERR_INVALID_PARAM;
    DADEZ_WITH_CHANNEL(handle);
    *mode = channel->mMode;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelSetMode(std::uint32_t handle, AudioMode mode)
{
    DADEZ_WITH_CHANNEL(handle);
    const AudioMode loopBits = AUDIO_MODE_LOOP_OFF | AUDIO_MODE_LOOP_NORMAL;
    // A mode with neither loop bit changes nothing; with both, LOOP_NORMAL wins.
    if (mode & loopBits)
        channel->mMode = (channel->mMode & ~loopBits)
            | (mode & AUDIO_MODE_LOOP_NORMAL ? AUDIO_MODE_LOOP_NORMAL : AUDIO_MODE_LOOP_OFF);
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::channelSetChannelGroup(std::uint32_t handle, AudioChannelGroup* group)
{
    DADEZ_WITH_CHANNEL(handle);
    // A null group takes the channel out of its group. The owner check keeps out groups whose
    // state another system's mutex guards.
    auto* impl = static_cast<GroupImpl*>(group);
    if (impl && impl->mOwner != this)
        return AUDIO_ERR_INVALID_PARAM;
    channel->mGroup = impl;
    return AUDIO_OK;
}

#undef DADEZ_WITH_CHANNEL

// ---- platform ----

AudioResult StandInAudioSystem::isOtherAudioPlaying(bool* playing)
{
    if (!playing)
        return AUDIO_ERR_INVALID_PARAM;
    std::lock_guard lock(mMutex);
    *playing = mOtherAudioPlaying;
    return AUDIO_OK;
}

AudioResult StandInAudioSystem::restoreAudioSession()
{
    std::lock_guard lock(mMutex);
    if (!mInitialized)
        return AUDIO_ERR_UNINITIALIZED;
    if (mDevice != 0)
        SDL_PauseAudioDevice(mDevice, 0);
    // Otherwise the next update() on the wall-clock output would play through the time spent away.
    mLastUpdate = std::chrono::steady_clock::now();
    return AUDIO_OK;
}

void StandInAudioSystem::setOtherAudioPlaying(bool playing)
{
    std::lock_guard lock(mMutex);
    mOtherAudioPlaying = playing;
}

// ---- output ----

bool StandInAudioSystem::usesNullOutput() const
{
    return mOutputKind == AudioOutputKind::NullWallClock || mOutputKind == AudioOutputKind::NullManual;
}

int StandInAudioSystem::outputSampleRate() const
{
    return mFormat.mSampleRate;
}

// Settles Automatic into a real choice. Either the device opens, or mOutputKind becomes
// NullWallClock and stays so, and a later reopen does not try the device again. Only an explicit
// Device reports failure to the caller.
AudioResult StandInAudioSystem::_openOutput()
{
    // Whether the game plays silently is the latest output's answer, not one from an earlier run.
    if (mOutputKind == AudioOutputKind::Automatic)
        sFellBackToSilence = false;
    if (mOutputKind == AudioOutputKind::Automatic
        && (envEquals("SDL_AUDIODRIVER", "dummy") || envEquals("DADEZ_AUDIO_OUTPUT", "null")))
        mOutputKind = AudioOutputKind::NullWallClock;
    if (usesNullOutput())
        return AUDIO_OK;

    if (_openDevice())
        return AUDIO_OK;
    if (mOutputKind == AudioOutputKind::Device)
        return AUDIO_ERR_OUTPUT_INIT;
    mOutputKind = AudioOutputKind::NullWallClock;
    sFellBackToSilence = true;
    return AUDIO_OK;
}

// Shared by all systems. It is set only when Automatic could not open a device, not when the
// environment asked for silence.
std::atomic<bool> StandInAudioSystem::sFellBackToSilence{false};

bool StandInAudioSystem::_openDevice()
{
    // SDL audio that is already running belongs to someone else. mStartedSdlAudio records whether
    // this system started it, so that only then does it shut it down.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0)
    {
        quietAlsaLibraryMessages();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        mStartedSdlAudio = true;
    }
    SDL_AudioSpec want{};
    want.freq = mFormat.mSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceBufferFrames;
    want.callback = &StandInAudioSystem::_deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); // SDL converts to what the device takes
    if (mDevice != 0)
    {
        // SDL opens a device paused; this starts the callbacks.
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }
    if (mStartedSdlAudio)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mStartedSdlAudio = false;
    }
    return false;
}

// Can be called repeatedly, as close() and then the destructor do: the cleared device and flag
// make the second call do nothing. Call it without mMutex or mMixMutex, which the callback needs
// in order to finish.
void StandInAudioSystem::_closeOutput()
{
    if (mDevice != 0)
    {
        SDL_CloseAudioDevice(mDevice); // waits for the callback to return
        mDevice = 0;
    }
    if (mStartedSdlAudio)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mStartedSdlAudio = false;
    }
}

void StandInAudioSystem::_deviceCallback(void* user, std::uint8_t* stream, int bytes)
{
    auto* self = static_cast<StandInAudioSystem*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    // A stereo float frame takes 8 bytes, so 8192 bytes are 1024 frames.
    const std::size_t frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
    self->_mix(out, frames);
    // Voices are summed without a limit: two at 0.8 make 1.6, which is cut to 1 here.
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // Ready the streams for the next buffer here too, so they keep playing while the game thread
    // does not update the kit (a screen loading).
    self->_decodeStreamsAhead();
}

// Renders the next frames at once, whatever the output kind, and returns them as interleaved
// stereo. Before init() the result has the same length but is silent.
std::vector<float> StandInAudioSystem::advance(std::size_t frames)
{
    std::vector<float> out(frames * 2);
    {
        std::lock_guard lock(mMutex);
        if (!mInitialized)
            return out;
    }
    _decodeStreamsAhead();
    _mix(out.data(), frames);
    for (float& sample : out)
        sample = std::clamp(sample, -1.0f, 1.0f);
    return out;
}

std::vector<float> StandInAudioSystem::advanceSeconds(double seconds)
{
    // Rounded to the nearest frame, so a product just below a whole number does not lose one.
    return advance(static_cast<std::size_t>(std::lround(seconds * outputSampleRate())));
}

void StandInAudioSystem::setMidMixHookForTests(std::function<void()> hook)
{
    // Waits for a running mix to finish, so the hook is never replaced while it is being called.
    std::lock_guard mixing(mMixMutex);
    mMidMixHook = std::move(hook);
}

// Paused channels are counted as well.
int StandInAudioSystem::activeChannelCount()
{
    std::lock_guard lock(mMutex);
    int count = 0;
    for (const Channel& channel : mChannels)
        count += channel.mActive ? 1 : 0;
    return count;
}

} // namespace Dadez
