// The application leaving and re-entering the foreground, as the window's focus and visibility drive
// it: a level being played goes into the pause menu, sound stops, the host runs no frames while
// suspended, and the game hears 1011 and 1012; coming back resumes; a replay or the menus are left
// alone.
#include "LinuxRootSession.h"

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Audio/StandInAudioSystem.h"
#include "Utilities/AudioKit.h"
#include "CloudKeyValueFile.h"

#include <algorithm>
#include <fstream>

namespace
{

using Dadez::LifecycleEvent;

bool soundEffectsPaused()
{
    bool paused = false;
    Orvel::AudioChannelGroup* group = Orvel::SoundManager::getInstancePtr()->getSfxGroup();
    return group != nullptr && group->getPaused(&paused) == Orvel::AUDIO_OK && paused;
}

// The pause menu pushed, whether still queued or already stacked.
bool pauseMenuAsked()
{
    return Orvel::ScreenManager::isScreenInQueue(Dadez::SCREEN_MENU_OVERLAY)
        || Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY) != nullptr;
}

class LinuxRootLifecycleTest : public FlowTest::LinuxRootSession
{
protected:
    // Sound through the stand-in audio kit with a silent output, so that pauses can be seen.
    void SetUp() override
    {
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::NullManual);
        Dadez::StandInAudioSystem::registerWithEngine();
        LinuxRootSession::SetUp();
    }
    void TearDown() override
    {
        LinuxRootSession::TearDown();
        Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
    }
    static void startSound()
    {
        if (!Orvel::SoundManager::getInstancePtr()->isInitialized())
            Dadez::GameSettings::reinitializeSoundManager();
        ASSERT_NE(Orvel::SoundManager::getInstancePtr()->getSfxGroup(), nullptr);
    }

    // The ids of the category-16 messages a later receiver heard while `step` ran.
    template <typename Step>
    std::vector<int> heard(Step step)
    {
        FlowTest::MessageRecorder recorder;
        step();
        std::vector<int> ids;
        for (const Orvel::Message& message : recorder.mReceived)
            ids.push_back(static_cast<int>(message.getID()));
        return ids;
    }

    static bool contains(const std::vector<int>& ids, int id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
};

} // namespace

TEST_F(LinuxRootLifecycleTest, LeavingDuringPlayPausesTheLevelAndComingBackResumes)
{
    Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(pauseMenuAsked());
    startSound();
    ASSERT_FALSE(soundEffectsPaused());

    const std::vector<int> leaving = heard([this] {
        lifecycle(LifecycleEvent::WillResignActive);
        lifecycle(LifecycleEvent::DidEnterBackground);
    });
    EXPECT_TRUE(contains(leaving, Dadez::MID_NotifyAppWillResignActive));
    EXPECT_TRUE(suspended());
    EXPECT_TRUE(soundEffectsPaused());
    EXPECT_TRUE(pauseMenuAsked());
    EXPECT_TRUE(this->game().lifecycle().deviceWasLocked());

    // Losing the focus again while suspended changes nothing: one pause menu, one 1011.
    const std::vector<int> again = heard([this] { lifecycle(LifecycleEvent::WillResignActive); });
    EXPECT_FALSE(contains(again, Dadez::MID_NotifyAppWillResignActive));

    const std::vector<int> returning = heard([this] {
        lifecycle(LifecycleEvent::WillEnterForeground);
        lifecycle(LifecycleEvent::DidBecomeActive);
    });
    EXPECT_TRUE(contains(returning, Dadez::MID_NotifyAppDidBecomeActive));
    EXPECT_FALSE(suspended());
    // The pause menu opens over the level and stays; the level waits under it.
    EXPECT_TRUE(runUntil([] {
        return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY) != nullptr
            && !Orvel::ScreenManager::isTransitioning();
    }));
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY), game);
}

TEST_F(LinuxRootLifecycleTest, LeavingTheMainMenuStopsSoundOnlyAndAShortInterruptionRestoresItOnce)
{
    start();
    ASSERT_TRUE(runUntil([] {
        const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
        return top != nullptr && top->mScreenName == Dadez::SCREEN_MAIN_MENU_V2 && !Orvel::ScreenManager::isTransitioning();
    }));
    startSound();
    lifecycle(LifecycleEvent::WillResignActive);
    EXPECT_TRUE(suspended());
    EXPECT_TRUE(soundEffectsPaused());
    EXPECT_FALSE(pauseMenuAsked());

    // A short interruption: the focus comes back without the window ever being hidden.
    const std::vector<int> returning = heard([this] { lifecycle(LifecycleEvent::DidBecomeActive); });
    EXPECT_EQ(std::count(returning.begin(), returning.end(), int(Dadez::MID_NotifyAppDidBecomeActive)), 1);
    EXPECT_FALSE(suspended());
    EXPECT_FALSE(soundEffectsPaused());
    EXPECT_FALSE(pauseMenuAsked());
    frame();
    EXPECT_EQ(Orvel::ScreenManager::peekTop()->mScreenName, static_cast<unsigned>(Dadez::SCREEN_MAIN_MENU_V2));
}

TEST_F(LinuxRootLifecycleTest, PullingTheHeadphonesOutDuringPlayOpensThePauseMenuOnce)
{
    Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
    ASSERT_NE(game, nullptr);
    Dadez::AppLifecycle& lifecycle = this->game().lifecycle();
    lifecycle.audioRouteChanged(true);
    EXPECT_FALSE(pauseMenuAsked());
    lifecycle.audioRouteChanged(false);
    lifecycle.audioRouteChanged(false);
    EXPECT_TRUE(runUntil([] {
        return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY) != nullptr
            && !Orvel::ScreenManager::isTransitioning();
    }));
    lifecycle.audioRouteChanged(false);
    frame();
    size_t menus = 0;
    for (const Orvel::GameScreen* screen : Orvel::ScreenManager::mScreenStack)
        menus += screen->mScreenName == Dadez::SCREEN_MENU_OVERLAY ? 1 : 0;
    EXPECT_EQ(menus, 1u);
    EXPECT_FALSE(suspended());
}

namespace
{
// Points the player's settings at a cloud folder inside the data folder; returns the folder.
std::string useCloudFolder(const std::string& dataFolder)
{
    const std::string cloud = dataFolder + "/cloud";
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder + "/settings.json") << "{\"cloudFolder\": \"" << cloud << "\"}\n";
    return cloud;
}

bool mainMenuSettled()
{
    const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
    return top != nullptr && top->mScreenName == Dadez::SCREEN_MAIN_MENU_V2 && !Orvel::ScreenManager::isTransitioning();
}
} // namespace

// Quitting (the window closed, Escape and confirm, a signal: the host's terminate) writes the cloud
// records as going to the background does, so a win made just before closing reaches the cloud.
TEST_F(LinuxRootLifecycleTest, QuittingWritesTheCloudRecordsAsLeavingDoes)
{
    const std::string cloud = useCloudFolder(dataFolder());
    start();
    ASSERT_TRUE(runUntil(mainMenuSettled));
    Dadez::GameSettings::setCloudSyncSetting(true);
    ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(
        DadezConstants::PLAYER_DATABASE_KEY,
        "UPDATE LevelInfo SET Stars = 3, Unlocked = 1, TimesPlayed = 1, TimesFinished = 1 WHERE Name = 'deep_dig'"));
    lifecycle(LifecycleEvent::WillTerminate);
    quit();
    const auto records = Dadez::CloudKeyValueFile(cloud).read();
    ASSERT_EQ(records.count("LevelInfo"), 1u);
    EXPECT_NE(records.at("LevelInfo").find("deep_dig:3,U,1,1,"), std::string::npos) << records.at("LevelInfo");
}

// A player whose cloud folder holds records and who has never been asked is asked once the main menu
// has settled (the loading screen's closing message comes while the menu is still being put up).
TEST_F(LinuxRootLifecycleTest, APlayerWithCloudRecordsIsAskedOnceTheMainMenuHasSettled)
{
    const std::string cloud = useCloudFolder(dataFolder());
    ASSERT_TRUE(Dadez::CloudKeyValueFile(cloud).write({{"LevelInfo", "deep_dig:3,U,1,1,,0,w;"}}));
    start();
    EXPECT_TRUE(runUntil([] { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DIALOGUE) != nullptr; }, 600));
    EXPECT_TRUE(Dadez::GameSettings::hasPromptedForCloudSync());
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2), nullptr);
}
