// The level-of-the-week chooser, opened the way the game opens it and touched through the screen
// manager: blocks per short film with their level buttons, star looks and "new" badges, the star
// total, odd blocks shifted, a tapped level started as a level-of-the-week level on the story play
// screen, a tapped short's page opened only after a connected reply and only when it is https, and
// the back button's way to the main menu.
#include "Screens/PackScreensTestSupport.h"

#include "Flow/MessageID.h"
#include "Screens/Results/ResultsLinks.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Packs/Screen_LevelSelect_InspiredBy.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

using namespace PackTest;
using Chooser = Dadez::Screen_LevelSelect_InspiredBy;

namespace
{

// Fills the pack database with rows, brings up the chooser through open() and then checks the
// widgets it built, or sends touches and platform messages at it. The rows have to be in place
// before open(), because the tests expect blocks, buttons and totals to be ready as soon as it
// returns. Widgets are found by number, so the order in which shorts and levels are sorted decides
// which id a test asks for. Addresses the chooser wants to open land in mOpened through an opener
// set for each test, and screen changes need frames to run before the stack is compared.
class LevelOfTheWeekChooser : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first. The two settings are then cleared so that values seen after
        // a tap can only come from that tap and not from an earlier test.
        PackScreensFixture::SetUp();
        Dadez::ResultsLinks::setOpener([this](const std::string& address) { mOpened.push_back(address); });
        Dadez::GameSettings::currentLevelIsLOTW = false;
        Dadez::GameSettings::currentInspiredByShortName.clear();
    }
    void TearDown() override
    {
        // The opener holds a pointer to this fixture, so it is taken out before the fixture goes
        // away; a call after that would write into a dead mOpened.
        Dadez::ResultsLinks::setOpener(nullptr);
        PackScreensFixture::TearDown();
    }

    // Two shorts: "bay" (shown first: the higher display order) with three levels, one of them at
    // the perfect score, and "kite" with one level that has no LevelInfo row.
    void addTwoShorts()
    {
        // The display orders run against the ids, so "bay" with order 2 becoming block 0 proves a
        // descending sort. One address is https and the other http, which the page test needs for
        // its two outcomes.
        exec("INSERT INTO InspiredByShortsInfo (ID, Name, Title, URL, Texture, DisplayOrder) VALUES "
             "(1, 'kite', 'MM_PLAY', 'http://example.org/kite', 'lotw_short_sample.webp', 1), "
             "(2, 'bay', 'LOTW_INSPIRED_LEVELS_TITLE', 'https://example.org/bay', "
             "'Downloads/../lotw_short_sample.webp', 2)");
        // The ids of "bay_two" and "bay_one" are swapped against their display orders, so a list
        // left in id order would put the wrong level on button 1000. The third "bay" level has
        // another storyline to bring out the other button picture.
        exec(
            "INSERT INTO InspiredByLevelInfo (ID, Storyline, PackName, DisplayOrder, LevelName, ShortsInfoName, IsNew) "
            "VALUES (1, 1000, 'LP_LOTW', 2, 'bay_two', 'bay', 0), (2, 1000, 'LP_LOTW', 1, 'bay_one', 'bay', 1), "
            "(3, 1001, 'LP_LOTW', 3, 'bay_three', 'bay', 0), (4, 1001, 'LP_LOTW', 1, 'kite_one', 'kite', 1)");
        // "bay_two" pairs one star with a best score of 5000, so the perfect look can't be
        // mistaken for a look chosen by star count.
        exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars, BestScore) VALUES "
             "(900, 'bay_one', '/Dadez/Levels/first_steps', 'LP_LOTW', 1, 2, 1200), "
             "(901, 'bay_two', '/Dadez/Levels/first_dig', 'LP_LOTW', 1, 1, 5000), "
             "(902, 'bay_three', '/Dadez/Levels/dig_down', 'LP_LOTW', 1, 0, 0)");
    }

    Chooser* open()
    {
        // The result is null when the chooser did not come up, so callers assert on it before use.
        Dadez::ScreenSettings::goInspiredByLevelSelect();
        settle();
        return screen<Chooser>(Dadez::SCREEN_LEVEL_SELECT_INSPIRED_BY);
    }

    // A finger down on the middle of the widget, held a few frames, lifted there.
    static void tap(const Orvel::Widget& widget) { tapAt(fractionOf(widget)); }
    // For a widget whose screen may go while the finger is down.
    static void tapAt(const Orvel::Vector2& fraction)
    {
        // The position arrives as a plain fraction and no widget is touched after the finger goes
        // down, so the screen and its widgets may be destroyed between the two calls.
        Orvel::ScreenManager::touchDown(0, fraction);
        frames(2);
        Orvel::ScreenManager::touchUp(0, fraction);
        frames(1);
    }
    static Orvel::Vector2 fractionOf(const Orvel::Widget& widget)
    {
        // Touches are given as fractions of the screen: a widget at x = 80 on a screen 320 wide is
        // touched at 0.25.
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        const Orvel::Vector2 at = widget.getWorldPosition2D();
        return Orvel::Vector2(at.x / size.x, at.y / size.y);
    }
    // The two halves of a tap, split so that a test can look at the screen while the finger is
    // still down. Unlike tapAt(), release() reads the widget again, so it must still exist by
    // then.
    static void press(const Orvel::Widget& widget)
    {
        Orvel::ScreenManager::touchDown(0, fractionOf(widget));
        frames(2);
    }
    static void release(const Orvel::Widget& widget)
    {
        Orvel::ScreenManager::touchUp(0, fractionOf(widget));
        frames(1);
    }
    static std::string textureOf(Chooser* chooser, int id)
    {
        // A missing widget, or one that is not a push button, gives "(none)", so a wrong id fails
        // as a readable text mismatch instead of a null access.
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(chooser->mWidgetMgr->getWidget(id));
        return button != nullptr ? Dadez::PackScreens::textureFileName(button->mTexture) : "(none)";
    }

    // Addresses handed to the opener, in the order they came; a refused address leaves no entry.
    std::vector<std::string> mOpened;
};

TEST_F(LevelOfTheWeekChooser, BlocksShowTheShortsLevelsStarsAndNewBadgesOnce)
{
    addTwoShorts();
    Chooser* chooser = open();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->widgetsLoaded());
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Dadez::SCREEN_LEVEL_SELECT_INSPIRED_BY});
    auto* total = dynamic_cast<Orvel::Widget_Label*>(chooser->mWidgetMgr->getWidget(Chooser::W_StarLabel));
    ASSERT_NE(total, nullptr);
    // Three stars can be had per level, so 4 * 3 = 12. "kite_one" has no LevelInfo row and adds
    // nothing to the left number, but its three still count on the right.
    EXPECT_EQ(total->getText(), "3/12") << "2 + 1 + 0 stars over four levels";
    ASSERT_EQ(chooser->blockCount(), 2);

    // Block 0 is "bay" (display order 2, descending): its levels by their own display order.
    EXPECT_EQ(chooser->buttonProperties().at(1000).getValueForKey("levelName")->asString(), "bay_one");
    // Ids from 1000, 2000 and 6000 count levels on through the blocks, so "kite_one" in block 1 is
    // 1003, 2003 and 6003. Ids from 3000, 4000, 5000 and 7000 count blocks, so the same short's
    // own button is 3001.
    EXPECT_EQ(chooser->buttonProperties().at(1001).getValueForKey("levelName")->asString(), "bay_two");
    EXPECT_EQ(chooser->buttonProperties().at(1002).getValueForKey("levelName")->asString(), "bay_three");
    EXPECT_EQ(chooser->buttonProperties().at(3000).getValueForKey("url")->asString(), "https://example.org/bay");
    // The storyline picks the figure and the place picks the letter: places one, two and three
    // give a, b and a again.
    EXPECT_EQ(textureOf(chooser, 1000), "lotw_level_dadez_a.png") << "first storyline, first place";
    EXPECT_EQ(textureOf(chooser, 1001), "lotw_level_dadez_b.png") << "first storyline, second place";
    EXPECT_EQ(textureOf(chooser, 1002), "lotw_level_wompel_a.png") << "second storyline, third place";
    EXPECT_EQ(textureOf(chooser, 2000), "lotw_stars_2.png");
    EXPECT_EQ(textureOf(chooser, 2001), "lotw_stars_perfect.png") << "a best score of 5000 whatever the stars";
    EXPECT_EQ(textureOf(chooser, 2002), "lotw_stars_0.png");
    EXPECT_EQ(textureOf(chooser, 4000), "lotw_short_sample.webp") << "the thumbnail by its file name only";
    EXPECT_NE(chooser->mWidgetMgr->getWidget(6000), nullptr) << "bay_one is new";
    // A level that is not new has no badge widget at all, rather than a hidden one.
    EXPECT_EQ(chooser->mWidgetMgr->getWidget(6001), nullptr);
    EXPECT_NE(chooser->mWidgetMgr->getWidget(6003), nullptr) << "kite_one is new";
    EXPECT_EQ(textureOf(chooser, 2003), "lotw_stars_0.png") << "no LevelInfo row: no stars";
    // The button exists even without a LevelInfo row; only its file stays empty.
    EXPECT_EQ(chooser->buttonProperties().at(1003).getValueForKey("levelFile")->asString(), "");

    // Three levels stand on the three-level anchors; one level on the one-level anchor, and the
    // second block's levels move right by half the block area, its titles and panels do not.
    const Orvel::WidgetManager& widgets = *chooser->mWidgetMgr;
    // The distance from one block to the next: the height of the block area plus the spacer below
    // it.
    const float step
        = widgets.getWidget(Chooser::W_BlockArea)->getSize().y + widgets.getWidget(Chooser::W_Spacer)->getSize().y;
    const float halfBlock = widgets.getWidget(Chooser::W_BlockArea)->getSize().x / 2.0f;
    const Orvel::Vector2 anchor0 = widgets.getWidget(Chooser::W_ThreeLevelsButton)->getLocalPosition2D();
    const Orvel::Vector2 anchor1 = widgets.getWidget(Chooser::W_OneLevelButton)->getLocalPosition2D();
    // Buttons are compared by the difference of their world positions, so any offset they share
    // drops out and only anchors, step and shift remain.
    const Orvel::Vector2 first = widgets.getWidget(1000)->getWorldPosition2D();
    const Orvel::Vector2 kite = widgets.getWidget(1003)->getWorldPosition2D();
    EXPECT_NEAR(kite.x - first.x, anchor1.x + halfBlock - anchor0.x, 0.01f);
    EXPECT_NEAR(kite.y - first.y, anchor1.y + step - anchor0.y, 0.01f);
    EXPECT_NEAR(widgets.getWidget(5001)->getWorldPosition2D().x, widgets.getWidget(5000)->getWorldPosition2D().x,
                0.01f);
    EXPECT_NEAR(widgets.getWidget(5001)->getWorldPosition2D().y - widgets.getWidget(5000)->getWorldPosition2D().y, step,
                0.01f);
    auto* group = dynamic_cast<Orvel::Widget_Group*>(widgets.getWidget(Chooser::W_Blocks));
    ASSERT_NE(group, nullptr);
    // Two blocks and half a step more: (2 + 0.5) * step. The test without shorts finds the same
    // half step left over.
    EXPECT_NEAR(group->getBaseSize().y, 2.5f * step, 0.01f);
    EXPECT_EQ(group->getWidget(7001), widgets.getWidget(7001)) << "every block widget scrolls with the group";

    // Both new rows are already cleared while the first opening still shows their badges, so the
    // flags are written on opening and not on leaving.
    EXPECT_EQ(intValue("SELECT COUNT(*) FROM InspiredByLevelInfo WHERE IsNew = 1"), 0) << "the badges show once";
    chooser->backKeyPressed();
    settle();
    // The first chooser has been left, so its pointer is replaced before anything is read again.
    chooser = open();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->mWidgetMgr->getWidget(6000), nullptr) << "opened again: no badge";
    EXPECT_EQ(chooser->mWidgetMgr->getWidget(6003), nullptr);
}

TEST_F(LevelOfTheWeekChooser, ATappedLevelStartsOnTheStoryPlayScreenAsALevelOfTheWeek)
{
    addTwoShorts();
    Chooser* chooser = open();
    ASSERT_NE(chooser, nullptr);
    // Block 0, second place, which is "bay_two"; its settings below draw on both tables, the
    // storyline from InspiredByLevelInfo and the file from LevelInfo.
    const Orvel::Widget* level = chooser->mWidgetMgr->getWidget(1001);
    ASSERT_NE(level, nullptr);
    tap(*level);
    // The settings are read straight after the tap, before the wait for the play screen, so they
    // are set by the tap itself.
    EXPECT_TRUE(Dadez::GameSettings::currentLevelIsLOTW);
    EXPECT_EQ(Dadez::GameSettings::currentInspiredByShortName, "bay");
    EXPECT_EQ(Dadez::GameSettings::currentLevelName, "bay_two");
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_LOTW");
    EXPECT_EQ(Dadez::GameSettings::mLOTWPobbleFileName, "/Dadez/Levels/first_dig");
    EXPECT_EQ(Dadez::GameSettings::currentStoryline, 1000);
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, -1);
    // Waits only as long as needed. The limit of 120 frames turns a play screen that never comes
    // into a failed check instead of an endless loop.
    for (int frame = 0; frame < 120 && screen<Orvel::GameScreen>(Dadez::SCREEN_GAME_STORY) == nullptr; ++frame)
        frames(1);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Dadez::SCREEN_GAME_STORY, Dadez::SCREEN_RESULTS_PORTAL}))
        << "the stack is replaced by the level (with the portal it brings along)";
    auto* game = screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY);
    ASSERT_NE(game, nullptr);
    // The play screen can be on the stack before its level has loaded, so loading gets its own
    // wait of at most 20 frames.
    for (int frame = 0; frame < 20 && !game->finishedLoading(); ++frame)
        frames(1);
    EXPECT_TRUE(game->finishedLoading()) << "the level's file loads";
    EXPECT_EQ(mFlow.count("navigation_action"), 0) << "no analytics event for starting it";
}

TEST_F(LevelOfTheWeekChooser, AShortsPageOpensOnlyAfterAConnectedReplyAndOnlyWhenHttps)
{
    addTwoShorts();
    Chooser* chooser = open();
    ASSERT_NE(chooser, nullptr);
    Orvel::Widget* bay = chooser->mWidgetMgr->getWidget(3000);
    Orvel::Widget* thumbnail = chooser->mWidgetMgr->getWidget(4000);
    ASSERT_NE(bay, nullptr);
    ASSERT_NE(thumbnail, nullptr);
    // Taken before the press, as the resting place that both the sunk and the released position
    // are measured against.
    const Orvel::Vector2 rest = thumbnail->getLocalPosition2D();

    // Has to exist before the finger lifts, or the request for the connection status would be
    // missed.
    FlowTest::MessageRecorder recorder;
    press(*bay);
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    EXPECT_NEAR(thumbnail->getLocalPosition2D().x - rest.x, 0.016f * size.x, 0.01f) << "the thumbnail sinks";
    EXPECT_NEAR(thumbnail->getLocalPosition2D().y - rest.y, 0.008f * size.y, 0.01f);
    release(*bay);
    EXPECT_NEAR(thumbnail->getLocalPosition2D().x, rest.x, 0.01f) << "and comes back once";
    EXPECT_NEAR(thumbnail->getLocalPosition2D().y, rest.y, 0.01f);
    EXPECT_NE(recorder.find(Dadez::MID_RequestConnectionStatus), nullptr);
    // The pending short is kept as the button's widget id, not as a block number; -1 means that
    // none is waiting.
    EXPECT_EQ(chooser->pendingShort(), 3000);
    EXPECT_TRUE(mOpened.empty()) << "nothing before the reply";

    Orvel::PropertyList connected;
    connected.setValueForKey("IsConnected", 1);
    // The reply is handled within this call: the address is there and the pending id is cleared
    // before another frame runs.
    Dadez::sendPlatformMessage(Dadez::MID_NotifyConnectionStatus, connected);
    EXPECT_EQ(mOpened, std::vector<std::string>{"https://example.org/bay"});
    EXPECT_TRUE(chooser->getShortButtonHit());
    EXPECT_EQ(chooser->pendingShort(), -1);
    frames(1);
    EXPECT_FALSE(chooser->getShortButtonHit()) << "only until the next update";
    // The same reply once more, now with no short pending, so the count stays at one.
    Dadez::sendPlatformMessage(Dadez::MID_NotifyConnectionStatus, connected);
    EXPECT_EQ(mOpened.size(), 1u) << "a reply nobody waits for opens nothing";

    // Button 3001 is "kite" with its http address. The connected reply is the same as before, so
    // only the address can make the difference.
    tap(*chooser->mWidgetMgr->getWidget(3001));
    Dadez::sendPlatformMessage(Dadez::MID_NotifyConnectionStatus, connected);
    EXPECT_EQ(mOpened.size(), 1u) << "an http address is not opened";
    EXPECT_FALSE(chooser->getShortButtonHit());

    tap(*bay);
    Orvel::PropertyList offline;
    offline.setValueForKey("IsConnected", 0);
    // The dialogue needs a frame to get onto the stack, unlike an opened address, which is there
    // at once.
    Dadez::sendPlatformMessage(Dadez::MID_NotifyConnectionStatus, offline);
    frames(1);
    EXPECT_EQ(mOpened.size(), 1u);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Dadez::SCREEN_LEVEL_SELECT_INSPIRED_BY, Dadez::SCREEN_DIALOGUE}))
        << "offline: the no-internet dialogue";
}

TEST_F(LevelOfTheWeekChooser, AShortWithFourLevelsShowsItsFirstThreeOnTheOneLevelAnchors)
{
    exec("INSERT INTO InspiredByShortsInfo (ID, Name, Title, URL, Texture, DisplayOrder) VALUES "
         "(1, 'reef', 'MM_PLAY', '', 'lotw_short_sample.webp', 1)");
    // The display orders are shuffled against the ids, and "reef_d" comes first by id but last by
    // order. Its absence shows that the levels are sorted before the list is cut to three.
    exec("INSERT INTO InspiredByLevelInfo (ID, Storyline, DisplayOrder, LevelName, ShortsInfoName) VALUES "
         "(1, 1000, 4, 'reef_d', 'reef'), (2, 1000, 2, 'reef_b', 'reef'), (3, 1000, 1, 'reef_a', 'reef'), "
         "(4, 1000, 3, 'reef_c', 'reef')");
    Chooser* chooser = open();
    ASSERT_NE(chooser, nullptr);
    const Orvel::WidgetManager& widgets = *chooser->mWidgetMgr;
    EXPECT_EQ(widgets.getWidget(1003), nullptr) << "no fourth button";
    const Orvel::Vector2 anchor = widgets.getWidget(Chooser::W_OneLevelButton)->getLocalPosition2D();
    const Orvel::Vector2 first = widgets.getWidget(1000)->getWorldPosition2D();
    for (const int k : {0, 1, 2})
    {
        EXPECT_EQ(chooser->buttonProperties().at(1000 + k).getValueForKey("levelName")->asString(),
                  std::string("reef_") + static_cast<char>('a' + k));
        // All three buttons share one place. The three-level anchors serve exactly three levels,
        // as "bay" shows; four fall back to the one-level anchor.
        EXPECT_NEAR(widgets.getWidget(1000 + k)->getWorldPosition2D().x, first.x, 0.01f);
        EXPECT_NEAR(widgets.getWidget(1000 + k)->getWorldPosition2D().y, first.y, 0.01f);
    }
    // The star picture keeps the offset between the one-level star anchor and the one-level button
    // anchor.
    EXPECT_NEAR(widgets.getWidget(2000)->getWorldPosition2D().x - first.x,
                widgets.getWidget(Chooser::W_OneLevelStar)->getLocalPosition2D().x - anchor.x, 0.01f);

    // A short without an address still asks for the connection and opens nothing.
    tap(*widgets.getWidget(3000));
    Orvel::PropertyList connected;
    connected.setValueForKey("IsConnected", 1);
    Dadez::sendPlatformMessage(Dadez::MID_NotifyConnectionStatus, connected);
    EXPECT_TRUE(mOpened.empty());
    EXPECT_EQ(chooser->pendingShort(), -1);
}

TEST_F(LevelOfTheWeekChooser, WithNoShortsTheGroupIsHalfAStepAndBackGoesToTheMainMenu)
{
    // This level names a short that has no row, so it gets no block, yet the total still counts
    // it: one level, 0/3.
    exec("INSERT INTO InspiredByLevelInfo (ID, LevelName, ShortsInfoName) VALUES (1, 'orphan', 'gone')");
    Chooser* chooser = open();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->blockCount(), 0);
    EXPECT_EQ(dynamic_cast<Orvel::Widget_Label*>(chooser->mWidgetMgr->getWidget(Chooser::W_StarLabel))->getText(),
              "0/3");
    const Orvel::WidgetManager& widgets = *chooser->mWidgetMgr;
    const float step
        = widgets.getWidget(Chooser::W_BlockArea)->getSize().y + widgets.getWidget(Chooser::W_Spacer)->getSize().y;
    EXPECT_NEAR(widgets.getWidget(Chooser::W_Blocks)->getBaseSize().y, step / 2.0f, 0.01f);
    // Worked out once, up front, because the first tap may already take the chooser and its back
    // button away.
    const Orvel::Vector2 back = fractionOf(*widgets.getWidget(Chooser::W_Back));
    tapAt(back);
    // A second tap on the same spot must change nothing: the stack ends with a single main menu.
    tapAt(back);
    settle();
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Dadez::SCREEN_MAIN_MENU_V2});
}

} // namespace
