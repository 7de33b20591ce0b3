// Links into the game as the desktop delivers them: one given at start runs once the game has
// loaded, and one opened while the game runs arrives through the running copy's socket. A
// notification's command received during the start runs once the game has loaded.
#include "LinuxRootSession.h"

#include <algorithm>

#include "Flow/MessageID.h"
#include "PushNotifications.h"
#include "SingleInstance.h"
#include "Utilities/PushCommand.h"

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

// A handler of one notification command for the length of a test: the dispatcher forgets it (and
// what it holds) on destruction.
struct RegisteredCommand
{
    explicit RegisteredCommand(const std::string& command)
    {
        Orvel::PushCommand::Get()->reset();
        Orvel::PushCommand::Get()->Register(Orvel::CreateMemberCallbackPtr(*this, &RegisteredCommand::_onCommand),
                                            command);
    }
    ~RegisteredCommand() { Orvel::PushCommand::Get()->reset(); }
    RegisteredCommand(const RegisteredCommand&) = delete;
    RegisteredCommand& operator=(const RegisteredCommand&) = delete;

    void _onCommand(void* data) { runs.push_back(*static_cast<Orvel::CommandData*>(data)); }

    std::vector<Orvel::CommandData> runs;
};

// The answers to "is this machine online?" that a receiver after the root heard (the root takes the
// question itself and answers at once).
long connectionAnswers(const FlowTest::MessageRecorder& recorder)
{
    const std::vector<int> ids = recorder.ids();
    return std::count(ids.begin(), ids.end(), Dadez::MID_NotifyConnectionStatus);
}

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

TEST_F(LinuxRootLinksTest, ANotificationCommandReceivedDuringTheStartRunsOnceTheGameHasLoaded)
{
    RegisteredCommand showPack("ShowPack");
    start();
    ASSERT_FALSE(mainMenuShown());
    // The player opened the game from a notification: its payload arrives with the launch.
    game().responder().push().receive(
        nlohmann::json{{Dadez::PushNotifications::kCommandKey, "dadez://ShowPack?pack=LP_LEMONS"}}, false);
    EXPECT_TRUE(showPack.runs.empty()) << "held while the game loads";
    ASSERT_TRUE(runUntil(mainMenuShown));
    // The game counts as loaded once the main menu's first slide has ended.
    ASSERT_TRUE(runUntil([&showPack] { return !showPack.runs.empty(); }));
    for (int k = 0; k < 30; ++k)
        frame();
    ASSERT_EQ(showPack.runs.size(), 1u) << "it runs once";
    EXPECT_EQ(showPack.runs[0].parameters.at("pack"), "LP_LEMONS");
    EXPECT_TRUE(game().responder().push().launchedFromNotification());
}

TEST_F(LinuxRootLinksTest, TheLevelOfTheWeekLinkPressesTheMenusButtonOnlyInTheUnitedStates)
{
    start();
    ASSERT_TRUE(runUntil(mainMenuShown));
    const struct
    {
        const char* locale;
        long presses;
    } cases[] = {{"fr_FR.UTF-8", 0}, {"en_US.UTF-8", 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        // The country is read again each time the game comes to the front.
        game().responder().mLocaleName = [locale = std::string(c.locale)] { return locale; };
        lifecycle(Dadez::LifecycleEvent::WillResignActive);
        lifecycle(Dadez::LifecycleEvent::DidBecomeActive);
        ASSERT_TRUE(runUntil(mainMenuShown));
        // The button, with the week's levels not downloaded yet, first asks whether the machine is
        // online, and is answered at once; nothing else on the main menu asks in the same moment.
        FlowTest::MessageRecorder recorder;
        EXPECT_TRUE(game().responder().links().open("dadez://episodeselect?LP_LOTW"));
        EXPECT_EQ(connectionAnswers(recorder), c.presses);
        EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_WORLD_SELECT_V2), nullptr)
            << "the week's pack is never opened in the pack chooser";
    }
}
