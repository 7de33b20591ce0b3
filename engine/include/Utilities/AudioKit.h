// The audio kit as the engine sees it: a system that mixes, decodes and streams on its own, with
// named channel groups, sounds held in memory, streams opened from a file, and channels that play
// them. The platform layer implements these classes and registers a factory at start-up
// (AudioKit::registerFactory); the engine creates its system through AudioKit::createSystem.
//
// Every call returns an AudioResult; a failing call leaves the caller without the object it asked
// for. AudioKit::errorString gives the text to log for a result code.
#pragma once

#include <cstdint>
#include <string>

namespace Orvel
{

// Result codes of every kit call.
enum AudioResult : int
{
    AUDIO_OK = 0,
    AUDIO_ERR_NO_KIT = 1,            // no kit registered with the engine
    AUDIO_ERR_INVALID_PARAM = 2,     // an argument is out of range or null
    AUDIO_ERR_INVALID_HANDLE = 3,    // the channel handle is null or stale (its sound ended)
    AUDIO_ERR_UNINITIALIZED = 4,     // the system has not been initialised
    AUDIO_ERR_INITIALIZED = 5,       // the system was initialised already
    AUDIO_ERR_MEMORY = 6,            // out of memory
    AUDIO_ERR_FILE_NOT_FOUND = 7,    // a stream's file could not be opened
    AUDIO_ERR_FILE_BAD = 8,          // the data is truncated or corrupt
    AUDIO_ERR_FORMAT = 9,            // the data is of a format the kit does not decode
    AUDIO_ERR_CHANNEL_ALLOC = 10,    // every channel is busy
    AUDIO_ERR_OUTPUT_INIT = 11,      // the output device could not be opened
    AUDIO_ERR_INVALID_POSITION = 12, // a position beyond the sound's end
    AUDIO_ERR_STREAM_BUSY = 13,      // the operation is not possible on a stream
};

// Mode bits of sounds, streams and channels.
using AudioMode = std::uint32_t;
constexpr AudioMode AUDIO_MODE_LOOP_OFF = 0x00000001;
constexpr AudioMode AUDIO_MODE_LOOP_NORMAL = 0x00000002;
constexpr AudioMode AUDIO_MODE_SOFTWARE = 0x00000040;
constexpr AudioMode AUDIO_MODE_CREATE_COMPRESSED_SAMPLE = 0x00000200;
constexpr AudioMode AUDIO_MODE_OPEN_MEMORY = 0x00000800;
constexpr AudioMode AUDIO_MODE_LOW_MEM = 0x08000000;

// Flags of AudioSystem::init.
using AudioInitFlags = std::uint32_t;
constexpr AudioInitFlags AUDIO_INIT_NORMAL = 0;

// Driver data passed to AudioSystem::init: how the platform's audio session is set up.
struct AudioDriverData
{
    int mSessionCategory = 1;         // 1: ambient sound that mixes with other audio
    bool mForceSpeakerOutput = true;  // route to the speaker rather than the receiver
    bool mForceMixWithOthers = false; // mix with other audio whatever the category says
};

// Sample formats of the software mixer's output.
enum AudioSampleFormat : int
{
    AUDIO_FORMAT_NONE = 0,
    AUDIO_FORMAT_PCM8 = 1,
    AUDIO_FORMAT_PCM16 = 2,
    AUDIO_FORMAT_PCMFLOAT = 5,
};

// Resampling methods of the software mixer.
enum AudioResampleMethod : int
{
    AUDIO_RESAMPLE_NEAREST = 0,
    AUDIO_RESAMPLE_LINEAR = 1,
};

// The software mixer's format, read and set around AudioSystem::init.
struct AudioSoftwareFormat
{
    int mSampleRate = 48000;
    AudioSampleFormat mFormat = AUDIO_FORMAT_PCM16;
    int mOutputChannels = 2;
    int mMaxInputChannels = 2;
    AudioResampleMethod mResampleMethod = AUDIO_RESAMPLE_LINEAR;
    int mBits = 16;
};

// Extended information for AudioSystem::createSound.
struct AudioCreateSoundInfo
{
    std::uint32_t mLength = 0; // byte length of the data in memory
};

// Detailed memory use of the kit, in bytes, by kind.
struct AudioMemoryUsage
{
    int mSystem = 0;
    int mOther = 0;
    int mPlugins = 0;
    int mCodec = 0;
    int mChannel = 0;
    int mChannelGroup = 0;
    int mFile = 0;
    int mSound = 0;
    int mStreamBuffer = 0;
    int mTotal = 0;
};

class AudioSystem;

// A sound held in memory or a stream opened from a file.
class AudioSound
{
public:
    // Ends every channel playing the sound and frees it; the pointer is invalid afterwards.
    virtual AudioResult release() = 0;
    virtual AudioResult setMode(AudioMode mode) = 0;
    virtual AudioResult getMode(AudioMode* mode) = 0;
    virtual AudioResult getLength(unsigned* milliseconds) = 0;
    virtual AudioResult getName(std::string* name) = 0;
    virtual AudioResult getSystemObject(AudioSystem** system) = 0;

protected:
    virtual ~AudioSound() = default;
};

// A named group of channels with its own volume, pause and mute.
class AudioChannelGroup
{
public:
    // Frees the group; its channels play on outside any group.
    virtual AudioResult release() = 0;
    virtual AudioResult setVolume(float volume) = 0;
    virtual AudioResult getVolume(float* volume) = 0;
    virtual AudioResult setPaused(bool paused) = 0;
    virtual AudioResult getPaused(bool* paused) = 0;
    virtual AudioResult setMute(bool mute) = 0;
    virtual AudioResult getMute(bool* mute) = 0;
    // Stops every channel in the group.
    virtual AudioResult stop() = 0;
    virtual AudioResult getName(std::string* name) = 0;

protected:
    virtual ~AudioChannelGroup() = default;
};

// A channel handle: names one of the system's channels for as long as its sound plays. Once the
// sound ends or is stopped, the handle goes stale and every call on it returns
// AUDIO_ERR_INVALID_HANDLE. A default-made handle is null.
class AudioChannel
{
public:
    AudioChannel() = default;
    AudioChannel(AudioSystem* system, std::uint32_t handle)
        : mSystem(system)
        , mHandle(handle)
    {
    }

    explicit operator bool() const { return mSystem != nullptr && mHandle != 0; }
    bool operator==(const AudioChannel& other) const = default;
    std::uint32_t handle() const { return mHandle; }

    AudioResult stop();
    AudioResult setPaused(bool paused);
    AudioResult getPaused(bool* paused) const;
    AudioResult isPlaying(bool* playing) const;
    AudioResult setVolume(float volume);
    AudioResult getVolume(float* volume) const;
    AudioResult setFrequency(float frequency);
    AudioResult getFrequency(float* frequency) const;
    AudioResult setPosition(unsigned milliseconds);
    AudioResult getMode(AudioMode* mode) const;
    AudioResult setMode(AudioMode mode);
    AudioResult setChannelGroup(AudioChannelGroup* group);

private:
    AudioSystem* mSystem = nullptr;
    std::uint32_t mHandle = 0;
};

// The kit's system: owns the mixer, the output, the channels, the sounds and the groups.
class AudioSystem
{
public:
    // Closes the system and frees it with every sound and group; the pointer is invalid afterwards.
    virtual AudioResult release() = 0;
    virtual AudioResult close() = 0;
    virtual AudioResult getVersion(unsigned* version) = 0;
    virtual AudioResult init(int maxChannels, AudioInitFlags flags, const AudioDriverData* driverData) = 0;
    virtual AudioResult getSoftwareFormat(AudioSoftwareFormat* format) = 0;
    virtual AudioResult setSoftwareFormat(const AudioSoftwareFormat& format) = 0;
    // Once per frame.
    virtual AudioResult update() = 0;
    // Current and peak bytes allocated by the kit.
    virtual AudioResult getMemoryStats(int* currentBytes, int* peakBytes) = 0;
    virtual AudioResult getMemoryInfo(AudioMemoryUsage* usage) = 0;

    virtual AudioResult createChannelGroup(const char* name, AudioChannelGroup** group) = 0;
    // Decodes a sound from bytes in memory (mode must hold AUDIO_MODE_OPEN_MEMORY, info the length).
    virtual AudioResult createSound(const void* data, AudioMode mode, const AudioCreateSoundInfo* info,
                                    AudioSound** sound)
        = 0;
    // Opens a file path as a stream, decoded while it plays.
    virtual AudioResult createStream(const char* path, AudioMode mode, AudioSound** sound) = 0;
    // Plays a sound or stream on a free channel.
    virtual AudioResult playSound(AudioSound* sound, bool paused, AudioChannel* channel) = 0;

    // Whether other audio (the system's music player) is playing.
    virtual AudioResult isOtherAudioPlaying(bool* playing) = 0;
    // Restores the platform audio session after an interruption.
    virtual AudioResult restoreAudioSession() = 0;

    // Channel operations, reached through AudioChannel.
    virtual AudioResult channelStop(std::uint32_t handle) = 0;
    virtual AudioResult channelSetPaused(std::uint32_t handle, bool paused) = 0;
    virtual AudioResult channelGetPaused(std::uint32_t handle, bool* paused) = 0;
    virtual AudioResult channelIsPlaying(std::uint32_t handle, bool* playing) = 0;
    virtual AudioResult channelSetVolume(std::uint32_t handle, float volume) = 0;
    virtual AudioResult channelGetVolume(std::uint32_t handle, float* volume) = 0;
    virtual AudioResult channelSetFrequency(std::uint32_t handle, float frequency) = 0;
    virtual AudioResult channelGetFrequency(std::uint32_t handle, float* frequency) = 0;
    virtual AudioResult channelSetPosition(std::uint32_t handle, unsigned milliseconds) = 0;
    virtual AudioResult channelGetMode(std::uint32_t handle, AudioMode* mode) = 0;
    virtual AudioResult channelSetMode(std::uint32_t handle, AudioMode mode) = 0;
    virtual AudioResult channelSetChannelGroup(std::uint32_t handle, AudioChannelGroup* group) = 0;

protected:
    virtual ~AudioSystem() = default;
};

// Where the engine finds the platform's kit.
class AudioKit
{
public:
    using Factory = AudioResult (*)(AudioSystem** system);

    // The platform layer calls this at start-up; a null factory unregisters.
    static void registerFactory(Factory factory);
    static bool hasFactory();
    // Creates a system through the registered factory; AUDIO_ERR_NO_KIT when none is registered.
    static AudioResult createSystem(AudioSystem** system);
    // The text to log for a result code; "Unknown error." for codes the kit does not know.
    static const char* errorString(AudioResult result);
};

} // namespace Orvel
