// The sound manager over the stand-in kit's manual-clock null output: the sound list, group picks,
// one-shots, instances, language folders, subtitles, freeing, music and hub layers, and the
// channel groups' mute and pause, checked on the mixed samples where they show the behaviour.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "Audio/StandInAudioSystem.h"
#include "IO/FileManager.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/SoundManager.h"
#include "Utilities/ToneWav.h"

using namespace Orvel;
namespace fs = std::filesystem;

namespace
{

constexpr int kRate = 16000;
constexpr float kTol = 0.01f;

struct Tone
{
    const char* mPath;
    float mAmplitude;
    double mSeconds;
};

// Every file the test sound list names, but "later.wav" (arrives with downloaded content) and
// "bonus7.wav" (a track that arrives later).
const Tone kTones[] = {
    {"Dadez/Audio/SFX/beep_a.wav", 0.1f, 0.05},       {"Dadez/Audio/SFX/beep_b.wav", 0.2f, 0.05},
    {"Dadez/Audio/SFX/beep_c.wav", 0.3f, 0.05},       {"Dadez/Audio/SFX/hum.wav", 0.8f, 0.1},
    {"Dadez/Audio/SFX/click.wav", 0.25f, 0.1},        {"Dadez/Audio/VO/hello_line.wav", 0.2f, 0.25},
    {"Dadez/Audio/VO/fr/hello_line.wav", 0.4f, 0.25}, {"Dadez/Audio/VO/bye_line.wav", 0.15f, 0.1},
    {"Dadez/Audio/Music/theme0.wav", 0.1f, 0.5},      {"Dadez/Audio/Music/theme1.wav", 0.2f, 0.5},
    {"Dadez/Audio/Music/theme7.wav", 0.3f, 0.5},      {"Dadez/Audio/Music/track_a.wav", 0.35f, 0.5},
    {"Dadez/Audio/Music/track_b.wav", 0.45f, 0.5},
};

void setLanguage(int language)
{
    TextManager::mCurrentLanguage = static_cast<Language>(language);
}

void setSubtitle(const std::string& key, const std::string& text)
{
    TextManager::mSubtitles[TextManager::mCurrentLanguage][key] = TextManager::SubtitleInfo{text, "Narrator"};
}

void clearSubtitles()
{
    TextManager::mSubtitles.clear();
}

struct Subtitles
{
    std::vector<std::pair<std::string, float>> mHeard;
    void _played(void* parameters)
    {
        auto* played = static_cast<SubtitlePlayedParameters*>(parameters);
        mHeard.emplace_back(played->mSubtitleKey, played->mDuration);
    }
};

struct Receiver
{
    std::vector<SharedPtr<SoundEffectInstance>> mInstances;
    std::vector<int> mResults;
    void _gotGroupSound(void* parameters)
    {
        mInstances.push_back(static_cast<SoundManager::GroupSoundLoadedParameters*>(parameters)->mInstance);
    }
    void _gotFile(void* parameters)
    {
        auto* loaded = static_cast<SoundManager::SoundFileInstanceLoadedParameters*>(parameters);
        mInstances.push_back(loaded->mInstance);
        mResults.push_back(loaded->mResult);
    }
};

class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        mRoot
            = fs::temp_directory_path() / ("dadez_sound_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        for (const Tone& tone : kTones)
            writeTone(tone.mPath, tone.mAmplitude, tone.mSeconds);
        fs::create_directories(mRoot / "Dadez/Audio/SFX");
        ToneWav::writeFile((mRoot / "Dadez/Audio/SFX/broken.wav").string(),
                           {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't'});
        fs::copy_file(fs::path(DADEZ_TEST_DATA_DIR) / "sound/sounds.xml", mRoot / "Dadez/Audio/sounds.xml");

        FileManager* files = FileManager::getInstancePtr();
        files->mDefaultHandler->addBasePath(mRoot.string(), 0);
        files->updateFileMapper();

        setLanguage(0);
        clearSubtitles();
        std::srand(7);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        mSound = SoundManager::getInstancePtr();
        ASSERT_TRUE(mSound->init("/Dadez/Audio/sounds.xml", kRate));
        mSound->setSoundVolume(1.0f);
        mSound->setVoiceVolume(1.0f);
        mSound->setMusicVolume(1.0f);
        mKit = static_cast<Dadez::StandInAudioSystem*>(mSound->getAudioSystem());
    }

    void TearDown() override
    {
        SoundManager::teardown();
        AudioKit::registerFactory(nullptr);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
        PlatformManager::getInstancePtr()->mIsSimulator = 0;
        setLanguage(0);
        clearSubtitles();
        FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mRoot.string());
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    void writeTone(const std::string& path, float amplitude, double seconds)
    {
        fs::create_directories((mRoot / path).parent_path());
        ToneWav::writeFile((mRoot / path).string(),
                           ToneWav::wav(ToneWav::square(400, seconds, kRate, amplitude), 1, kRate));
    }

    // The loudest sample of the next stretch of output.
    float level(double seconds) { return ToneWav::peak(mKit->advanceSeconds(seconds)); }

    SharedPtr<SoundEffectInstance> instanceOf(unsigned group, int index)
    {
        Receiver receiver;
        mSound->newSoundSpecific(group, index, CreateMemberCallbackPtr(receiver, &Receiver::_gotGroupSound),
                                 PropertyList());
        return receiver.mInstances.empty() ? SharedPtr<SoundEffectInstance>() : receiver.mInstances.front();
    }

    static float channelVolume(const AudioChannel& channel)
    {
        float volume = -1.0f;
        channel.getVolume(&volume);
        return volume;
    }

    static bool channelPaused(const AudioChannel& channel)
    {
        bool paused = false;
        channel.getPaused(&paused);
        return paused;
    }

    fs::path mRoot;
    SoundManager* mSound = nullptr;
    Dadez::StandInAudioSystem* mKit = nullptr;
};

TEST_F(SoundManagerTest, SoundListRegistersGroupsTracksAndLanguageFolders)
{
    const auto& groups = mSound->getSoundGroups();
    ASSERT_EQ(groups.size(), 6u); // "Group" 7 has no "Sound" and is never created
    EXPECT_EQ(groups.at(1).mFound.size(), 3u);
    EXPECT_EQ(groups.at(1).mFound[1].mFileName, "/Dadez/Audio/SFX/beep_b.wav");
    EXPECT_TRUE(groups.at(2).mFound[0].mLoop);
    EXPECT_FLOAT_EQ(groups.at(2).mFound[0].mBaseVolume, 0.5f);
    EXPECT_EQ(groups.at(3).mFound.size(), 1u);
    EXPECT_EQ(groups.at(3).mMissing.size(), 1u);
    EXPECT_TRUE(groups.at(4).mFound[0].mIsVoice); // present, though empty
    EXPECT_FALSE(groups.at(1).mFound[0].mIsVoice);
    EXPECT_TRUE(groups.at(6).mFound.empty());
    EXPECT_EQ(groups.count(7), 0u);
    // "alwaysInMemory" counts by its presence, even when it reads false; its sounds load at once.
    EXPECT_EQ(mSound->getAlwaysInMemoryGroups(), (std::set<unsigned>{3}));
    EXPECT_TRUE(groups.at(3).mFound[0].mResource);
    EXPECT_FALSE(groups.at(1).mFound[0].mResource);

    const auto& music = mSound->getMusicGroups();
    EXPECT_EQ(music.size(), 4u); // a music group without tracks is never created
    EXPECT_EQ(music.at(7).mFoundTracks, (std::vector<std::string>{(mRoot / "Dadez/Audio/Music/theme7.wav").string()}));
    EXPECT_EQ(music.at(7).mMissingTracks, (std::vector<std::string>{"/Dadez/Audio/Music/bonus7.wav"}));

    EXPECT_EQ(mSound->getLanguageFolders().size(), 1u); // "klingon" is no language
    EXPECT_EQ(mSound->getLanguageFolders().at(static_cast<Language>(2)), "fr");

    // Volumes are limited to 0..1.
    mSound->setMusicVolume(1.5f);
    EXPECT_EQ(mSound->mMusicVolume, 1.0f);
    mSound->setSoundVolume(-2.0f);
    EXPECT_EQ(mSound->mSoundVolume, 0.0f);
    EXPECT_TRUE(SoundManager::isSupportedKitVersion(0x43600));
    EXPECT_FALSE(SoundManager::isSupportedKitVersion(0x435FF));

    // A second init reads the list afresh instead of doubling it.
    ASSERT_TRUE(mSound->init("/Dadez/Audio/sounds.xml", kRate));
    EXPECT_EQ(mSound->getSoundGroups().at(1).mFound.size(), 3u);
}

TEST_F(SoundManagerTest, PlaySoundFromGroupPicksAFoundSoundAndPlaysItOnce)
{
    const float amplitudes[] = {0.1f, 0.2f, 0.3f};
    std::set<int> picked;
    for (int i = 0; i < 20; ++i)
    {
        const int index = mSound->playSoundFromGroup(1, 1.0f, 1.0f);
        ASSERT_GE(index, 0);
        ASSERT_LE(index, 2);
        picked.insert(index);
        EXPECT_NEAR(level(0.05), amplitudes[index], kTol) << "pick " << index;
        EXPECT_EQ(level(0.02), 0.0f); // it played once and ended
    }
    EXPECT_EQ(picked.size(), 3u);
    EXPECT_EQ(mSound->playSoundFromGroup(6, 1.0f, 1.0f), -1);  // no sound found
    EXPECT_EQ(mSound->playSoundFromGroup(99, 1.0f, 1.0f), -1); // unknown

    // Volume and pitch of a one-shot: half as loud, twice as fast.
    mSound->playSoundSpecific(1, 2, 0.5f);
    EXPECT_NEAR(level(0.01), 0.15f, kTol);
    level(0.05);
    mSound->playSoundFromGroup(3, 1.0f, 2.0f);
    EXPECT_NEAR(level(0.05), 0.25f, kTol); // the 0.1 s click ends after 0.05 s
    EXPECT_EQ(level(0.01), 0.0f);

    // A looping sound played as a one-shot stops with its instance; a broken file stays silent.
    EXPECT_EQ(mSound->playSoundFromGroup(2, 1.0f, 1.0f), 0);
    EXPECT_EQ(mSound->playSoundFromGroup(5, 1.0f, 1.0f), 0);
    EXPECT_EQ(level(0.1), 0.0f);
    EXPECT_EQ(mKit->activeChannelCount(), 0);
}

TEST_F(SoundManagerTest, InstancesShareTheResourceAndFollowTheirLifecycle)
{
    Receiver receiver;
    auto callback = CreateMemberCallbackPtr(receiver, &Receiver::_gotGroupSound);
    mSound->newSoundSpecific(2, 0, callback, PropertyList());
    mSound->newSoundSpecific(2, 0, callback, PropertyList());
    ASSERT_EQ(receiver.mInstances.size(), 2u);
    SharedPtr<SoundEffectInstance> hum = receiver.mInstances[0];
    EXPECT_NE(hum.get(), receiver.mInstances[1].get());
    EXPECT_EQ(hum->getResource().get(), receiver.mInstances[1]->getResource().get());
    receiver.mInstances.clear();

    // Never played: resume starts it. Volume carries the sound's base volume of 0.5.
    EXPECT_EQ(hum->getState(), SoundEffectInstance::STATE_STOPPED);
    hum->resume();
    EXPECT_EQ(hum->getState(), SoundEffectInstance::STATE_PLAYING);
    EXPECT_NEAR(level(0.05), 0.4f, kTol);
    hum->setVolume(0.5f);
    EXPECT_FLOAT_EQ(hum->getVolume(), 0.25f);
    EXPECT_NEAR(level(0.01), 0.2f, kTol);
    hum->pause();
    EXPECT_EQ(hum->getState(), SoundEffectInstance::STATE_PAUSED);
    EXPECT_EQ(level(0.3), 0.0f);
    hum->resume();
    EXPECT_GT(level(0.3), 0.1f); // looping: still going after three lengths
    hum->play(0.0f);
    EXPECT_EQ(hum->getState(), SoundEffectInstance::STATE_STOPPED);
    EXPECT_EQ(level(0.01), 0.0f);

    // The last instance of a looping sound stops it when it goes; one that does not loop plays on.
    hum->play(1.0f);
    hum = SharedPtr<SoundEffectInstance>();
    EXPECT_EQ(level(0.01), 0.0f);
    SharedPtr<SoundEffectInstance> click = instanceOf(3, 0);
    click->play(1.0f);
    click = SharedPtr<SoundEffectInstance>();
    EXPECT_NEAR(level(0.05), 0.25f, kTol);

    // A sound that reached its end is stopped, and plays again from its start.
    click = instanceOf(3, 0);
    click->play(1.0f);
    level(0.2);
    EXPECT_EQ(click->getState(), SoundEffectInstance::STATE_STOPPED);
    click->play(1.0f);
    EXPECT_NEAR(level(0.05), 0.25f, kTol);
    click->setPlaybackPosition(0.09f);
    level(0.011);
    EXPECT_EQ(click->getState(), SoundEffectInstance::STATE_STOPPED);
    EXPECT_FLOAT_EQ(click->getDuration(), 0.1f);

    // An instance of a file that failed to decode stays silent.
    SharedPtr<SoundEffectInstance> broken = instanceOf(5, 0);
    ASSERT_TRUE(broken);
    broken->play(1.0f);
    EXPECT_EQ(broken->getState(), SoundEffectInstance::STATE_STOPPED);
    EXPECT_EQ(level(0.05), 0.0f);
}

TEST_F(SoundManagerTest, VoiceLinesComeFromThePlayersLanguageFolderAndAnnounceSubtitles)
{
    // The player's language is French: "fr" holds its own hello_line, but no bye_line.
    setLanguage(2);
    Subtitles subtitles;
    mSound->mSubtitleCallback = CreateMemberCallbackPtr(subtitles, &Subtitles::_played);
    setSubtitle("hello_line", "Bonjour !");
    mSound->initDefaultSubtitleText();
    const auto& voices = mSound->getSoundGroups().at(4).mFound;
    EXPECT_EQ(voices[0].mSubtitleKey, "hello_line");
    EXPECT_EQ(voices[1].mSubtitleKey, ""); // no subtitle for it

    SharedPtr<SoundEffectInstance> hello = instanceOf(4, 0);
    SharedPtr<SoundEffectInstance> bye = instanceOf(4, 1);
    hello->play(1.0f);
    EXPECT_NEAR(level(0.05), 0.4f, kTol); // the French copy
    ASSERT_EQ(subtitles.mHeard.size(), 1u);
    EXPECT_EQ(subtitles.mHeard[0].first, "hello_line");
    EXPECT_FLOAT_EQ(subtitles.mHeard[0].second, 0.25f);

    hello->pause();
    hello->resume(); // unpausing announces nothing
    EXPECT_EQ(subtitles.mHeard.size(), 1u);
    hello->play(0.0f); // stopping neither
    EXPECT_EQ(subtitles.mHeard.size(), 1u);
    hello->play(1.0f); // starting again does
    EXPECT_EQ(subtitles.mHeard.size(), 2u);
    hello->stop();

    bye->play(1.0f); // falls back to the plain file
    EXPECT_NEAR(level(0.1), 0.15f, kTol);
    EXPECT_EQ(subtitles.mHeard.size(), 2u);

    // Voice lines loaded by file name take the same way, on the VOICE group.
    Receiver receiver;
    auto callback = CreateMemberCallbackPtr(receiver, &Receiver::_gotFile);
    mSound->getSoundFile("/Dadez/Audio/VO/hello_line.wav", callback, PropertyList(), true);
    mSound->getSoundFile("/Dadez/Audio/VO/nobody.wav", callback, PropertyList(), true);
    ASSERT_EQ(receiver.mResults, (std::vector<int>{1, 3}));
    EXPECT_FALSE(receiver.mInstances[1]->getResource());
    EXPECT_EQ(receiver.mInstances[0]->getSubtitleKey(), "hello_line");
    EXPECT_EQ(mSound->getLooseSounds().size(), 1u);
    receiver.mInstances[0]->play(1.0f);
    EXPECT_EQ(subtitles.mHeard.size(), 3u);
    EXPECT_NEAR(level(0.05), 0.4f, kTol);
    mSound->setVoiceVolume(0.5f);
    EXPECT_NEAR(level(0.05), 0.2f, kTol);
    mSound->stopVoices();
    EXPECT_EQ(level(0.05), 0.0f);
}

TEST_F(SoundManagerTest, FreeingKeepsWhatIsInUseAndDownloadedSoundsBecomePlayable)
{
    SharedPtr<SoundEffectInstance> beep = instanceOf(1, 0);
    mSound->freeGroup(1, false); // an instance holds one of its sounds
    EXPECT_TRUE(mSound->getSoundGroups().at(1).mFound[0].mResource);
    mSound->freeGroup(3, false); // always in memory
    EXPECT_TRUE(mSound->getSoundGroups().at(3).mFound[0].mResource);
    beep->play(1.0f);
    mSound->freeGroup(1, true);
    EXPECT_FALSE(mSound->getSoundGroups().at(1).mFound[0].mResource);
    EXPECT_NEAR(level(0.02), 0.1f, kTol); // plays on from its own reference
    beep = SharedPtr<SoundEffectInstance>();
    mSound->optimize(true);
    EXPECT_FALSE(mSound->getSoundGroups().at(3).mFound[0].mResource);

    // "later.wav" arrives with downloaded content.
    writeTone("Dadez/Audio/SFX/later.wav", 0.33f, 0.05);
    FileManager::getInstancePtr()->updateFileMapper();
    mSound->refreshSound("/Dadez/Audio/SFX/later.wav", true, -1);
    const auto& group = mSound->getSoundGroups().at(3);
    ASSERT_EQ(group.mFound.size(), 2u);
    EXPECT_TRUE(group.mMissing.empty());
    EXPECT_TRUE(group.mFound[1].mResource);
    mSound->playSoundSpecific(3, 1, 1.0f);
    EXPECT_NEAR(level(0.02), 0.33f, kTol);

    mSound->unloadAllSounds();
    EXPECT_TRUE(mSound->getSoundGroups().empty());
    EXPECT_FALSE(mSound->getMusicGroups().empty());
    EXPECT_EQ(mSound->playSoundFromGroup(1, 1.0f, 1.0f), -1);
}

TEST_F(SoundManagerTest, StreamedMusicChangesTracksAndKeepsTheOnePlaying)
{
    ASSERT_TRUE(mSound->playMusicFromGroup(0, false));
    EXPECT_NEAR(level(0.05), 0.1f, kTol);
    EXPECT_TRUE(mSound->isMusicPlaying());
    ASSERT_TRUE(mSound->playMusicFromGroup(1, false)); // another group replaces it
    EXPECT_NEAR(level(0.05), 0.2f, kTol);
    EXPECT_EQ(mSound->getCurrentMusicGroup(), 1);

    // The same group again keeps the track; restart starts it over on a new channel.
    const AudioChannel before = mSound->getMusicChannel();
    EXPECT_TRUE(mSound->playMusicFromGroup(1, false));
    EXPECT_EQ(mSound->getMusicChannel(), before);
    EXPECT_TRUE(mSound->playMusicFromGroup(1, true));
    EXPECT_NE(mSound->getMusicChannel(), before);
    EXPECT_GT(level(1.2), 0.19f); // tracks loop

    // An empty or unknown group starts nothing and leaves the track playing.
    EXPECT_FALSE(mSound->playMusicFromGroup(10, false));
    EXPECT_FALSE(mSound->playMusicFromGroup(42, false));
    EXPECT_NEAR(level(0.05), 0.2f, kTol);

    EXPECT_TRUE(mSound->playSpecificMusicFromGroup(9, 1));
    EXPECT_NEAR(level(0.05), 0.45f, kTol);
    EXPECT_EQ(mSound->getMusicGroups().at(9).mCurrentTrack, 1);
    EXPECT_FALSE(mSound->playSpecificMusicFromGroup(9, 2));
    EXPECT_FALSE(mSound->playSpecificMusicFromGroup(42, 0));

    mSound->pauseMusic();
    EXPECT_TRUE(mSound->isMusicPaused());
    EXPECT_EQ(level(0.05), 0.0f);
    mSound->resumeMusic();
    EXPECT_NEAR(level(0.05), 0.45f, kTol);
    mSound->setMusicVolume(0.5f);
    EXPECT_NEAR(level(0.05), 0.225f, kTol);
    mSound->stopMusic();
    EXPECT_EQ(mSound->getCurrentMusicGroup(), -1);
    EXPECT_FALSE(mSound->isMusicPlaying());
    EXPECT_EQ(level(0.05), 0.0f);

    // A track declared but missing becomes playable once its file is downloaded.
    const fs::path downloaded = mRoot / "download/bonus7.wav";
    fs::create_directories(downloaded.parent_path());
    ToneWav::writeFile(downloaded.string(), ToneWav::wav(ToneWav::square(400, 0.2, kRate, 0.6f), 1, kRate));
    mSound->refreshStreamedTrack(downloaded.string(), -1);
    const auto& group7 = mSound->getMusicGroups().at(7);
    EXPECT_TRUE(group7.mMissingTracks.empty());
    ASSERT_EQ(group7.mFoundTracks.size(), 2u);
    EXPECT_TRUE(mSound->playSpecificMusicFromGroup(7, 1));
    EXPECT_NEAR(level(0.05), 0.6f * 0.5f, kTol);
}

TEST_F(SoundManagerTest, HubLayersPlayTogetherAtTheirVolumes)
{
    mSound->playMusicFromGroup(9, false);
    for (unsigned group : {0u, 1u, 7u})
        ASSERT_TRUE(mSound->playHubMusicFromGroup(group, 2.0f, false));
    EXPECT_FALSE(mSound->isMusicPlaying()); // the hub stopped the streamed track
    ASSERT_EQ(mSound->getHubChannels().size(), 3u);
    EXPECT_TRUE(mSound->isHubMusicPlaying());

    mSound->switchThemeMusicTo(1);
    const auto& layers = mSound->getHubChannels();
    EXPECT_FLOAT_EQ(channelVolume(layers[0]), 0.0f);
    EXPECT_FLOAT_EQ(channelVolume(layers[1]), 0.7f);
    EXPECT_FLOAT_EQ(channelVolume(layers[2]), 0.0f);
    EXPECT_NEAR(level(0.05), 0.7f * 0.2f, kTol); // only theme 1 is heard
    EXPECT_EQ(mSound->getCurrentHubIndex(), 1);

    EXPECT_TRUE(mSound->playHubMusicFromGroup(1, 2.0f, false)); // already current: nothing changes
    EXPECT_EQ(mSound->getHubChannels().size(), 3u);
    EXPECT_NEAR(level(0.05), 0.14f, kTol);

    mSound->switchThemeMusicTo(7);
    EXPECT_NEAR(level(0.05), 0.7f * 0.3f, kTol);

    mSound->pauseMusic();
    EXPECT_EQ(level(0.05), 0.0f);
    mSound->resumeMusic(); // only the current layer comes back
    EXPECT_TRUE(channelPaused(layers[0]));
    EXPECT_TRUE(channelPaused(layers[1]));
    EXPECT_FALSE(channelPaused(layers[2]));
    EXPECT_NEAR(level(0.05), 0.21f, kTol);

    // Asking for a layer again unpauses it and makes it current, pausing the playing one on request.
    EXPECT_TRUE(mSound->playHubMusicFromGroup(0, 2.0f, true));
    EXPECT_TRUE(channelPaused(layers[2]));
    EXPECT_FALSE(channelPaused(layers[0]));
    EXPECT_EQ(mSound->getCurrentHubIndex(), 0);
    EXPECT_FALSE(mSound->playHubMusicFromGroup(42, 2.0f, false));

    mSound->clearHubMusicChannels();
    EXPECT_FALSE(mSound->isHubMusicPlaying());
    EXPECT_EQ(level(0.05), 0.0f);
}

TEST_F(SoundManagerTest, GroupsMuteAndPauseAroundInterruptionsAndOtherAudio)
{
    mSound->playSoundFromGroup(2, 1.0f, 1.0f); // stops at once: looping one-shot
    SharedPtr<SoundEffectInstance> hum = instanceOf(2, 0);
    hum->play(1.0f);                                   // SFX at 0.4
    ASSERT_TRUE(mSound->playMusicFromGroup(0, false)); // MUSIC at 0.1
    EXPECT_NEAR(level(0.05), 0.5f, kTol);

    mSound->setAllPaused(true);
    EXPECT_EQ(level(0.2), 0.0f);
    mSound->setAllPaused(false);
    EXPECT_NEAR(level(0.05), 0.5f, kTol);
    mSound->setSoundsPaused(true);
    EXPECT_NEAR(level(0.05), 0.1f, kTol);
    mSound->setSoundsPaused(false);

    // Other audio mutes the music, not the effects.
    mKit->setOtherAudioPlaying(true);
    EXPECT_TRUE(mSound->updateMusicMuteStatus());
    EXPECT_NEAR(level(0.05), 0.4f, kTol);
    EXPECT_FALSE(mSound->playSpecificMusicFromGroup(1, 0));

    // Coming back while other audio plays: music paused until it stops, then all groups resume.
    mSound->setMusicPaused(true);
    mSound->mPendingResume = true;
    mSound->update(0.016f);
    EXPECT_TRUE(mSound->mPendingResume);
    mKit->setOtherAudioPlaying(false);
    mSound->update(0.016f);
    EXPECT_FALSE(mSound->mPendingResume);
    EXPECT_NEAR(level(0.05), 0.5f, kTol);

    // On the simulator other audio never mutes the music.
    PlatformManager::getInstancePtr()->mIsSimulator = 1;
    mKit->setOtherAudioPlaying(true);
    EXPECT_FALSE(mSound->updateMusicMuteStatus());
    EXPECT_NEAR(level(0.05), 0.5f, kTol);

    mSound->debugLogMemory();
}

TEST_F(SoundManagerTest, InstancesOutliveTheManagerSafely)
{
    SharedPtr<SoundEffectInstance> hum = instanceOf(2, 0);
    hum->play(1.0f);
    SoundManager::teardown(); // releases the kit with the sound still held here
    hum->setVolume(0.5f);
    hum->pause();
    EXPECT_EQ(hum->getState(), SoundEffectInstance::STATE_PAUSED);
    hum->play(1.0f);
    EXPECT_EQ(hum->getState(), SoundEffectInstance::STATE_STOPPED);
    hum = SharedPtr<SoundEffectInstance>();

    // Without a registered kit, init fails cleanly and nothing plays.
    AudioKit::registerFactory(nullptr);
    SoundManager* fresh = SoundManager::getInstancePtr();
    EXPECT_FALSE(fresh->init("/Dadez/Audio/sounds.xml", kRate));
    EXPECT_FALSE(fresh->isInitialized());
    EXPECT_EQ(fresh->playSoundFromGroup(1, 1.0f, 1.0f), -1);
    EXPECT_FALSE(fresh->playMusicFromGroup(0, false));
    fresh->setAllPaused(true);
    fresh->update(0.016f);
}

} // namespace
