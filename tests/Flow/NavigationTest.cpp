// Navigation as the stack shows it: reveals that keep a stacked screen, full clears when the storyline
// changed, settings reveals over their backdrop, stack refreshes, and the transitions' loading text.
#include <gtest/gtest.h>

#include <algorithm>

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Math/ScreenCoord.h"
#include "ScreenManagement/ScreenTestSupport.h"
#include "ScreenManagement/Transition.h"
#include "Widgets/Widget_Label.h"

using namespace Dadez;
using Orvel::ScreenManager;

namespace
{

// Each test calls one ScreenSettings navigation function on the static ScreenManager, lets it play
// out with settle() or a single update, then reads the stack back through ids(). The manager and
// the settings flags outlive a test, so SetUp and TearDown both put the flags back.
class NavigationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before a test pushes anything, because the static_casts to JournalScreen
        // further down hold only for screens built by this fixture's factory.
        mScreens.registerFactory();
        GameSettings::changeStoryline = false;
        GameSettings::challenge2game = false;
    }
    void TearDown() override
    {
        // A test that fails between setting changeStoryline and the navigation that clears it
        // would otherwise leave it true for whatever runs next.
        GameSettings::changeStoryline = false;
        GameSettings::challenge2game = false;
        // The loading text test ends with a width of 1024, so the size goes back to 320 x 480 for
        // the tests that follow.
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(320.0f, 480.0f);
    }

    // Ids go in from the bottom up, so the last one named is the top screen. All the pushes are
    // committed together and take effect in one update of no length.
    void stack(std::initializer_list<unsigned int> ids)
    {
        for (unsigned int id : ids)
            ScreenManager::pushScreen(id);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }

    // Frames until no transition runs.
    void settle()
    {
        // The limit of 200 updates of 0.05 s, ten seconds of game time, keeps a transition that
        // never ends from hanging the run; the stack check after settle() then reports it. Screens
        // waiting in mPrepList keep the loop going even while no transition runs.
        for (int frame = 0; frame < 200 && (ScreenManager::isTransitioning() || !ScreenManager::mPrepList.empty());
             ++frame)
            ScreenManager::update(0.05f);
        // Runs even when the loop had nothing to wait for, so a settled stack has had at least one
        // update.
        ScreenManager::update(0.05f);
    }

    // Listed from the bottom up, the same order that stack() takes, so index 0 here is the screen
    // getScreenAt(0) returns.
    std::vector<unsigned int> ids() const
    {
        std::vector<unsigned int> list;
        for (const Orvel::GameScreen* screen : ScreenManager::mScreenStack)
            list.push_back(screen->mScreenName);
        return list;
    }

    ScreenTests::ScreenManagerFixture mScreens;
};

} // namespace

TEST_F(NavigationTest, GoGameKeepsAStackedPlayScreenUnderTwoOverlays)
{
    stack({SCREEN_MAIN_MENU_V2, SCREEN_GAME_STORY, SCREEN_MENU_OVERLAY, SCREEN_DIALOGUE});
    // The address is kept to tell a revealed screen from a rebuilt one: both would give the same
    // ids. It is only compared, not followed, so it does no harm if the screen is gone.
    const Orvel::GameScreen* play = ScreenManager::getScreenWithName(SCREEN_GAME_STORY);
    ScreenSettings::goGame(Orvel::PropertyList());
    settle();
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_MAIN_MENU_V2, SCREEN_GAME_STORY}));
    EXPECT_EQ(ScreenManager::getScreenWithName(SCREEN_GAME_STORY), play);
}

TEST_F(NavigationTest, AChangedStorylineClearsTheStackAndPushesANewPlayScreen)
{
    stack({SCREEN_MAIN_MENU_V2, SCREEN_GAME_STORY});
    // The stack already holds a play screen, so with the flag left false this call would be the
    // reveal of the test above.
    GameSettings::changeStoryline = true;
    Orvel::PropertyList properties;
    properties.setValueForKey("Level", "test.png");
    ScreenSettings::goGame(properties);
    settle();
    // The main menu goes as well: the whole stack is cleared, not just the old play screen.
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_GAME_STORY}));
    // The navigation uses the flag up, so one change of storyline causes one full clear.
    EXPECT_FALSE(GameSettings::changeStoryline);
    auto* play = static_cast<ScreenTests::JournalScreen*>(ScreenManager::peekTop());
    EXPECT_EQ(play->mParameters, properties);
}

TEST_F(NavigationTest, MenusReplaceTheStackAndSettingsRevealTheirBackdrop)
{
    stack({SCREEN_MAIN_MENU_V2});
    ScreenSettings::goSettings(false, Orvel::PropertyList());
    settle();
    // The backdrop was not stacked: the reveal clears the stack and pushes it under the settings.
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_SETTINGS_BACKGROUND, SCREEN_SETTINGS}));
    // Fetched by position after the clear has made the backdrop the bottom screen; the credits
    // check then compares this address to show that it was not rebuilt.
    const Orvel::GameScreen* backdrop = ScreenManager::getScreenAt(0);
    ScreenSettings::goCredits(false);
    settle();
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_SETTINGS_BACKGROUND, SCREEN_CREDITS}));
    EXPECT_EQ(ScreenManager::getScreenAt(0), backdrop) << "a stacked backdrop stays";
    ScreenSettings::goChapterSelect_v2(Orvel::PropertyList());
    settle();
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_WORLD_SELECT_V2}));
    ScreenSettings::goMainMenu_v2(true);
    // A single update of no length is enough from here on, where the calls above needed settle()
    // to see a transition through.
    ScreenManager::update(0.0f);
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_MAIN_MENU_V2}));
    // The bool passed to goMainMenu_v2 reaches the screen as the integer 1 under FirstLoad.
    EXPECT_EQ(static_cast<ScreenTests::JournalScreen*>(ScreenManager::peekTop())->mParameters["FirstLoad"].asInt(), 1);
    ScreenSettings::goGameMenu(Orvel::PropertyList());
    ScreenManager::update(0.0f);
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_MAIN_MENU_V2, SCREEN_MENU_OVERLAY}));
    ScreenSettings::goChallenges(7);
    ScreenManager::update(0.0f);
    // The challenges are not pushed directly. A scroll group goes on top and carries both ends of
    // the move: the overlay that was on top before the call, and the challenges screen as the next
    // one.
    const auto* scroll = static_cast<ScreenTests::JournalScreen*>(ScreenManager::peekTop());
    EXPECT_EQ(scroll->mScreenName, SCREEN_SCROLL_GROUP);
    EXPECT_EQ(scroll->mParameters["CurrentScreen"].asInt(), static_cast<int>(SCREEN_MENU_OVERLAY));
    EXPECT_EQ(scroll->mParameters["NextScreen"].asInt(), static_cast<int>(SCREEN_CHALLENGES));
}

TEST_F(NavigationTest, RefreshStackRebuildsAllButTheTopScreens)
{
    stack({SCREEN_MAIN_MENU_V2, SCREEN_SETTINGS_BACKGROUND, SCREEN_SETTINGS});
    // Throws away what was journalled while the stack was built, so that the counts below cover
    // the refresh alone.
    mScreens.take();
    Orvel::PropertyList properties;
    properties.setValueForKey("ReloadFonts", 1);
    // With 1 passed for the screens at the top, the settings screen is dropped and not rebuilt,
    // which leaves two of the three.
    ScreenSettings::refreshStack(properties, 1, true);
    settle();
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_MAIN_MENU_V2, SCREEN_SETTINGS_BACKGROUND}));
    const ScreenTests::Journal journal = mScreens.take();
    // The ids alone cannot tell a kept screen from a rebuilt one. Exactly one deletion and one
    // entry show that it was replaced, and replaced once.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "526:deleted"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "526:enter"), 1);
    EXPECT_EQ(static_cast<ScreenTests::JournalScreen*>(ScreenManager::peekTop())->mParameters, properties);
}

TEST_F(NavigationTest, EditorLevelSelectCommitsAtOnceWhenAlreadyStacked)
{
    stack({SCREEN_EDITOR_LEVEL_SELECT, SCREEN_EDITOR});
    ScreenSettings::goEditorLevelSelect(Orvel::PropertyList());
    // Without settle(), this one update of no length has to be enough; a change that waited for a
    // transition would still show the editor on top.
    ScreenManager::update(0.0f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    EXPECT_EQ(ids(), (std::vector<unsigned int>{SCREEN_EDITOR_LEVEL_SELECT}));
}

TEST_F(NavigationTest, LoadingTextScalesWithTheScreenWidth)
{
    // One width for each of the three scales. Only the width changes between rounds, the height
    // stays 480, so the scale cannot come from the height.
    for (const auto& [width, scale] : std::vector<std::pair<float, float>>{{320, 0.5f}, {544, 0.75f}, {1024, 1.0f}})
    {
        Orvel::ScreenCoord::sScreenSize = Orvel::Vector2(width, 480.0f);
        Orvel::PropertyList properties;
        ScreenSettings::_setDefaultTransitionProperties(properties, true);
        EXPECT_FLOAT_EQ(properties[Orvel::Transition::tk_fontScale].asFloat(), scale) << width;
        EXPECT_EQ(properties[Orvel::Transition::tk_pauseLength].asInt(), 0);
    }
    // Without the loading text a single property is written into the empty list, so the font scale
    // and the pause length cannot both be there.
    Orvel::PropertyList plain;
    ScreenSettings::_setDefaultTransitionProperties(plain, false);
    EXPECT_EQ(plain.size(), 1u);
}

TEST_F(NavigationTest, TextFittingWithoutTheFontIsLoggedAndChangesNothing)
{
    Orvel::Widget_Label label(1, Orvel::Vector2(10, 10), Orvel::Vector2(100, 20));
    label.setText("unchanged");
    // Capture starts after the label is set up, so the log holds only what the wrapping writes.
    // GetCapturedStderr also ends the capture and must be called before another one starts.
    testing::internal::CaptureStderr();
    ScreenSettings::wrapTextInLabel(&label, 1.0f);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(label.getText(), "unchanged");
    EXPECT_NE(log.find("font \"normal\" is missing"), std::string::npos) << log;
}
