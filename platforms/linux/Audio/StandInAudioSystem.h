// This machine's audio kit: a software mixer of 64 channels with linear resampling, named channel
// groups, sounds decoded whole from memory and streams decoded from a file ahead of their play
// position, behind the engine's Orvel::AudioSystem interface. Output goes to an SDL2 audio device, or, with no
// device (SDL_AUDIODRIVER=dummy, DADEZ_AUDIO_OUTPUT=null, or a device that fails to open), to a
// null output driven by a clock: the wall clock at every update(), or a manual clock that tests
// advance and whose mixed samples they read.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <atomic>
#include <vector>

#include "Utilities/AudioKit.h"

namespace Dadez
{

enum class AudioOutputKind
{
    Automatic,     // an SDL2 device when one opens, else the null output on the wall clock
    Device,        // an SDL2 device; init fails without one
    NullWallClock, // mixes, silently, as much as wall-clock time passed at each update()
    NullManual,    // mixes only when advance() is called
};

class StandInAudioSystem final : public Orvel::AudioSystem
{
public:
    static constexpr unsigned kVersion = 0x00043A00;
    static constexpr int kMaxChannels = 64;

    // Registers this kit's factory with the engine; the host calls it at start-up.
    static void registerWithEngine();
    static Orvel::AudioResult create(Orvel::AudioSystem** system);
    // The output that systems created from now on use.
    static void setDefaultOutput(AudioOutputKind kind);
    // True when the latest automatic output found no sound device and plays silently instead.
    static bool fellBackToSilence() { return sFellBackToSilence.load(); }
    static AudioOutputKind defaultOutput();

    Orvel::AudioResult release() override;
    Orvel::AudioResult close() override;
    Orvel::AudioResult getVersion(unsigned* version) override;
    Orvel::AudioResult init(int maxChannels, Orvel::AudioInitFlags flags,
                            const Orvel::AudioDriverData* driverData) override;
    Orvel::AudioResult getSoftwareFormat(Orvel::AudioSoftwareFormat* format) override;
    Orvel::AudioResult setSoftwareFormat(const Orvel::AudioSoftwareFormat& format) override;
    Orvel::AudioResult update() override;
    Orvel::AudioResult getMemoryStats(int* currentBytes, int* peakBytes) override;
    Orvel::AudioResult getMemoryInfo(Orvel::AudioMemoryUsage* usage) override;
    Orvel::AudioResult createChannelGroup(const char* name, Orvel::AudioChannelGroup** group) override;
    Orvel::AudioResult createSound(const void* data, Orvel::AudioMode mode, const Orvel::AudioCreateSoundInfo* info,
                                   Orvel::AudioSound** sound) override;
    Orvel::AudioResult createStream(const char* path, Orvel::AudioMode mode, Orvel::AudioSound** sound) override;
    Orvel::AudioResult playSound(Orvel::AudioSound* sound, bool paused, Orvel::AudioChannel* channel) override;
    Orvel::AudioResult isOtherAudioPlaying(bool* playing) override;
    Orvel::AudioResult restoreAudioSession() override;

    Orvel::AudioResult channelStop(std::uint32_t handle) override;
    Orvel::AudioResult channelSetPaused(std::uint32_t handle, bool paused) override;
    Orvel::AudioResult channelGetPaused(std::uint32_t handle, bool* paused) override;
    Orvel::AudioResult channelIsPlaying(std::uint32_t handle, bool* playing) override;
    Orvel::AudioResult channelSetVolume(std::uint32_t handle, float volume) override;
    Orvel::AudioResult channelGetVolume(std::uint32_t handle, float* volume) override;
    Orvel::AudioResult channelSetFrequency(std::uint32_t handle, float frequency) override;
    Orvel::AudioResult channelGetFrequency(std::uint32_t handle, float* frequency) override;
    Orvel::AudioResult channelSetPosition(std::uint32_t handle, unsigned milliseconds) override;
    Orvel::AudioResult channelGetMode(std::uint32_t handle, Orvel::AudioMode* mode) override;
    Orvel::AudioResult channelSetMode(std::uint32_t handle, Orvel::AudioMode mode) override;
    Orvel::AudioResult channelSetChannelGroup(std::uint32_t handle, Orvel::AudioChannelGroup* group) override;

    // What stands in for the platform: whether other audio plays (false unless a test says so).
    void setOtherAudioPlaying(bool playing);

    AudioOutputKind outputKind() const { return mOutputKind; }
    bool usesNullOutput() const;
    int outputSampleRate() const;
    // Mixes the next frames of output now and returns them: stereo, interleaved, limited to -1..1.
    std::vector<float> advance(std::size_t frames);
    std::vector<float> advanceSeconds(double seconds);
    // Channels currently holding a sound (playing or paused).
    int activeChannelCount();

    // Called by every mix in its middle, after it has taken its copy of the channels and before it
    // writes their new positions back, without the system's lock held (tests hold a mix there).
    void setMidMixHookForTests(std::function<void()> hook);

    class SoundImpl;
    class GroupImpl;

private:
    struct Channel
    {
        std::uint32_t mGeneration = 1;
        std::uint32_t mPositionSerial = 0; // moves on whenever the game sets the position
        bool mActive = false;
        SoundImpl* mSound = nullptr;
        GroupImpl* mGroup = nullptr;
        float mVolume = 1.0f;
        float mFrequency = 0.0f;
        bool mPaused = false;
        Orvel::AudioMode mMode = Orvel::AUDIO_MODE_LOOP_OFF;
        double mPosition = 0.0;
    };

    explicit StandInAudioSystem(AudioOutputKind kind);
    ~StandInAudioSystem() override;

    // One channel as a mix sees it: copied under the lock, mixed without it, written back under it.
    struct MixVoice
    {
        int mIndex = 0;
        std::uint32_t mGeneration = 0;
        std::uint32_t mPositionSerial = 0;
        SoundImpl* mSound = nullptr;
        float mGain = 1.0f;
        float mFrequency = 0.0f;
        double mStep = 0.0; // source frames per output frame
        bool mLoop = false;
        double mPosition = 0.0;
        bool mEnded = false;
    };

    Channel* _channelOf(std::uint32_t handle);
    void _endChannel(Channel& channel);
    void _stopChannelsOf(const SoundImpl* sound);
    void _stopChannelsIn(const GroupImpl* group);
    void _detachChannelsFrom(const GroupImpl* group);
    void _releaseSound(SoundImpl* sound);
    void _releaseGroup(GroupImpl* group);
    // Mixes the next frames into out. Takes the system's lock only to copy the channels and to write
    // them back; mixes are serialised by mMixMutex, which no channel call takes.
    void _mix(float* out, std::size_t frames);
    void _takeVoices(std::vector<MixVoice>& voices);
    void _writeBackVoices(const std::vector<MixVoice>& voices);
    void _mixVoice(MixVoice& voice, float* out, std::size_t frames) const;
    void _advanceSilently(MixVoice& voice, std::size_t frames) const;
    // Decodes the playing streams ahead of their channels, without the system's lock.
    void _decodeStreamsAhead();
    // Sounds released while a mix or a decode-ahead uses them are deleted once none does.
    std::vector<std::unique_ptr<SoundImpl>> _takeRetiredSoundsLocked();
    Orvel::AudioResult _openOutput();
    bool _openDevice();
    void _closeOutput();
    void _account();
    static void _deviceCallback(void* user, std::uint8_t* stream, int bytes);

    std::mutex mMutex;
    std::mutex mMixMutex;
    std::vector<MixVoice> mVoices; // the mix's copy of the channels (under mMixMutex)
    int mUnlockedSoundUsers = 0;   // mixes and decode-aheads under way (under mMutex)
    std::vector<std::unique_ptr<SoundImpl>> mRetiredSounds;
    std::function<void()> mMidMixHook;
    AudioOutputKind mOutputKind;
    bool mInitialized = false;
    bool mOtherAudioPlaying = false;
    int mChannelLimit = kMaxChannels;
    Orvel::AudioSoftwareFormat mFormat;
    Orvel::AudioDriverData mDriverData;
    Channel mChannels[kMaxChannels];
    std::vector<std::unique_ptr<SoundImpl>> mSounds;
    std::vector<std::unique_ptr<GroupImpl>> mGroups;
    std::vector<float> mScratch;
    std::uint32_t mDevice = 0;
    static std::atomic<bool> sFellBackToSilence;
    bool mStartedSdlAudio = false;
    std::chrono::steady_clock::time_point mLastUpdate;
    double mFrameDebt = 0.0;
    Orvel::AudioMemoryUsage mUsage;
    int mPeakBytes = 0;

    friend class SoundImpl;
    friend class GroupImpl;
};

} // namespace Dadez
