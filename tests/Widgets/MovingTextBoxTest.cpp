// The ticker: start offsets per direction, timing of the line changes, taps and paddings.
#include <gtest/gtest.h>

#include <cmath>

#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_MovingTextBox.h"
#include "WidgetTestSupport.h"

using namespace Orvel;

namespace
{

// A 200 x 40 box at (100, 50) measuring with 10-unit characters, moving left at 100 units per second.
struct Ticker
{
    // The font is set up before the box asks for it by name. With zero paddings the clip rectangle
    // is the whole box, x 0 to 200 and y 30 to 70, which the offsets and timings in the tests rely
    // on.
    Ticker()
    {
        WidgetTest::measuringFont();
        box.setFont("measure10");
        box.mSpeed = 100.0f;
        box.setPadding(0, 0, 0, 0);
    }
    Widget_MovingTextBox box{1, Vector2(100, 50), Vector2(200, 40)};
    Widget::WidgetActionRet ret;
};

} // namespace

// Along the direction of movement the start is half the box plus half the line: 100 + 25 = 125
// sideways, 20 + 5 = 25 vertically. Across it, the offset is minus half the line's size. Case is
// ignored, and an unknown word falls back to left.
TEST(MovingTextBox, StartOffsetsFollowTheDirection)
{
    struct Case
    {
        const char* word;
        Vector2 offset;
    };
    // A 50 x 10 line in a 200 x 40 box.
    const Case cases[] = {{"left", Vector2(125, -5)},
                          {"RIGHT", Vector2(-125, -5)},
                          {"Up", Vector2(-25, 25)},
                          {"down", Vector2(-25, -25)},
                          {"sideways", Vector2(125, -5)}};
    for (const Case& c : cases)
    {
        Ticker t;
        // The direction must be set before the string is added, because adding the first line
        // already fixes its start offset; no update runs before the check.
        t.box.mMovementDirection = Widget_MovingTextBox::stringToMovementDirection(c.word);
        t.box.addString("ABCDE");
        EXPECT_EQ(t.box.mTextOffset, c.offset) << c.word;
    }
}

TEST(MovingTextBox, LeftLineAdvancesAfterTwoAndAHalfSecondsAndWraps)
{
    Ticker t;
    t.box.addString("ABCDE");
    t.box.addString("XY");
    ASSERT_FLOAT_EQ(t.box.mTextOffset.x, 125.0f);
    // Clip rectangle from x 0: the 50-wide line has left it once its offset is below -125.
    int passes = 0;
    // The pass limit ends the loop after 10 simulated seconds if the line never changes, so a
    // failure cannot hang the test.
    while (t.box.getCurrentLineIndex() == 0 && passes < 1000)
    {
        t.box.update(0.01f, t.ret);
        ++passes;
    }
    // From 125 to -125 is 250 units, or 2.5 seconds at 100 units per second. The tolerance leaves
    // room for one extra pass of 0.01, since the offset must get below -125 and not just reach it.
    EXPECT_NEAR(passes * 0.01f, 2.5f, 0.011f);
    ASSERT_EQ(t.box.getCurrentLine()->text, "XY");
    EXPECT_FLOAT_EQ(t.box.mTextOffset.x, 110.0f) << "second line starts at (200 + 20) / 2";
    t.box.advanceToNextString();
    EXPECT_EQ(t.box.getCurrentLineIndex(), 0u) << "wraps to the first line";
    EXPECT_FLOAT_EQ(t.box.mTextOffset.x, 125.0f);
}

TEST(MovingTextBox, NegativeSpeedNeverAdvancesAndDegenerateStepsStayFinite)
{
    Ticker t;
    t.box.mSpeed = -100.0f;
    t.box.addString("ABCDE");
    for (int i = 0; i < 500; ++i)
        t.box.update(0.02f, t.ret);
    EXPECT_EQ(t.box.getCurrentLineIndex(), 0u);
    EXPECT_GT(t.box.mTextOffset.x, 125.0f);

    // Zero size, zero time and a speed without a value leave every number finite.
    Widget_MovingTextBox empty(2, Vector2(0, 0), Vector2(0, 0));
    empty.setPadding(5, 5, 5, 5);
    EXPECT_EQ(empty.mClipRect.size, Vector2(0, 0)) << "paddings wider than the box clip everything";
    // Zero time does not hide this value, since zero times NaN is still NaN, so both updates below
    // test the handling of it.
    empty.mSpeed = NAN;
    empty.addString("A");
    empty.update(0.0f, t.ret);
    empty.update(1.0f, t.ret);
    EXPECT_TRUE(std::isfinite(empty.mTextOffset.x) && std::isfinite(empty.mTextOffset.y));
}

TEST(MovingTextBox, PropertiesAndPaddings)
{
    Ticker t;
    t.box.addString("AB");
    t.box.addString("CD");
    PropertyList properties;
    properties.setValueForKey("Text", "ABCDEF");
    properties.setValueForKey("MovementDirection", "Down");
    properties.setValueForKey("Speed", 30.0f);
    properties.setValueForKey("Padding", "10 20 5 x");
    t.box.setProperties(properties);
    // The Text property replaces the two lines added earlier instead of joining them; six
    // characters of 10 give the width of 60.
    ASSERT_EQ(t.box.mLines.size(), 1u);
    EXPECT_EQ(t.box.mLines[0].width, 60.0f);
    EXPECT_EQ(t.box.mMovementDirection, Widget_MovingTextBox::MD_DOWN);
    EXPECT_EQ(t.box.mSpeed, 30.0f);
    // Left 10, right 20, top 5, bottom 0 (no number): box from (0, 30) to (200, 70).
    EXPECT_EQ(t.box.mClipRect.position, Vector2(10, 35));
    // 200 - 10 - 20 = 170 wide and 40 - 5 - 0 = 35 high.
    EXPECT_EQ(t.box.mClipRect.size, Vector2(170, 35));

    PropertyList three;
    three.setValueForKey("Padding", "1 2 3");
    t.box.setProperties(three);
    EXPECT_EQ(t.box.mClipRect.size, Vector2(170, 35)) << "not four pieces: ignored";

    // Moving the centre from x 100 to 200 shifts the rectangle's left from 10 to 110, with the
    // paddings still applied.
    t.box.setLocalPosition2D(Vector2(200, 50));
    EXPECT_EQ(t.box.mClipRect.position, Vector2(110, 35)) << "the clip rectangle moves with the box";
}

TEST(MovingTextBox, TapOnTheBoxIsReportedOnceAndSlidingOffCancelsIt)
{
    WidgetTest::RecordingScreen screen;
    // The manager keeps a pointer to the screen, so the screen is declared first and outlives it.
    WidgetManager manager(&screen, Vector2(320, 480));
    auto* box = new Widget_MovingTextBox(7, Vector2(100, 50), Vector2(200, 40));
    box->setEnabled(false); // a disabled box still reports taps
    manager.addWidget(box, 0);

    manager.touchDown(0, Vector2(100, 50));
    manager.update(0.016f);
    manager.touchDown(1, Vector2(120, 50));
    // The finger moves but stays within the box, x 0 to 200 and y 30 to 70, so the tap still
    // counts.
    manager.touchMoved(0, Vector2(110, 55), Vector2(100, 50));
    manager.update(0.016f);
    EXPECT_EQ(box->mFingerId, 0) << "the second finger is refused";
    manager.touchUp(0, Vector2(110, 55));
    manager.update(0.016f);
    ASSERT_EQ(screen.events.size(), 1u);
    EXPECT_TRUE(screen.events[0].valBool);
    manager.update(0.016f);
    EXPECT_EQ(screen.events.size(), 1u);

    // The refused finger is lifted and the recorded events are cleared, so the second half starts
    // with no finger down and an empty list.
    manager.touchUp(1, Vector2(120, 50));
    manager.update(0.016f);
    screen.clear();
    manager.touchDown(2, Vector2(100, 50));
    manager.update(0.016f);
    // y 300 is far below the box, which ends at 70, so the touch is dropped before the finger
    // lifts.
    manager.touchMoved(2, Vector2(100, 300), Vector2(100, 50));
    manager.update(0.016f);
    manager.touchUp(2, Vector2(100, 300));
    manager.update(0.016f);
    EXPECT_TRUE(screen.events.empty()) << "a finger that slid off reports nothing";
}
