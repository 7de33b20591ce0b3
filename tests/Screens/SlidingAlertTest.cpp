// The sliding transition and the full-screen alert as they run frame by frame: the frame opens out
// of the pressed tile with exact travel whatever the frame times and pushes its next screen once;
// closing removes it and shows the tile again. The alert opens over half a second, closes once and
// pops itself in the update that ends its closing fade.
#include "Screens/PackScreensTestSupport.h"

#include "Screens/Menus/Screen_FullScreenAlert.h"
#include "Screens/Packs/Screen_ScrollGroup.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"

using namespace PackTest;
using Dadez::Screen_ScrollGroup;
using Orvel::Vector2;

namespace
{

// Both tests here drive Screen_ScrollGroup, once without a pressed tile and once with one. They
// read the screen stack by id to see what was pushed or removed.
class Sliding : public PackScreensFixture
{
protected:
    // Counts every stack entry with this id, so a screen pushed twice gives 2, where a plain
    // lookup by id would still look right.
    int countOf(unsigned int id) const
    {
        int n = 0;
        for (const unsigned int s : stackIds())
            n += s == id ? 1 : 0;
        return n;
    }
};

TEST_F(Sliding, WithoutATileThePiecesTravelExactlyAndTheNextScreenIsPushedOnce)
{
    // No WidgetPressed is set, so the transition has no tile to start from.
    Orvel::PropertyList properties;
    properties.setValueForKey("NextScreen", static_cast<int>(Dadez::SCREEN_CHALLENGES));
    push(Dadez::SCREEN_SCROLL_GROUP, properties);
    auto* sliding = screen<Screen_ScrollGroup>(Dadez::SCREEN_SCROLL_GROUP);
    ASSERT_NE(sliding, nullptr);
    EXPECT_FLOAT_EQ(sliding->transitionTimer(), 0.5f);
    // The positions are taken before any update, because the travel is checked below as a
    // difference from them.
    Orvel::Widget* lower = sliding->mWidgetMgr->getWidget(16);
    Orvel::Widget* upper = sliding->mWidgetMgr->getWidget(26);
    const Vector2 lowerBefore = lower->getLocalPosition2D();
    const Vector2 upperBefore = upper->getLocalPosition2D();

    // Uneven frames, the longest the game root lets through.
    const float steps[] = {0.013f, 1.0f / 15.0f, 0.021f,       1.0f / 15.0f, 0.002f, 0.05f, 1.0f / 15.0f,
                           0.04f,  0.03f,        1.0f / 15.0f, 0.01f,        0.05f,  0.05f, 0.05f};
    // The steps add up to about 0.583 s against a timer of 0.5 s. The running total is 0.483 s
    // after the twelfth step and 0.533 s after the thirteenth, so the end falls inside a frame and
    // one more frame follows it.
    for (const float dt : steps)
        Orvel::ScreenManager::update(dt);
    EXPECT_EQ(countOf(Dadez::SCREEN_CHALLENGES), 1) << "one push";
    // Exactly zero: the overshoot of about 0.083 s must not leave the timer negative.
    EXPECT_EQ(sliding->transitionTimer(), 0.0f);
    // Without a tile each piece must travel from (160, 240) to its end, so this difference is the
    // whole expected movement.
    const Vector2 lowerTravel = sliding->lowerEnd() - Vector2(160.0f, 240.0f);
    const Vector2 upperTravel = sliding->upperEnd() - Vector2(160.0f, 240.0f);
    EXPECT_NEAR(lower->getLocalPosition2D().y - lowerBefore.y, lowerTravel.y, 1e-2f);
    EXPECT_NEAR(upper->getLocalPosition2D().y - upperBefore.y, upperTravel.y, 1e-2f);
    EXPECT_NEAR(lower->getLocalPosition2D().x, lowerBefore.x, 1e-3f) << "no tile: phase A moves nothing";
    const Orvel::Widget* panel = sliding->mWidgetMgr->getWidget(30);
    // The panel has to fill the gap between the two pieces, so its height equals the difference of
    // their y positions.
    EXPECT_NEAR(panel->getBaseSize().y, lower->getLocalPosition2D().y - upper->getLocalPosition2D().y, 1e-2f);
    frames(30);
    EXPECT_EQ(countOf(Dadez::SCREEN_CHALLENGES), 1) << "idle under the pushed screen, no second push";
}

TEST_F(Sliding, ThePressedTileIsHiddenCopiedAndShownAgainWhenTheFrameCloses)
{
    push(Dadez::SCREEN_FULL_SCREEN_ALERT); // any screen with a layout button: the alert's close button
    frames(1);
    // Taken before the frame is pushed, while the alert is still on top; the tile belongs to this
    // screen.
    Orvel::GameScreen* below = Orvel::ScreenManager::peekTop();
    auto* tile = dynamic_cast<Orvel::Widget_PushButton*>(below->mWidgetMgr->getWidget(200));
    ASSERT_NE(tile, nullptr);
    Orvel::PropertyList properties;
    properties.setValueForKey("NextScreen", static_cast<int>(Dadez::SCREEN_CHALLENGES));
    properties.setValueForKey("CurrentScreen", static_cast<int>(Dadez::SCREEN_FULL_SCREEN_ALERT));
    // The same id as the widget fetched above, so the sliding screen must find that very button in
    // the screen named by CurrentScreen.
    properties.setValueForKey("WidgetPressed", 200);
    push(Dadez::SCREEN_SCROLL_GROUP, properties);
    auto* sliding = screen<Screen_ScrollGroup>(Dadez::SCREEN_SCROLL_GROUP);
    ASSERT_NE(sliding, nullptr);
    EXPECT_EQ(sliding->widgetPressed(), tile);
    // Checked before any further frame: the tile must be hidden by the push itself, or it would
    // show together with its copy.
    EXPECT_FALSE(tile->isVisible());
    auto* copy = dynamic_cast<Orvel::Widget_PushButton*>(sliding->mWidgetMgr->getWidget(10));
    EXPECT_EQ(copy->mTexture, tile->mTexture);
    EXPECT_NEAR(copy->getLocalPosition2D().x, tile->getLocalPosition2D().x, 1e-3f) << "the pieces start at the tile";
    // 40 frames at 1/60 s are about 0.67 s, enough to outlast the 0.5 s opening.
    frames(40);
    ASSERT_EQ(countOf(Dadez::SCREEN_CHALLENGES), 1);
    // Close: the pushed screen is a stand-in, so close the frame itself.
    Orvel::ScreenManager::popScreen(false);
    Orvel::ScreenManager::commitScreenChanges();
    frames(1);
    // The second press comes while the frame is already closing. It must not close anything more,
    // which the stack check at the end proves: the alert alone is left.
    sliding->backKeyPressed();
    sliding->backKeyPressed();
    EXPECT_TRUE(sliding->goingBack());
    frames(40);
    // Looked up by id, not through the sliding pointer, since the screen has left the stack by
    // now. The tile can still be read because its own screen stays.
    EXPECT_EQ(screen<Screen_ScrollGroup>(Dadez::SCREEN_SCROLL_GROUP), nullptr);
    EXPECT_TRUE(tile->isVisible());
    EXPECT_EQ(stackIds(), std::vector<unsigned int>{Dadez::SCREEN_FULL_SCREEN_ALERT});
}

class Alert : public PackScreensFixture
{
};

TEST_F(Alert, OpensOverHalfASecondClosesOnceAndPopsItself)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("Text", std::string("Do not open until 24 December!"));
    push(Dadez::SCREEN_FULL_SCREEN_ALERT, properties);
    auto* alert = screen<Dadez::Screen_FullScreenAlert>(Dadez::SCREEN_FULL_SCREEN_ALERT);
    ASSERT_NE(alert, nullptr);
    ASSERT_NE(alert->textLabel(), nullptr);
    // Position 0 means the label starts with these words; the rest of the text is not compared.
    EXPECT_EQ(alert->textLabel()->getText().find("Do not open"), 0u);
    EXPECT_FLOAT_EQ(alert->fadeTime(), 0.5f);
    frames(15); // 0.25 s
    EXPECT_GT(alert->fadeTime(), 0.0f);
    // Halfway through the fade the alpha must lie strictly between its ends, so a text that jumps
    // straight to full or stays clear fails here.
    const Orvel::Color half = alert->textLabel()->mTextColor;
    EXPECT_GT(half.a, 0);
    EXPECT_LT(half.a, 255);
    auto* backdrop = dynamic_cast<Orvel::Widget_Label*>(alert->mWidgetMgr->getWidget(10));
    EXPECT_EQ(backdrop->mTextColor.a, half.a) << "every label fades with the text";
    // With the 15 frames above this makes 31, about 0.517 s, just past the 0.5 s fade.
    frames(16);
    EXPECT_EQ(alert->fadeTime(), 0.0f);
    EXPECT_EQ(alert->textLabel()->mTextColor.a, 255);

    // The back key and the close button both ask for closing before a frame runs, and a single
    // fade must serve both.
    alert->backKeyPressed();
    Orvel::Widget::WidgetActionRet pressed;
    alert->handleEvent(Dadez::Screen_FullScreenAlert::W_Close, pressed, nullptr);
    EXPECT_TRUE(alert->closing());
    // 29 frames are about 0.483 s, so the fade is still running and the alert must still be on the
    // stack. Three more bring it to about 0.533 s, past the end.
    frames(29);
    EXPECT_NE(screen<Dadez::Screen_FullScreenAlert>(Dadez::SCREEN_FULL_SCREEN_ALERT), nullptr);
    frames(3);
    EXPECT_EQ(screen<Dadez::Screen_FullScreenAlert>(Dadez::SCREEN_FULL_SCREEN_ALERT), nullptr);
    EXPECT_TRUE(stackIds().empty());
}

} // namespace
