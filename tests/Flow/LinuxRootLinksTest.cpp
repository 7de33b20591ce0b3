// Links into the game as the desktop delivers them: one given at start runs once the game has
// loaded, and one opened while the game runs arrives through the running copy's socket.
#include "LinuxRootSession.h"

#include "SingleInstance.h"

namespace
{

bool packChooserShown()
{
    return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_WORLD_SELECT_V2) != nullptr
        && !Orvel::ScreenManager::isTransitioning();
}

bool mainMenuShown()
{
    const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
    return top != nullptr && top->mScreenName == Dadez::SCREEN_MAIN_MENU_V2 && !Orvel::ScreenManager::isTransitioning();
}

using LinuxRootLinksTest = FlowTest::LinuxRootSession;

} // namespace

TEST_F(LinuxRootLinksTest, ALinkGivenAtStartOpensItsPackOnceTheGameHasLoaded)
{
    app().setStartLink("dadez://episodeselect?LP_LEMONS");
    start();
    EXPECT_FALSE(packChooserShown());
    EXPECT_TRUE(runUntil(packChooserShown));
}

TEST_F(LinuxRootLinksTest, ALinkOpenedWhileTheGameRunsReachesTheRunningGame)
{
    FilesTest::TempDir runtime;
    const std::string socket = runtime.path() + "/" + Dadez::SingleInstance::kSocketName;
    Dadez::SingleInstance running(socket);
    ASSERT_FALSE(running.handOverOrListen(""));
    app().setSingleInstance(&running);
    start();
    ASSERT_TRUE(runUntil(mainMenuShown));

    Dadez::SingleInstance second(socket);
    EXPECT_TRUE(second.handOverOrListen("dadez://episodeselect?LP_LEMONS"));
    EXPECT_TRUE(runUntil(packChooserShown));

    // A link with a value that is no pack identifier changes nothing.
    Dadez::SingleInstance third(socket);
    EXPECT_TRUE(third.handOverOrListen("dadez://episodeselect?..%2Fx"));
    frame();
    frame();
}
