// The one owner of audio: sets up the audio kit with the three channel groups "SFX", "VOICE" and
// "MUSIC", reads the sound list, loads the sounds of numbered groups on first use and hands out
// instances of them through callbacks, plays one-shots, loads loose sounds by file name, streams
// music tracks and keeps the layered hub music, pauses and mutes the groups around interruptions
// and other audio, and reports voice lines to the subtitle service.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Utilities/AudioKit.h"
#include "Utilities/Callback.h"
#include "Utilities/SoundEffectInstance.h"
#include "Text/TextManager.h"

namespace Orvel
{

struct ReadFileCallbackParameters;

// Handed by address to SoundManager::mSubtitleCallback when a voice line with a subtitle starts.
struct SubtitlePlayedParameters
{
    std::string mSubtitleKey;
    float mDuration; // seconds
};

class SoundManager
{
public:
    // One sound of a group, or a loose sound loaded by file name.
    struct SoundInfo
    {
        std::string mFileName;
        SharedPtr<SoundResource> mResource;
        float mBaseVolume = 1.0f;
        bool mLoop = false;
        bool mIsMusic = false;
        bool mIsVoice = false;
        std::string mSubtitleKey;
    };

    struct SoundGroup
    {
        std::vector<SoundInfo> mFound;   // a sound's index is its position here
        std::vector<SoundInfo> mMissing; // declared, but absent from the content when the list was read
    };

    struct MusicGroup
    {
        std::vector<std::string> mFoundTracks;   // full paths the kit can open
        std::vector<std::string> mMissingTracks; // declared paths
        int32_t mCurrentTrack = 0;
    };

    // One waiting request.
    struct GotSoundCallbackData
    {
        PropertyList mUserData;
        SharedPtr<Callback> mCallback;
    };

    // Handed to a group request's callback.
    struct GroupSoundLoadedParameters
    {
        int32_t mGroupId;
        int32_t mSoundIndex;
        SharedPtr<SoundEffectInstance> mInstance;
        PropertyList mUserData;
    };

    // Handed to a file request's callback; result 1 found, 3 not found (the instance then has no
    // resource and must not be played).
    struct SoundFileInstanceLoadedParameters
    {
        int32_t mResult;
        std::string mPath;
        SharedPtr<SoundEffectInstance> mInstance;
        PropertyList mUserData;
    };

    static constexpr unsigned kMinimumKitVersion = 0x43600;

    static SoundManager* getInstancePtr();
    // Destroys the manager; the next getInstancePtr() makes a new one.
    static void teardown();
    static bool isSupportedKitVersion(unsigned version) { return version >= kMinimumKitVersion; }

    // ---- life, volumes and pauses ----
    bool init(const std::string& soundListPath, int sampleRate);
    // The folder of the read-only content, which the game sets before starting the manager.
    std::string mContentBasePath;
    void update(float dt);
    void setSoundVolume(float volume);
    void setVoiceVolume(float volume);
    void setMusicVolume(float volume);
    void setAllPaused(bool paused);
    void setSoundsPaused(bool paused);
    void setMusicPaused(bool paused);
    void stopVoices();
    bool systemMusicIsPlaying();
    bool updateMusicMuteStatus();
    void restoreAudioSession();
    void debugLogMemory();
    void subtitlePlayed(const std::string& key, float duration);

    // ---- sound groups and requests ----
    void addSound(unsigned groupId, const std::string& fileName, bool loop, float baseVolume, bool loadNow,
                  bool isMusic, bool isVO);
    int newSoundFromGroup(unsigned groupId, const SharedPtr<Callback>& callback, const PropertyList& userData);
    void newSoundSpecific(unsigned groupId, int index, const SharedPtr<Callback>& callback,
                          const PropertyList& userData);
    int playSoundFromGroup(unsigned groupId, float volume, float pitch);
    void playSoundSpecific(unsigned groupId, int index, float volume);
    void getSoundFile(const std::string& path, const SharedPtr<Callback>& callback, const PropertyList& userData,
                      bool isVO);
    void refreshSound(const std::string& fileName, bool loadNow, int groupId);
    void setLocalizedFolderMapping(Language language, const std::string& folder);
    void initDefaultSubtitleText();
    void freeGroup(unsigned groupId, bool force);
    void optimize(bool force);
    void unloadAllSounds();

    // ---- music ----
    bool playMusicFromGroup(unsigned groupId, bool restart);
    bool playSpecificMusicFromGroup(unsigned groupId, unsigned trackIndex);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    bool isMusicPlaying() const;
    bool isMusicPaused() const;
    bool playHubMusicFromGroup(unsigned groupId, float value, bool pauseCurrent);
    void switchThemeMusicTo(unsigned groupId);
    bool isHubMusicPlaying() const;
    void clearHubMusicChannels();
    void refreshStreamedTrack(const std::string& path, int groupId);

    // ---- what the game and tests read ----
    bool isInitialized() const { return mInitialized; }
    AudioSystem* getAudioSystem() const { return mSystem; }
    AudioChannelGroup* getSfxGroup() const { return mSfxGroup; }
    AudioChannelGroup* getVoiceGroup() const { return mVoiceGroup; }
    AudioChannelGroup* getMusicGroup() const { return mMusicGroup; }
    const std::map<unsigned, SoundGroup>& getSoundGroups() const { return mSoundGroups; }
    const std::map<unsigned, MusicGroup>& getMusicGroups() const { return mMusicGroups; }
    const std::vector<SoundInfo>& getLooseSounds() const { return mLooseSounds; }
    const std::set<unsigned>& getAlwaysInMemoryGroups() const { return mAlwaysInMemoryGroups; }
    const std::map<Language, std::string>& getLanguageFolders() const { return mLanguageFolders; }
    int32_t getCurrentMusicGroup() const { return mCurrentMusicGroup; }
    int32_t getCurrentHubIndex() const { return mCurrentHubIndex; }
    AudioChannel getMusicChannel() const { return mMusicChannel; }
    const std::vector<AudioChannel>& getHubChannels() const { return mHubChannels; }
    const std::vector<unsigned>& getHubGroupIds() const { return mHubGroupIds; }

    bool mPendingResume = false;
    float mSoundVolume = 1.0f;
    float mVoiceVolume = 1.0f;
    float mMusicVolume = 0.3f;
    // Set by the game's notification service; invoked with a SubtitlePlayedParameters.
    SharedPtr<Callback> mSubtitleCallback;

private:
    using RequestKey = std::pair<unsigned, int>;

    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void _releaseSystem();
    void _soundListRead(void* parameters);
    void _readSoundList(const unsigned char* data, uint32_t length, const std::string& path);
    void _soundFileExists(void* parameters);
    void _registerTrack(unsigned groupId, const std::string& fileName);
    void _loadSound(unsigned groupId, int index, const SharedPtr<Callback>& callback, const PropertyList& userData);
    void _loadSoundFileRead(void* parameters);
    void _loadSoundFileDirectRead(void* parameters);
    SharedPtr<SoundResource> _loadSoundResource(const std::string& path, unsigned char* buffer, uint32_t length,
                                                bool found, bool loop);
    SharedPtr<SoundEffectInstance> _newInstance(const SoundInfo& info);
    void _oneShotCallback(void* parameters);
    std::string _localizedPath(const std::string& path, bool* redirected) const;
    static std::string _plainPathFromLocalized(const std::string& path);
    // A localized sound that was not found is asked for again under its plain name, reported to
    // onRead; true when that retry was made (the failed read is then finished with).
    bool _retriedWithPlainName(ReadFileCallbackParameters& read, void (SoundManager::*onRead)(void*));
    static std::string _subtitleKeyOf(const std::string& fileName);
    bool _streamMusicAtPath(const std::string& path, unsigned groupId, int trackIndex);
    bool _musicFallbackResult();
    void _setGroupVolume(AudioChannelGroup* group, float volume);

    static SoundManager* mInstance;

    std::map<Language, std::string> mLanguageFolders;
    std::map<unsigned, SoundGroup> mSoundGroups;
    std::set<unsigned> mAlwaysInMemoryGroups;
    std::vector<SoundInfo> mLooseSounds;
    std::map<unsigned, MusicGroup> mMusicGroups;
    AudioSystem* mSystem = nullptr;
    AudioChannelGroup* mSfxGroup = nullptr;
    AudioChannelGroup* mVoiceGroup = nullptr;
    AudioChannelGroup* mMusicGroup = nullptr;
    bool mInitialized = false;
    AudioSound* mMusicStream = nullptr;
    AudioChannel mMusicChannel;
    int32_t mCurrentMusicGroup = -1;
    int32_t mCurrentHubIndex = 0;
    std::multimap<RequestKey, GotSoundCallbackData> mPendingGroupRequests;
    std::multimap<std::string, GotSoundCallbackData> mPendingFileRequests;
    std::vector<AudioChannel> mHubChannels;
    std::vector<AudioSound*> mHubStreams;
    std::vector<unsigned> mHubGroupIds;
    SharedPtr<AudioSystemLink> mLink;
};

} // namespace Orvel
