// The villain's challenge list as the sliding transition opens it: panels of three from the
// challenge table (a seventh row shown in none), alternating panel backgrounds, a completed panel
// unlocking its bonus level and numbering its badge, an open panel's badge starting nothing, and
// back closing the list together with its frame.
#include "Screens/PackScreensTestSupport.h"

#include "Screens/Packs/Screen_Challenges.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_ScrollableGroup.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

using namespace PackTest;

namespace
{

class Challenges : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        mStandIns.remove(Dadez::SCREEN_CHALLENGES);
        Dadez::GameSettings::currentStoryline = 1002;
        Dadez::GameSettings::lastChallengeAttempt = -1;
        exec("DELETE FROM VexlerChallengeInfo");
        // Seven available rows with ids 1 to 3 completed: the first three fill a finished panel, 4
        // to 6 an open one, and 7 is left over.
        for (int id = 1; id <= 7; ++id)
            exec("INSERT INTO VexlerChallengeInfo (ID, Available, Completed, LevelName, Desc) VALUES ("
                 + std::to_string(id) + ", 1, " + (id <= 3 ? "1" : "0")
                 + ", '/Dadez/Levels/test', 'CHALLENGE_STEAM_DESC')");
        // The list's own bonus rows in place of the seed's.
        exec("DELETE FROM LevelInfo WHERE PackName = 'LP_BONUS_VEXLER'");
        // One bonus level for each full panel, both locked, so that an unlocked row later can only
        // be the list's doing.
        exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, TimesFinished, IsBonus) VALUES "
             "(700, 'vb1', '/Dadez/Levels/vb1', 'LP_BONUS_VEXLER', 0, 0, 1), "
             "(701, 'vb2', '/Dadez/Levels/vb2', 'LP_BONUS_VEXLER', 0, 0, 1)");
    }
};

TEST_F(Challenges, PanelsOfThreeWithACompletedPanelUnlockingItsBonusLevel)
{
    Dadez::ScreenSettings::goChallenges(-1);
    // The list is pushed during the sliding transition, so the frames must run before it can be
    // looked up.
    frames(40);
    auto* list = screen<Dadez::Screen_Challenges>(Dadez::SCREEN_CHALLENGES);
    ASSERT_NE(list, nullptr) << "the frame pushed the list";
    // Only full panels count: 7 / 3 gives 2, which leaves six challenge buttons.
    EXPECT_EQ(list->panelCount(), 2) << "7 rows: two panels";
    EXPECT_EQ(list->challengeButtons().size(), 6u);
    // Challenge buttons are numbered from 8600 by position, starting at zero, so the seventh would
    // be 8606.
    EXPECT_EQ(list->mWidgetMgr->getWidget(8600 + 6), nullptr) << "the seventh row is not shown";

    // Backgrounds are numbered from 8100 by panel: 8101 is the second panel's and must differ from
    // the first's.
    auto* second = dynamic_cast<Orvel::Widget_Label*>(list->mWidgetMgr->getWidget(8101));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Dadez::PackScreens::textureFileName(second->getTexture(0)), "vexler_challenge_panel.png");
    EXPECT_EQ(Dadez::PackScreens::textureFileName(list->mWidgetMgr->getWidget(8100)->getTexture(0)),
              "vexler_challenge_panel_base.png");

    // Both rows went in locked, so opening the list is what unlocked 700.
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 700"), 1) << "panel 0 is complete";
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE ID = 701"), 0) << "panel 1 is not";
    // Badges count from 8700 by panel. The finished panel's badge shows its number and is
    // registered as a bonus button; the open panel's stays blank and unregistered.
    auto* badge0 = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(8700));
    auto* badge1 = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(8701));
    ASSERT_NE(badge0, nullptr);
    ASSERT_NE(badge1, nullptr);
    EXPECT_EQ(badge0->mText, "1");
    EXPECT_EQ(badge1->mText, "");
    EXPECT_EQ(list->bonusButtons().count(badge0), 1u);
    EXPECT_EQ(list->bonusButtons().count(badge1), 0u) << "an open panel's badge starts nothing";
    auto* done = dynamic_cast<Orvel::Widget_PushButton*>(list->mWidgetMgr->getWidget(8600));
    EXPECT_EQ(Dadez::PackScreens::textureFileName(done->mTexture), "vexler_level_done.png");
    // The status line of the second panel, whose three challenges are all open.
    auto* status = dynamic_cast<Orvel::Widget_Label*>(list->mWidgetMgr->getWidget(8401));
    EXPECT_NE(status->getText().find("Beat all three"), std::string::npos);

    list->backKeyPressed();
    frames(40);
    settle();
    EXPECT_EQ(screen<Dadez::Screen_Challenges>(Dadez::SCREEN_CHALLENGES), nullptr);
    EXPECT_EQ(screen<Orvel::GameScreen>(Dadez::SCREEN_SCROLL_GROUP), nullptr) << "the frame closed with the list";
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Dadez::SCREEN_WORLD_SELECT_V2}) << "alone, it leaves to the packs";
}

// A long list flung with a finger keeps scrolling after the finger lifts and slows to a stop: the
// list runs on the frames' time.
TEST_F(Challenges, AFlungListKeepsScrollingAfterTheFingerLiftsAndSettles)
{
    // Eleven more rows make eighteen, which is six full panels.
    for (int id = 8; id <= 18; ++id)
        exec("INSERT INTO VexlerChallengeInfo (ID, Available, Completed, LevelName, Desc) VALUES (" + std::to_string(id)
             + ", 1, 0, '/Dadez/Levels/test', 'CHALLENGE_STEAM_DESC')");
    Dadez::ScreenSettings::goChallenges(-1);
    frames(40);
    settle();
    auto* list = screen<Dadez::Screen_Challenges>(Dadez::SCREEN_CHALLENGES);
    ASSERT_NE(list, nullptr);
    auto* view = dynamic_cast<Orvel::Widget_ScrollableGroup*>(list->mWidgetMgr->getWidget(13001));
    ASSERT_NE(view, nullptr);
    // At least 100 units of scroll range, so that the fling has room to glide.
    ASSERT_LT(view->mMinOffset.y + 100.0f, view->mMaxOffset.y) << "the list is taller than the screen";
    // A second of idle frames first, so that start is taken from a list at rest.
    frames(60);
    const float start = view->mOffset.y;

    // A quick upward drag in the middle of the list, then the finger lifts.
    Orvel::Vector2 at(0.5f, 0.75f);
    // Touches are given as fractions of the screen. The finger goes from 0.75 to 0.45 of the
    // height in six steps of 0.05, one a frame, so it is still moving quickly when it lifts.
    Orvel::ScreenManager::touchDown(0, at);
    frames(1);
    for (int step = 1; step <= 6; ++step)
    {
        const Orvel::Vector2 next(0.5f, 0.75f - 0.05f * static_cast<float>(step));
        // Takes the new point and the one before it, so `at` may only advance after the call.
        Orvel::ScreenManager::touchMoved(0, next, at);
        at = next;
        frames(1);
    }
    Orvel::ScreenManager::touchUp(0, at);
    frames(1);
    // Measured after the finger is up, so any further change comes from the glide and not from the
    // drag.
    const float released = view->mOffset.y;
    EXPECT_NE(released, start) << "the drag moved the list";
    frames(10);
    const float flung = view->mOffset.y;
    EXPECT_GT(std::abs(flung - released), 5.0f) << "the list glides on after the finger lifts";
    // Compares directions without fixing which way the offset grows. With start 100, released 60
    // and flung 40 both sides are true; a list springing back to 70 would make them differ and
    // fail.
    EXPECT_EQ(flung < released, released < start) << "on in the drag's direction";
    frames(5 * 60);
    const float settled = view->mOffset.y;
    // Half a second more must move the list by no more than half a unit, which tells a stopped
    // list from a slowly creeping one.
    frames(30);
    EXPECT_NEAR(view->mOffset.y, settled, 0.5f) << "and comes to rest";
    // The glide must also end within the scroll limits, with half a unit allowed for rounding.
    EXPECT_GE(view->mOffset.y, view->mMinOffset.y - 0.5f);
    EXPECT_LE(view->mOffset.y, view->mMaxOffset.y + 0.5f);
}

} // namespace
