// The Linux root starts on the start-up loading screen, which opens the player database from the
// user's data folder and, while the screen factory builds no main menu, goes on into the first level
// of the first pack: the story play screen loads the level on the loading thread behind the loading
// overlay.
#include <chrono>

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/Screen_Game.h"
#include "World/World.h"

namespace
{

class LinuxRootFirstLevel : public FlowTest::LinuxRootSession
{
};

TEST_F(LinuxRootFirstLevel, StartsTheFirstLevelOfTheFirstPackOnTheLoadingThread)
{
    start();
    Dadez::Screen_Game* play = nullptr;
    for (int i = 0; i < 600 && !(play && play->finishedLoading()); ++i)
    {
        frame();
        play = dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
    }
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->finishedLoading());
    EXPECT_TRUE(sawLoadingOnlyFrame()) << "the level loaded behind the loading overlay";
    EXPECT_EQ(play->getLevelPath(), "/Dadez/Levels/first_steps.png") << "the first level of the first pack";
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_TUTORIAL");
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, 0);
    ASSERT_NE(play->getWorld(), nullptr);
    EXPECT_EQ(play->getWorld()->getLoadState(), Dadez::World::LS_Loaded);
    // The results screen stacked above the level loads on the loading thread first; then the level
    // runs. The wall-clock limit only ends a run that would otherwise never finish.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (play->getPlayTime() <= 0.4f && std::chrono::steady_clock::now() < limit)
        frame();
    EXPECT_GT(play->getPlayTime(), 0.4f) << "the level runs";
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL), nullptr)
        << "the results screen waits above the level";
}

} // namespace
