// The pack chooser as a player meets it: one card per pack row on its own page, cards that grow in
// the middle of a small screen and shrink at the sides, star counters that read the pack's stars and
// slide away from their homes, ids outside the counter table or on the layout's own ids refused
// safely, taps that scroll to a neighbour or open the pack, and the content-pack download's
// connection question.
#include "Screens/PackScreensTestSupport.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Flow/MessageID.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ScrollableCamera.h"
#include "support/FrameCapture.h"

using namespace PackTest;
using Dadez::Screen_WorldSelect_v2;
using Orvel::Vector2;

namespace
{

class PackChooser : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        // The strip is measured with the first pack and the rows below alone: the seed's other shown packs
        // (the world pack's own way in is PackToLevel's, the prop packs' PropPacks') are taken out.
        exec("DELETE FROM LevelPackInfo WHERE PackName != 'LP_LEMONS' AND Hidden = 0");
        exec("INSERT INTO LevelPackInfo (ID, Storyline, PackName, SubtitleText, MainTexture, Sandbox_Level) VALUES "
             "(10, 1000, 'LP_BEACH', 'LP_LEMONS_SUBTITLE', 'titlecard_tutorial.png', '/Dadez/Levels/test'), "
             "(11, 1001, 'LP_CANYON', 'LP_LEMONS_SUBTITLE', 'titlecard_tutorial.png', '/Dadez/Levels/test')");
        exec(
            "INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, Stars) VALUES "
            "(9100, 'b1', '/Dadez/Levels/test', 'LP_BEACH', 1, 2), (9101, 'b2', '/Dadez/Levels/test', 'LP_BEACH', 1, 3), "
            "(9102, 'b3', '/Dadez/Levels/test', 'LP_BEACH', 0, 0)");
    }

    Screen_WorldSelect_v2* open(const Orvel::PropertyList& properties = Orvel::PropertyList())
    {
        push(Dadez::SCREEN_WORLD_SELECT_V2, properties);
        frames(2);
        return screen<Screen_WorldSelect_v2>(Dadez::SCREEN_WORLD_SELECT_V2);
    }

    static Orvel::Widget* widget(Screen_WorldSelect_v2* chooser, int id) { return chooser->mWidgetMgr->getWidget(id); }
};

TEST_F(PackChooser, EveryVisiblePackRowGetsAPageAndTheCardsSpreadAlongTheStrip)
{
    exec("INSERT INTO LevelPackInfo (ID, PackName, Hidden) VALUES (12, 'LP_HIDDEN', 1)");
    exec("INSERT INTO LevelPackInfo (ID, PackName, iPadOnly) VALUES (13, 'LP_TABLET', 1)");
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->widgetsLoaded());
    EXPECT_EQ(chooser->pageCount(), 3) << "the seed pack and the two visible rows; hidden and tablet rows get none";
    EXPECT_EQ(widget(chooser, 12 + Screen_WorldSelect_v2::kCardOffset), nullptr);
    EXPECT_EQ(widget(chooser, 13 + Screen_WorldSelect_v2::kCardOffset), nullptr);

    // On a 320 x 480 screen the pages stand 2 x 0.365 x W apart, from 1 + 0.365 x W.
    for (const auto& [id, page] : {std::pair{1, 0}, {10, 1}, {11, 2}})
    {
        const Orvel::Widget* group = widget(chooser, id + Screen_WorldSelect_v2::kPageOffset);
        ASSERT_NE(group, nullptr) << id;
        EXPECT_NEAR(group->getLocalPosition2D().x, 1.0f + (2.0f * page + 1.0f) * 0.365f * 320.0f, 1e-3f) << id;
    }
    for (const int id : {17, 101, 601, 701, 751, 901, 951})
        EXPECT_FALSE(widget(chooser, id)->isVisible()) << "template " << id;
}

TEST_F(PackChooser, CardsGrowInTheMiddleOfASmallScreenAndCountersSlideFromTheirHomes)
{
    Orvel::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
    Dadez::GameSettings::currentLevelPackViewIndex = 1; // LP_BEACH in the middle
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    frames(3);
    ASSERT_EQ(chooser->currentPage(), 1);
    const Vector2 reference = widget(chooser, Screen_WorldSelect_v2::W_ScaleReference)->getWorldScale2D();

    const Orvel::Widget* middle = widget(chooser, 10 + Screen_WorldSelect_v2::kCardOffset);
    const Orvel::Widget* side = widget(chooser, 11 + Screen_WorldSelect_v2::kCardOffset);
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(side, nullptr);
    EXPECT_NEAR(middle->getLocalScale2D().x, reference.x * 1.12f, 1e-3f) << "a centred card: 0.9 + 0.22";
    EXPECT_NEAR(side->getLocalScale2D().x, reference.x * 0.9f, 1e-3f) << "half a screen away or more: 0.9";

    Vector2 home;
    ASSERT_TRUE(chooser->starCounterHome(10, home));
    EXPECT_NEAR(widget(chooser, 10 + Screen_WorldSelect_v2::kCounterOffset)->getLocalPosition2D().x, home.x, 1e-3f);
    ASSERT_TRUE(chooser->starCounterHome(11, home));
    const Vector2 away = widget(chooser, 11 + Screen_WorldSelect_v2::kCounterOffset)->getLocalPosition2D();
    EXPECT_NEAR(away.x, home.x - 0.1f * 320.0f, 1e-3f);
    EXPECT_NEAR(away.y, home.y + 0.17f * 480.0f, 1e-3f);
}

TEST_F(PackChooser, StarCountersReadThePacksStars)
{
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    const auto* beach = dynamic_cast<Orvel::Widget_Label*>(widget(chooser, 10 + Screen_WorldSelect_v2::kCounterOffset));
    const auto* canyon
        = dynamic_cast<Orvel::Widget_Label*>(widget(chooser, 11 + Screen_WorldSelect_v2::kCounterOffset));
    ASSERT_NE(beach, nullptr);
    ASSERT_NE(canyon, nullptr);
    EXPECT_EQ(beach->getText(), "5/9");
    EXPECT_EQ(canyon->getText(), "0/0");
}

TEST_F(PackChooser, PackIdsOutsideTheCounterTableOrOnTheLayoutsIdsAreRefusedSafely)
{
    // ID 200 lies outside the table of homes (IDs 0 to 108, so that the seed packs numbered from 1
    // have theirs): its card is made but its counter stays put. ID 9 would put its card on the card
    // template's id (701).
    exec("INSERT INTO LevelPackInfo (ID, PackName, MainTexture) VALUES (200, 'LP_FAR', 'titlecard_tutorial.png'), "
         "(9, 'LP_CLASH', 'titlecard_tutorial.png')");
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    Vector2 home;
    EXPECT_TRUE(chooser->starCounterHome(1, home)) << "the seed pack keeps its counter's home";
    EXPECT_FALSE(chooser->starCounterHome(200, home));
    EXPECT_TRUE(chooser->starCounterHome(10, home));
    ASSERT_NE(widget(chooser, 200 + Screen_WorldSelect_v2::kCardOffset), nullptr);
    const Vector2 before = widget(chooser, 200 + Screen_WorldSelect_v2::kCounterOffset)->getLocalPosition2D();
    frames(5);
    EXPECT_EQ(widget(chooser, 200 + Screen_WorldSelect_v2::kCounterOffset)->getLocalPosition2D().x, before.x);
    EXPECT_EQ(chooser->pageCount(), 4) << "the clashing row gets no page";
    EXPECT_FALSE(widget(chooser, Screen_WorldSelect_v2::W_CardTemplate)->isVisible());
}

TEST_F(PackChooser, ATapOnANeighbourScrollsToItAndASecondTapOpensThePack)
{
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->currentPage(), 0);
    Orvel::Widget::WidgetActionRet pressed;
    chooser->handleEvent(10 + Screen_WorldSelect_v2::kCardOffset, pressed, nullptr);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "") << "a neighbour's tap does not open it";
    frames(30);
    EXPECT_EQ(chooser->scrollCamera()->getCurrentIndex(), 1);
    EXPECT_EQ(chooser->currentPage(), 1);
    chooser->handleEvent(10 + Screen_WorldSelect_v2::kPlayOffset, pressed, nullptr);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_BEACH");
    EXPECT_EQ(Dadez::GameSettings::currentStoryline, 1000);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackIndex, 1) << "LP_LEMONS (ID 1) comes first in its storyline";
    EXPECT_EQ(mFlow.count("navigation_action"), 1);
    settle();
    EXPECT_NE(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY), nullptr)
        << "the pack's playable background (the sandbox answers to the play screen's id)";
}

TEST_F(PackChooser, PageViewsAreReportedOncePerPage)
{
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    frames(5);
    EXPECT_EQ(mFlow.count("page_view"), 1);
    Orvel::Widget::WidgetActionRet pressed;
    chooser->handleEvent(10 + Screen_WorldSelect_v2::kCardOffset, pressed, nullptr);
    frames(30);
    EXPECT_EQ(mFlow.count("page_view"), 2);
}

TEST_F(PackChooser, AContentPackAsksForTheConnectionAndOnlyItsReplyPushesTheWaitingOverlay)
{
    exec("INSERT INTO LevelPackInfo (ID, PackName, MainTexture) VALUES (20, 'LP_GOAT', 'titlecard_tutorial.png')");
    Dadez::GameSettings::currentLevelPackViewIndex = 3;
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    FlowTest::MessageRecorder recorder;
    // A connection reply nobody of ours asked for changes nothing.
    Dadez::sendPlatformMessage(Dadez::MID_NotifyConnectionStatus,
                               []
                               {
                                   Orvel::PropertyList p;
                                   p.setValueForKey("IsConnected", 1);
                                   return p;
                               }());
    frames(1);
    EXPECT_EQ(screen<Orvel::GameScreen>(Dadez::SCREEN_IAP_PROCESSING), nullptr);

    Orvel::Widget::WidgetActionRet pressed;
    chooser->handleEvent(20 + Screen_WorldSelect_v2::kCardOffset, pressed, nullptr);
    EXPECT_TRUE(chooser->awaitingConnection());
    ASSERT_NE(recorder.find(Dadez::MID_RequestConnectionStatus), nullptr);
    Orvel::PropertyList online;
    online.setValueForKey("IsConnected", 1);
    Dadez::sendPlatformMessage(Dadez::MID_NotifyConnectionStatus, online);
    frames(1);
    EXPECT_FALSE(chooser->awaitingConnection());
    EXPECT_NE(screen<Orvel::GameScreen>(Dadez::SCREEN_IAP_PROCESSING), nullptr);

    // The banner's word that the content is installed opens the pack that was tapped.
    Dadez::sendPlatformMessage(Dadez::PackScreens::kNotifyPackContentReady);
    EXPECT_EQ(Dadez::GameSettings::currentLevelPackName, "LP_GOAT");
}

TEST_F(PackChooser, BackLeavesOnce)
{
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    chooser->backKeyPressed();
    chooser->backKeyPressed();
    EXPECT_EQ(mFlow.count("navigation_action"), 1);
    settle();
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Dadez::SCREEN_MAIN_MENU_V2});
}

} // namespace

// ---- Pixels: the clouds and the star counter blend their straight-alpha textures ----

namespace
{

TestSupport::FrameCapture drawChooser(Screen_WorldSelect_v2* chooser)
{
    glViewport(0, 0, 320, 480);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    chooser->draw(1);
    return TestSupport::FrameCapture::read(0, 0, 320, 480);
}

} // namespace

// A widget's box on a 320 x 480 frame (row 0 at the top), from its place under the chooser's camera.
struct Box
{
    int left, top, right, bottom; // right and bottom are the last pixels inside
};

Box boxOnScreen(Screen_WorldSelect_v2* chooser, const Orvel::Widget& widget)
{
    const Vector2 size = widget.getBaseSize() * widget.getWorldScale2D();
    const Vector2 centre = widget.getWorldPosition2D() - chooser->camera()->getPosition() + Vector2(160.0f, 240.0f);
    // The outermost pixels touched by the box: their centres lie within half a pixel of its edge.
    return {static_cast<int>(std::floor(centre.x - size.x / 2.0f)), static_cast<int>(std::floor(centre.y - size.y / 2.0f)),
            static_cast<int>(std::ceil(centre.x + size.x / 2.0f)) - 1,
            static_cast<int>(std::ceil(centre.y + size.y / 2.0f)) - 1};
}

// The clouds' and the star counter's pictures keep straight (not premultiplied) alpha, and the
// texels around their shapes are see-through but not black: blended as premultiplied they lit up
// as pale boxes over the sky. Drawn as they are, the outermost pixels of each box show the sky and
// the card behind unchanged.
TEST_F(PackChooser, CloudsAndTheStarCounterLeaveWhatIsAroundThemUntouched)
{
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    std::vector<int> ids;
    for (int id = Screen_WorldSelect_v2::W_FirstCloud; id <= Screen_WorldSelect_v2::W_LastCloud; ++id)
        ids.push_back(id);
    ids.push_back(1 + Screen_WorldSelect_v2::kCounterOffset); // the first pack's counter, on the first page
    const TestSupport::FrameCapture with = drawChooser(chooser);
    int measured = 0;
    for (const int id : ids)
    {
        Orvel::Widget* shown = widget(chooser, id);
        ASSERT_NE(shown, nullptr) << id;
        ASSERT_TRUE(shown->isVisible()) << id;
        const Box box = boxOnScreen(chooser, *shown);
        if (box.left < 0 || box.top < 0 || box.right >= 320 || box.bottom >= 480)
            continue;
        ++measured;
        // The same frame without this one widget: whatever else overlaps it is drawn in both.
        shown->setVisible(false);
        const TestSupport::FrameCapture without = drawChooser(chooser);
        shown->setVisible(true);
        int changed = 0;
        int inside = 0;
        for (int x = box.left; x <= box.right; ++x)
            for (const int y : {box.top, box.bottom})
                changed += TestSupport::colourNear(with.pixel(x, y), without.pixel(x, y), 6) ? 0 : 1;
        for (int y = box.top; y <= box.bottom; ++y)
            for (const int x : {box.left, box.right})
                changed += TestSupport::colourNear(with.pixel(x, y), without.pixel(x, y), 6) ? 0 : 1;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                inside += TestSupport::colourNear(with.pixel(x, y), without.pixel(x, y), 6) ? 0 : 1;
        EXPECT_EQ(changed, 0) << "the edge of the box at " << box.left << "," << box.top << " shows";
        EXPECT_GT(inside, (box.right - box.left) * (box.bottom - box.top) / 4) << "the picture itself is drawn";
    }
    EXPECT_GE(measured, 4) << "clouds and the counter wholly on the first page";
}

namespace
{

// A finger dragged across the screen through the screen manager (fractions of the screen), one
// step a frame, lifted at the end.
void swipe(float fromX, float toX, int steps, float y = 0.5f)
{
    Orvel::ScreenManager::touchDown(0, Vector2(fromX, y));
    Orvel::ScreenManager::update(1.0f / 60.0f);

    Vector2 at(fromX, y);
    for (int i = 1; i <= steps; ++i)
    {
        const Vector2 next(fromX + (toX - fromX) * static_cast<float>(i) / static_cast<float>(steps), y);
        Orvel::ScreenManager::touchMoved(0, next, at);
        at = next;
        Orvel::ScreenManager::update(1.0f / 60.0f);

    }
    Orvel::ScreenManager::touchUp(0, at);
    Orvel::ScreenManager::update(1.0f / 60.0f);
}

} // namespace

// The strip follows the finger both ways: a slow drag left moves it with the finger and it settles
// on the next card; a drag right brings it back a card; a quick flick (a few frames) is honoured
// both ways, whether it starts on a card or on the sky between them.
TEST_F(PackChooser, TheStripFollowsTheFingerBothWaysAndQuickFlicksTurnACard)
{
    Screen_WorldSelect_v2* chooser = open();
    ASSERT_NE(chooser, nullptr);
    frames(5);
    ASSERT_EQ(chooser->currentPage(), 0);
    const float cameraAtStart = chooser->scrollCamera()->mOffset;

    // Slowly left by a quarter of the screen: the strip moves with the finger, a quarter screen.
    Orvel::ScreenManager::touchDown(0, Vector2(0.6f, 0.5f));
    frames(1);
    Vector2 at(0.6f, 0.5f);
    for (int i = 1; i <= 10; ++i)
    {
        const Vector2 next(0.6f - 0.025f * static_cast<float>(i), 0.5f);
        Orvel::ScreenManager::touchMoved(0, next, at);
        at = next;
        frames(1);
    }
    EXPECT_NEAR(chooser->scrollCamera()->mOffset - cameraAtStart, -0.25f * 320.0f, 8.0f)
        << "the strip moved as far as the finger";
    Orvel::ScreenManager::touchUp(0, at);
    frames(60);
    EXPECT_EQ(chooser->currentPage(), 1) << "a drag past the middle settles on the next card";

    swipe(0.3f, 0.8f, 12);
    frames(60);
    EXPECT_EQ(chooser->currentPage(), 0) << "a drag right moves it back a card";

    struct Flick
    {
        const char* what;
        float from, to, y;
        int expectedPage;
    };
    const Flick flicks[] = {{"a quick flick left from a card", 0.55f, 0.35f, 0.5f, 1},
                            {"a quick flick right", 0.35f, 0.55f, 0.5f, 0},
                            {"a quick flick left on the sky", 0.6f, 0.4f, 0.1f, 1}};
    for (const Flick& flick : flicks)
    {
        SCOPED_TRACE(flick.what);
        swipe(flick.from, flick.to, 3, flick.y);
        frames(60);
        EXPECT_EQ(chooser->currentPage(), flick.expectedPage);
    }
}
