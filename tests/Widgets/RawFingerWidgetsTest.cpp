// Canvas, finger catcher and classic controls: raw finger gestures turned into events.
#include <gtest/gtest.h>

#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Canvas.h"
#include "Widgets/Widget_ClassicControls.h"
#include "Widgets/Widget_FingerCatcher.h"
#include "WidgetTestSupport.h"

using namespace Orvel;

namespace
{

// The number fields of a widget event, flattened for comparison. Their meaning depends on the
// widget: the canvas puts a code in the first and a position, a movement or a pinch change in the
// floats, while the finger catcher reports its held count as code and its lost count as finger.
struct CanvasEvent
{
    int code;
    float a;
    float b;
    int finger;
    bool operator==(const CanvasEvent&) const = default;
};

// A full-screen widget of one kind in a manager, with the events it raised.
template <class Kind>
struct Surface : WidgetTest::RecordingScreen
{
    // The widget covers the whole 320 x 480 area, so every touch position used in these tests
    // lands on it.
    Surface()
        : manager(this, Vector2(320, 480))
    {
        widget = new Kind(3, Vector2(160, 240), Vector2(320, 480));
        manager.addWidget(widget, 0);
    }
    // The base class still records the event, so tests can use both its list and the raw numbers
    // kept here.
    void handleEvent(int id, const Widget::WidgetActionRet& ret, Widget* w) override
    {
        WidgetTest::RecordingScreen::handleEvent(id, ret, w);
        raw.push_back({ret.valInt1, ret.valFloat1, ret.valFloat2, ret.valInt2});
    }
    void frame() { manager.update(1.0f / 60.0f); }
    WidgetManager manager;
    Kind* widget;
    std::vector<CanvasEvent> raw;
};

} // namespace

TEST(CanvasWidget, ShortTouchIsATapAndLongerMovementARelease)
{
    struct Case
    {
        float distance;
        int endCode;
    };
    // The two distances lie on either side of the limit between a tap and a release, so both
    // endings run through the same steps.
    for (const Case c : {Case{5.0f, Widget_Canvas::CE_TAP}, Case{15.0f, Widget_Canvas::CE_RELEASE}})
    {
        Surface<Widget_Canvas> s;
        s.manager.touchDown(4, Vector2(100, 100));
        s.frame();
        // The finger rests during this pass, which still raises a drag with zero movement, the
        // second expected event. Drags carry the movement since the last pass, while the other
        // events here carry a position.
        s.frame();
        s.manager.touchMoved(4, Vector2(100 + c.distance, 100), Vector2(100, 100));
        s.frame();
        s.manager.touchUp(4, Vector2(100 + c.distance, 100));
        s.frame();
        const std::vector<CanvasEvent> expected = {
            {Widget_Canvas::CE_DOWN, 100, 100, 4},
            {Widget_Canvas::CE_DRAG, 0, 0, 4},
            {Widget_Canvas::CE_DRAG, c.distance, 0, 4},
            // The event carries the first slot's id as it stands when reported: a tap has already
            // handed the (empty) second slot's id over, a release keeps it.
            {c.endCode, 100 + c.distance, 100, c.endCode == Widget_Canvas::CE_TAP ? 0 : 4},
        };
        EXPECT_EQ(s.raw, expected) << c.distance;
        s.frame();
        EXPECT_EQ(s.raw.size(), expected.size()) << "nothing after the end";
    }
}

TEST(CanvasWidget, SecondFingerPinchesAndTakesOverWithoutARelease)
{
    Surface<Widget_Canvas> s;
    // Multi-touch is switched on before the first touch so that the second finger reaches the
    // widget.
    s.manager.mMultiTouch = true;
    s.manager.touchDown(1, Vector2(100, 100));
    s.frame();
    s.manager.touchDown(2, Vector2(200, 100));
    s.frame();
    ASSERT_EQ(s.raw.size(), 2u);
    EXPECT_EQ(s.raw[1], (CanvasEvent{Widget_Canvas::CE_DOWN, 200, 100, 1})) << "second finger's place, first id";
    s.manager.touchMoved(2, Vector2(230, 100), Vector2(200, 100));
    s.frame();
    // The distance between the fingers grows from 100 to 130, so the pinch reports the change of
    // 30 and not the distance itself.
    EXPECT_EQ(s.raw.back(), (CanvasEvent{Widget_Canvas::CE_PINCH, 30, 0, 1}));
    // The first finger lifts after moving away: the second becomes the first, no release.
    s.manager.touchMoved(1, Vector2(60, 100), Vector2(100, 100));
    s.frame();
    s.manager.touchUp(1, Vector2(60, 100));
    // The count is taken after the finger lifts but before the pass that handles it, so the loop
    // below sees just the events of the hand-over. Other kinds of event are allowed there.
    const size_t before = s.raw.size();
    s.frame();
    EXPECT_EQ(s.widget->mFingerId1, 2);
    EXPECT_EQ(s.widget->mFinger2, nullptr);
    for (size_t i = before; i < s.raw.size(); ++i)
        EXPECT_NE(s.raw[i].code, Widget_Canvas::CE_RELEASE);
}

TEST(FingerCatcherWidget, QuickFingerIsHeldOnceThenLostWithItsPosition)
{
    Surface<Widget_FingerCatcher> s;
    s.manager.touchDown(9, Vector2(50, 60));
    s.frame();
    ASSERT_EQ(s.widget->mFingers.count(9), 1u);
    // The pass in which a finger arrives does not count as held, so the count starts at 0.
    EXPECT_EQ(s.widget->mFingers.at(9).framesHeld, 0);
    EXPECT_EQ(s.raw.back().code, 1) << "held count";
    s.manager.touchMoved(9, Vector2(70, 80), Vector2(50, 60));
    s.manager.touchUp(9, Vector2(70, 80));
    // The move and the lift arrive in the same pass, and the finger must still be lost at its last
    // position, not where it went down.
    s.frame();
    EXPECT_TRUE(s.widget->mFingers.empty());
    ASSERT_EQ(s.widget->mLostFingers, std::vector<int>{9});
    EXPECT_EQ(s.raw.back().code, 0);
    EXPECT_EQ(s.raw.back().finger, 1) << "lost count";
    EXPECT_EQ(s.widget->getLostFingerPosition(9), Vector2(70, 80));
    // Handling a lost finger takes its id off the list but keeps the position, so the position can
    // still be asked for. An id that was never lost gives (0, 0).
    s.widget->lostFingerHandled(9);
    EXPECT_TRUE(s.widget->mLostFingers.empty());
    EXPECT_EQ(s.widget->getLostFingerPosition(9), Vector2(70, 80)) << "positions are kept";
    EXPECT_EQ(s.widget->getLostFingerPosition(5), Vector2(0, 0));
    s.frame();
    // Three passes give three events, including the last one, when no finger is held or lost.
    EXPECT_EQ(s.events.size(), 3u) << "an event on every pass";
}

// The widget is called directly, without a manager. Staying and moving each add one to the count,
// which gives 2 after one call of each.
TEST(FingerCatcherWidget, HeldFingerCountsItsPassesAndEnteredFingersFollowTheSetting)
{
    Widget_FingerCatcher catcher(1, Vector2(0, 0), Vector2(10, 10));
    FingerInfo finger;
    finger.curPos = Vector2(1, 2);
    EXPECT_TRUE(catcher.acceptNewFingerEntered(3, &finger));
    catcher.releaseFingerStayed(3, &finger);
    catcher.releaseFingerMoved(3, &finger);
    EXPECT_EQ(catcher.mFingers.at(3).framesHeld, 2);
    PropertyList properties;
    properties.setValueForKey("AcceptsEntered", false);
    // The setting only affects fingers that enter later; finger 3 remains held until the reset.
    catcher.setProperties(properties);
    EXPECT_FALSE(catcher.acceptNewFingerEntered(4, &finger));
    catcher.reset();
    EXPECT_TRUE(catcher.mFingers.empty());
}

// In portrait the x distance from the centre decides, in landscape the y distance, and the two
// down orientations swap the sign. A finger exactly on the centre line counts as -1, as (100, 50)
// shows in portrait.
TEST(ClassicControlsWidget, SideOfTheFirstFingerPerOrientation)
{
    struct Case
    {
        WidgetOrientation orientation;
        Vector2 finger;
        int side;
    };
    // Widget centred at (100, 100).
    const Case cases[] = {
        {WO_PORTRAIT_UP, Vector2(120, 100), 1},   {WO_PORTRAIT_UP, Vector2(80, 100), -1},
        {WO_PORTRAIT_UP, Vector2(100, 50), -1},   {WO_PORTRAIT_DOWN, Vector2(120, 100), -1},
        {WO_LANDSCAPE_UP, Vector2(100, 120), 1},  {WO_LANDSCAPE_DOWN, Vector2(100, 120), -1},
        {WO_LANDSCAPE_DOWN, Vector2(100, 80), 1},
    };
    for (const Case& c : cases)
    {
        Widget_ClassicControls controls(1, Vector2(100, 100), Vector2(100, 100));
        controls.setOrientation(c.orientation);
        Widget::WidgetActionRet ret;
        // The update reports an event even without a finger, with side 0.
        EXPECT_TRUE(controls.update(0.016f, ret));
        EXPECT_EQ(ret.valFloat1, 0.0f);
        FingerInfo finger;
        finger.curPos = finger.lastPos = c.finger;
        ASSERT_TRUE(controls.acceptNewFingerDown(0, &finger));
        controls.update(0.016f, ret);
        EXPECT_EQ(ret.valFloat1, static_cast<float>(c.side)) << c.orientation << " " << c.finger.x;
    }
}

TEST(ClassicControlsWidget, PinchOfTwoFingersAndHandOver)
{
    Widget_ClassicControls controls(1, Vector2(100, 100), Vector2(100, 100));
    // The widget keeps pointers to these structures, which is why the hand-over can be checked by
    // address below.
    FingerInfo a, b, c;
    a.lastPos = Vector2(50, 100);
    a.curPos = Vector2(40, 100);
    b.lastPos = b.curPos = Vector2(150, 100);
    EXPECT_TRUE(controls.acceptNewFingerDown(0, &a));
    EXPECT_TRUE(controls.acceptNewFingerEntered(1, &b));
    EXPECT_FALSE(controls.acceptNewFingerDown(2, &c));
    Widget::WidgetActionRet ret;
    controls.update(0.016f, ret);
    // The first finger moves from x 50 to 40 while the other stays at 150, so the distance grows
    // from 100 to 110 and the pinch is 10.
    EXPECT_FLOAT_EQ(ret.valFloat2, 10.0f);
    EXPECT_TRUE(controls.releaseFingerLeft(0, &a));
    EXPECT_EQ(controls.mFinger1, &b);
    controls.update(0.016f, ret);
    // The remaining finger at x 150 is right of the centre at 100, which gives side 1. With one
    // finger left there is no distance to compare, so the pinch goes back to 0.
    EXPECT_EQ(ret.valFloat1, 1.0f);
    EXPECT_EQ(ret.valFloat2, 0.0f);
}
