// The level's music as the player hears it on the real play screen over the built sound list: it
// comes in over a second and a half, its track rotates after three plays, and when a loading
// overlay goes away the level's music plays again (only with music on).
#include "Screens/PlayScreenSupport.h"

#include "Audio/StandInAudioSystem.h"
#include "Data/DadezConstants.h"
#include "Utilities/AudioKit.h"
#include "Utilities/SoundManager.h"

using namespace PlayTest;

namespace
{

constexpr int kLevelMusicGroup = 4; // the first storyline's levels
constexpr int kLevelTracks = 3;

class PlayScreenMusic : public PlayScreenFixture
{
protected:
    void SetUp() override
    {
        PlayScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        mSound = Orvel::SoundManager::getInstancePtr();
        ASSERT_TRUE(mSound->init("/Dadez/Audio/sounds.xml", 22050));
        Dadez::GameSettings::musicOn = true;
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::currentLevelIsSandbox = false;
        Dadez::GameSettings::currentStoryline = 0;
        mPlayCount = Dadez::GameSettings::currentTrackPlayCount;
        mLevelMusic = Dadez::GameSettings::currentLevelMusic;
    }

    void TearDown() override
    {
        PlayScreenFixture::TearDown();
        Dadez::GameSettings::musicOn = false;
        Dadez::GameSettings::currentTrackPlayCount = mPlayCount;
        Dadez::GameSettings::currentLevelMusic = mLevelMusic;
        Orvel::SoundManager::teardown();
        Orvel::AudioKit::registerFactory(nullptr);
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
    }

    int currentTrack() const
    {
        const auto found = mSound->getMusicGroups().find(kLevelMusicGroup);
        return found == mSound->getMusicGroups().end() ? -1 : found->second.mCurrentTrack;
    }

    Orvel::SoundManager* mSound = nullptr;
    int mPlayCount = 0;
    std::map<DadezConstants::MusicGroups, int> mLevelMusic;
};

} // namespace

TEST_F(PlayScreenMusic, TheLevelsMusicComesInOverASecondAndAHalf)
{
    ASSERT_NE(play(kFirstDig), nullptr);
    frames(2);
    ASSERT_TRUE(mSound->isMusicPlaying());
    EXPECT_EQ(mSound->getCurrentMusicGroup(), kLevelMusicGroup);
    EXPECT_LT(mSound->mMusicVolume, 0.1f) << "the music starts quiet";
    frames(45); // 0.75 s
    EXPECT_GT(mSound->mMusicVolume, 0.05f);
    EXPECT_LT(mSound->mMusicVolume, DadezConstants::MUSIC_VOL);
    frames(60);
    EXPECT_FLOAT_EQ(mSound->mMusicVolume, DadezConstants::MUSIC_VOL) << "full after a second and a half";
}

TEST_F(PlayScreenMusic, TheTrackRotatesAfterThreePlaysAndWrapsAfterTheLast)
{
    struct Case
    {
        int playCount;
        int storedTrack;
        int expectedTrack;
        int expectedCountAfter;
    };
    const Case cases[] = {
        {0, 1, 1, 1},                    // fewer than three plays: the same track
        {2, 1, 1, 3},                    // the third play still hears it
        {3, 1, 2, 1},                    // the fourth moves on
        {3, kLevelTracks - 1, 0, 1},     // after the last track comes the first
    };
    for (const Case& c : cases)
    {
        leave();
        Dadez::GameSettings::currentTrackPlayCount = c.playCount;
        Dadez::GameSettings::currentLevelMusic[static_cast<DadezConstants::MusicGroups>(kLevelMusicGroup)]
            = c.storedTrack;
        ASSERT_NE(play(kFirstDig), nullptr);
        frames(2);
        EXPECT_EQ(currentTrack(), c.expectedTrack) << "plays " << c.playCount << ", stored " << c.storedTrack;
        EXPECT_EQ(Dadez::GameSettings::currentLevelMusic[static_cast<DadezConstants::MusicGroups>(kLevelMusicGroup)],
                  c.expectedTrack);
        EXPECT_EQ(Dadez::GameSettings::currentTrackPlayCount, c.expectedCountAfter);
        EXPECT_TRUE(mSound->isMusicPlaying());
    }
}

TEST_F(PlayScreenMusic, TheLoadingOverlayGoingAwayPlaysTheLevelsMusicAgainOnlyWithMusicOn)
{
    for (const bool musicOn : {true, false})
    {
        Dadez::GameSettings::musicOn = musicOn;
        ASSERT_NE(play(kFirstDig), nullptr);
        frames(2);
        // Something else silenced the music while a screen loaded under the overlay.
        mSound->pauseMusic();
        Orvel::ScreenManager::initLoadingOverlay(Dadez::SCREEN_LOADING_OVERLAY);
        ASSERT_NE(Orvel::ScreenManager::mLoadingOverlay, nullptr);
        frames(3);
        EXPECT_FALSE(mSound->isMusicPlaying());
        Orvel::ScreenManager::requestDestroyLoadingOverlay();
        frames(2);
        EXPECT_EQ(Orvel::ScreenManager::mLoadingOverlay, nullptr);
        EXPECT_EQ(mSound->isMusicPlaying(), musicOn) << "music " << (musicOn ? "on" : "off");
        if (musicOn)
        {
            EXPECT_EQ(mSound->getCurrentMusicGroup(), kLevelMusicGroup);
        }
        leave();
    }
}
