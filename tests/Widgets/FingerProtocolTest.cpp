// The widget manager's per-frame finger protocol, seen through push buttons, toggles, timed buttons
// and the focus notices and events that reach the screen.
#include <gtest/gtest.h>

#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_TimedButton.h"
#include "Widgets/Widget_Toggle.h"
#include "Graphics/SpriteBatch.h"
#include "WidgetTestSupport.h"

using namespace Orvel;
using WidgetTest::EventRecord;
using WidgetTest::FocusRecord;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

class FingerProtocol : public ::testing::Test
{
protected:
    // The manager holds the button from here on; a test may delete it only after removeWidget.
    Widget_PushButton* addButton(int id, Vector2 pos, Vector2 size, int priority, bool reactOnDown = false)
    {
        auto* button = new Widget_PushButton(id, pos, size, SharedPtr<Texture>(), reactOnDown);
        manager.addWidget(button, priority);
        return button;
    }

    // Compared with the whole event list, so it also demands that no other event came.
    std::vector<EventRecord> clicks(int id, bool valBool = true) const
    {
        return {EventRecord{id, valBool, 0.0f, 0.0f, 0}};
    }

    // Declared before the manager, which is given its address: it is built first and destroyed
    // last.
    WidgetTest::RecordingScreen screen;
    WidgetManager manager{&screen, Vector2(320, 480)};
};

} // namespace

TEST_F(FingerProtocol, TapAcrossFramesClicksOnce)
{
    addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
    manager.update(kFrame);
    manager.touchUp(0, Vector2(100, 100));
    // The lift alone sends no click; the event reaches the screen with this update.
    manager.update(kFrame);
    EXPECT_EQ(screen.events, clicks(1));
    EXPECT_EQ(screen.focus, (std::vector<FocusRecord>{{1, FE_ACCEPT_DOWN}, {1, FE_RELEASE_UP}}));
    manager.update(kFrame);
    EXPECT_EQ(screen.events.size(), 1u);
    EXPECT_EQ(manager.getFingerCount(), 0);
}

TEST_F(FingerProtocol, TapWithinOneFrameIsOfferedFromTouchUp)
{
    addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    manager.touchDown(0, Vector2(90, 110));
    // No update has run since the touch, so touchUp must first offer the finger and then lift it.
    // Both notices arrive at once, while the click waits for the update.
    manager.touchUp(0, Vector2(90, 110));
    EXPECT_EQ(screen.focus, (std::vector<FocusRecord>{{1, FE_ACCEPT_DOWN}, {1, FE_RELEASE_UP}}));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, clicks(1));
}

TEST_F(FingerProtocol, SlidingOffLetsGoWithoutAClick)
{
    Widget_PushButton* button = addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(button->mHighlighted);
    // The new position comes before the previous one. The box ends at x 140, so the finger is well
    // outside.
    manager.touchMoved(0, Vector2(300, 400), Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_FALSE(button->mHighlighted);
    // The button has already let go, so this lift belongs to no widget and gives no notice.
    manager.touchUp(0, Vector2(300, 400));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
    EXPECT_EQ(screen.focus, (std::vector<FocusRecord>{{1, FE_ACCEPT_DOWN}, {1, FE_RELEASE_LEFT}}));
}

TEST_F(FingerProtocol, LowerPriorityNumberWinsAndTiesGoToTheLastAdded)
{
    addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    addButton(2, Vector2(110, 100), Vector2(80, 40), 5);
    // The boxes cover x 60 to 140 and 70 to 150, so 105 lies in both and only the priority
    // decides.
    manager.touchDown(0, Vector2(105, 100));
    manager.update(kFrame);
    manager.touchUp(0, Vector2(105, 100));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, clicks(1));
    // A tap within one frame is offered from touchUp in walk order: the last added comes first.
    manager.touchDown(0, Vector2(105, 100));
    manager.touchUp(0, Vector2(105, 100));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, (std::vector<EventRecord>{{1, true, 0, 0, 0}, {2, true, 0, 0, 0}}));

    // A separate manager and screen keep the earlier events and buttons out of the tie. Here the
    // finger is offered during update, with equal priorities.
    WidgetTest::RecordingScreen tieScreen;
    WidgetManager ties(&tieScreen, Vector2(320, 480));
    ties.addWidget(new Widget_PushButton(1, Vector2(100, 100), Vector2(80, 40)), 0);
    ties.addWidget(new Widget_PushButton(2, Vector2(100, 100), Vector2(80, 40)), 0);
    ties.touchDown(0, Vector2(100, 100));
    ties.update(kFrame);
    ties.touchUp(0, Vector2(100, 100));
    ties.update(kFrame);
    EXPECT_EQ(tieScreen.events, (std::vector<EventRecord>{{2, true, 0, 0, 0}}));
}

TEST_F(FingerProtocol, TakeOverNeedsAStrictlyLowerPriorityNumber)
{
    // Boxes overlap between x 110 and 140.
    Widget_PushButton* high = addButton(5, Vector2(100, 100), Vector2(80, 40), 5);
    Widget_PushButton* low = addButton(2, Vector2(150, 100), Vector2(80, 40), 2);
    low->mAcceptEnteredFingers = true;
    high->mAcceptEnteredFingers = true;
    // x 80 lies in the box of high alone, which therefore gets the finger although its number is
    // larger.
    manager.touchDown(0, Vector2(80, 100));
    manager.update(kFrame);
    EXPECT_EQ(manager.getFinger(0)->widget, high);
    manager.touchMoved(0, Vector2(130, 100), Vector2(80, 100));
    manager.update(kFrame);
    EXPECT_EQ(manager.getFinger(0)->widget, low);
    // The old holder loses the finger before the new one gets it, and is told FE_LOST rather than
    // a release.
    EXPECT_EQ(screen.focus, (std::vector<FocusRecord>{{5, FE_ACCEPT_DOWN}, {5, FE_LOST}, {2, FE_ACCEPT_ENTERED}}));
    EXPECT_FALSE(high->mHighlighted);
    EXPECT_TRUE(low->mHighlighted);
    // x 120 is still in both boxes and high accepts entering fingers, so only its larger number
    // keeps it from taking the finger back.
    manager.touchMoved(0, Vector2(120, 100), Vector2(130, 100));
    manager.update(kFrame);
    EXPECT_EQ(manager.getFinger(0)->widget, low) << "no take-over by a higher priority number";
    manager.touchUp(0, Vector2(120, 100));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, clicks(2));
}

TEST_F(FingerProtocol, EqualPriorityDoesNotTakeOverAHeldFinger)
{
    // Same priority, boxes overlap between x 110 and 140; both would accept an entering finger.
    Widget_PushButton* first = addButton(1, Vector2(100, 100), Vector2(80, 40), 3);
    Widget_PushButton* second = addButton(2, Vector2(150, 100), Vector2(80, 40), 3);
    first->mAcceptEnteredFingers = true;
    second->mAcceptEnteredFingers = true;
    // Only the first box reaches x 80. The second was added later and would win a tie for a new
    // touch, but a held finger stays.
    manager.touchDown(0, Vector2(80, 100));
    manager.update(kFrame);
    ASSERT_EQ(manager.getFinger(0)->widget, first);
    // Each step is still inside the first box, whose right edge is at 140, so the first button has
    // no reason to let go.
    for (float x : {120.0f, 130.0f, 140.0f})
    {
        manager.touchMoved(0, Vector2(x, 100), Vector2(x - 10, 100));
        manager.update(kFrame);
        EXPECT_EQ(manager.getFinger(0)->widget, first) << "taken over at x " << x;
    }
    EXPECT_FALSE(second->mHighlighted);
    EXPECT_EQ(screen.focus, (std::vector<FocusRecord>{{1, FE_ACCEPT_DOWN}}));
    manager.touchUp(0, Vector2(130, 100));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, clicks(1));
}

TEST_F(FingerProtocol, FingerFromEmptySpaceIsOnlyOfferedAsEntering)
{
    Widget_PushButton* button = addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    manager.touchDown(0, Vector2(300, 400));
    manager.update(kFrame);
    manager.touchMoved(0, Vector2(100, 100), Vector2(300, 400));
    manager.update(kFrame);
    EXPECT_EQ(manager.getFinger(0)->widget, nullptr) << "refused while entered fingers are refused";
    button->mAcceptEnteredFingers = true;
    // The earlier refusal is not final: the same finger is offered again after this move.
    manager.touchMoved(0, Vector2(101, 100), Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_EQ(manager.getFinger(0)->widget, button);
    // The button is told of an entering finger, not of a down, and the lift still clicks.
    EXPECT_EQ(screen.focus, (std::vector<FocusRecord>{{1, FE_ACCEPT_ENTERED}}));
    manager.touchUp(0, Vector2(101, 100));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, clicks(1));
}

TEST_F(FingerProtocol, ReactOnDownButtonPressesAndReleases)
{
    addButton(1, Vector2(100, 100), Vector2(80, 40), 0, true);
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    // The press reports true at once; the release adds a second event with false.
    EXPECT_EQ(screen.events, clicks(1, true));
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, (std::vector<EventRecord>{{1, true, 0, 0, 0}, {1, false, 0, 0, 0}}));
}

TEST_F(FingerProtocol, DisabledButtonSwallowsTheFinger)
{
    Widget_PushButton* top = addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    Widget_PushButton* below = addButton(2, Vector2(100, 100), Vector2(80, 40), 1);
    top->setEnabled(false);
    // The disabled button lies in front with priority 0. It takes the finger and sends both
    // notices, so the button below does not see the touch.
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
    EXPECT_FALSE(below->mHighlighted);
    EXPECT_EQ(screen.focus, (std::vector<FocusRecord>{{1, FE_ACCEPT_DOWN}, {1, FE_RELEASE_UP}}));
}

TEST_F(FingerProtocol, SecondFingerIgnoredWithoutMultiTouch)
{
    addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    addButton(2, Vector2(200, 300), Vector2(80, 40), 0);
    manager.touchDown(0, Vector2(100, 100));
    // Dropped while finger 0 is down; its later move and lift then refer to an unknown finger and
    // change nothing.
    manager.touchDown(1, Vector2(200, 300));
    EXPECT_EQ(manager.getFingerCount(), 1);
    manager.touchMoved(1, Vector2(201, 300), Vector2(200, 300));
    manager.touchUp(1, Vector2(201, 300));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());

    manager.touchUp(0, Vector2(100, 100));
    manager.mMultiTouch = true;
    manager.touchDown(0, Vector2(100, 100));
    manager.touchDown(1, Vector2(200, 300));
    EXPECT_EQ(manager.getFingerCount(), 2);
    manager.update(kFrame);
    manager.touchUp(0, Vector2(100, 100));
    manager.touchUp(1, Vector2(200, 300));
    manager.update(kFrame);
    // One click comes from lifting finger 0 before multi-touch was on, the other two from the two
    // fingers held together.
    ASSERT_EQ(screen.events.size(), 3u);
}

TEST_F(FingerProtocol, InactiveManagerIgnoresEverything)
{
    // The button reacts on down, so any touch that got through would show up as an event.
    addButton(1, Vector2(100, 100), Vector2(80, 40), 0, true);
    manager.mActive = false;
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    manager.mActive = true;
    // The earlier touch was discarded, not kept for later, and a move does not bring a finger into
    // being.
    manager.touchMoved(0, Vector2(100, 101), Vector2(100, 100));
    EXPECT_EQ(manager.getFingerCount(), 0);
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
}

TEST_F(FingerProtocol, InvisibleParentHidesItselfNotItsChildren)
{
    Widget_PushButton* parent = addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    // The position is relative to the parent, so the child lies at (100, 200), outside the
    // parent's box.
    auto* child = new Widget_PushButton(2, Vector2(0, 100), Vector2(80, 40));
    parent->addChild(child);
    parent->setVisible(false);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    manager.touchDown(0, Vector2(100, 200));
    manager.touchUp(0, Vector2(100, 200));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, clicks(2));
}

TEST_F(FingerProtocol, RepeatedFingerIdEndsTheOldFingerAsALift)
{
    addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    manager.mMultiTouch = true;
    manager.touchDown(3, Vector2(100, 100));
    manager.update(kFrame);
    // No touchUp came for id 3. The old finger counts as lifted where it was, which clicks, and
    // the new one lands in empty space.
    manager.touchDown(3, Vector2(300, 400));
    manager.update(kFrame);
    EXPECT_EQ(screen.events, clicks(1));
    EXPECT_EQ(manager.getFingerCount(), 1);
}

TEST_F(FingerProtocol, ClearingFingersResetsButtonsWithoutNotices)
{
    Widget_PushButton* button = addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    // Forgets the accept notice, so that the check below sees only what clearing sends.
    screen.clear();
    manager._clearFingers();
    EXPECT_FALSE(button->mHighlighted);
    EXPECT_EQ(button->mFingerId, -1);
    EXPECT_EQ(manager.getFingerCount(), 0);
    EXPECT_TRUE(screen.focus.empty());
    // The finger is unknown by now, so this late lift must not click.
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
}

TEST_F(FingerProtocol, NullHandlerReceivesNothingAndNothingCrashes)
{
    WidgetManager silent(nullptr, Vector2(320, 480));
    silent.addWidget(new Widget_PushButton(1, Vector2(100, 100), Vector2(80, 40)), 0);
    silent.touchDown(0, Vector2(100, 100));
    silent.update(kFrame);
    // Leaving, lifting and a tap within one frame each take a path that would notify the screen.
    silent.touchMoved(0, Vector2(300, 300), Vector2(100, 100));
    silent.update(kFrame);
    silent.touchUp(0, Vector2(300, 300));
    silent.touchDown(1, Vector2(100, 100));
    silent.touchUp(1, Vector2(100, 100));
    silent.update(kFrame);
    EXPECT_EQ(silent.getFingerCount(), 0);
}

TEST_F(FingerProtocol, RemovedAndDestroyedWidgetsLoseTheirFingers)
{
    Widget_PushButton* button = addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    // Removing hands the button back to the test and empties the finger's widget, while the finger
    // itself lives on. Deleting the button is then up to the test, and the update after that must
    // not reach it.
    manager.removeWidget(button);
    EXPECT_EQ(manager.getFinger(0)->widget, nullptr);
    delete button;
    manager.update(kFrame);
    addButton(2, Vector2(100, 100), Vector2(80, 40), 0);
    // The new button lies under the finger, but this lift does not count as a touch on it, so no
    // click follows.
    manager.touchUp(0, Vector2(100, 100));
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    // This time the manager deletes the button itself, with the finger still down on it.
    manager.clearAndDestroyAllWidgets();
    EXPECT_EQ(manager.getFinger(0)->widget, nullptr);
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
}

TEST_F(FingerProtocol, GetWidgetFindsAddedWidgetsOnly)
{
    Widget_PushButton* button = addButton(7, Vector2(100, 100), Vector2(80, 40), 3);
    EXPECT_EQ(manager.getWidget(7), button);
    EXPECT_EQ(manager.getWidget(8), nullptr);
    // getID returns the priority given to addWidget, not the id 7 by which getWidget finds the
    // button.
    EXPECT_EQ(button->getID(), 3);
    EXPECT_EQ(manager.getHighestWidgetId(), 7);
    EXPECT_EQ(button->getWidgetManager(), &manager);
}

// ---- drawing selection ----

namespace
{

class CountingWidget : public Widget
{
public:
    CountingWidget(int id, Vector2 pos, int layer, int& draws)
        : Widget(id, WT_CANVAS, pos, Vector2(20, 20), WO_PORTRAIT_UP, layer)
        , mDraws(draws)
    {
    }
    void draw(SpriteBatch* batch) override
    {
        (void)batch;
        // Adds one bit per id, so the sum tells which widgets were drawn: ids 1, 2 and 4 give
        // 0b10110. Drawing one twice would carry into the next bit and spoil the match.
        mDraws += 1 << getWidgetNameAsInt();
    }
    // Refers to a local of the test, while the widgets stay with the fixture's manager, so nothing
    // may be drawn after the test body ends.
    int& mDraws;
};

} // namespace

TEST_F(FingerProtocol, DrawingSelectsByLayerAndArea)
{
    int draws = 0;
    manager.addWidget(new CountingWidget(0, Vector2(10, 10), 1, draws), 0);
    manager.addWidget(new CountingWidget(1, Vector2(10, 10), 2, draws), 0);
    manager.addWidget(new CountingWidget(2, Vector2(10, 10), 3, draws), 0);
    // Covers x -60 to -40 and so lies outside the area: bit 3 stays unset unless the area is
    // ignored.
    manager.addWidget(new CountingWidget(3, Vector2(-50, 10), 2, draws), 0);
    manager.addWidget(new CountingWidget(4, Vector2(330, 490), 2, draws), 0); // touches the area's corner
    SpriteBatch batch;
    const auto drawn = [&](auto&& call)
    {
        draws = 0;
        call();
        return draws;
    };
    EXPECT_EQ(drawn([&] { manager.drawAll(batch); }), 0b10111);
    // A limit of -1 leaves that end of the layer range open.
    EXPECT_EQ(drawn([&] { manager.drawLayerRange(batch, 2, -1); }), 0b10110);
    EXPECT_EQ(drawn([&] { manager.drawLayerRange(batch, -1, -1); }), 0b10111);
    EXPECT_EQ(drawn([&] { manager.drawLayerRange(batch, 1, 1); }), 0b00001);
    // A null area turns the area test off, so widget 3 appears with the others on layer 2.
    EXPECT_EQ(drawn([&] { manager.drawLayerRange(batch, nullptr, 2, 2); }), 0b11010);
    manager.getWidget(1)->setVisible(false);
    EXPECT_EQ(drawn([&] { manager.drawAll(batch); }), 0b10101);
}

TEST_F(FingerProtocol, BoundingAreaCoversEveryWidget)
{
    EXPECT_FALSE(manager.getBoundingArea().isValid());
    addButton(1, Vector2(100, 100), Vector2(80, 40), 0);
    addButton(2, Vector2(200, 300), Vector2(20, 20), 0)->setVisible(false);
    // The boxes span 60 to 140 by 80 to 120 and 190 to 210 by 290 to 310; the hidden one counts as
    // well.
    const AABB area = manager.getBoundingArea();
    EXPECT_EQ(area.mMin, Vector2(60, 80));
    EXPECT_EQ(area.mMax, Vector2(210, 310));
}

// ---- toggles ----

TEST_F(FingerProtocol, ToggleFlipsOnEachTouch)
{
    auto* toggle = new Widget_Toggle(4, Vector2(100, 100), Vector2(40, 40));
    EXPECT_EQ(toggle->mAlign, 1) << "the text placement starts defined";
    manager.addWidget(toggle, 0);
    // The event carries the new state, so two touches give true, then false.
    for (bool expected : {true, false})
    {
        manager.touchDown(0, Vector2(100, 100));
        manager.update(kFrame);
        manager.touchUp(0, Vector2(100, 100));
        manager.update(kFrame);
        EXPECT_EQ(screen.events.back(), (EventRecord{4, expected, 0, 0, 0}));
    }
    EXPECT_EQ(screen.events.size(), 2u);
    toggle->mOn = true;
    manager.update(kFrame);
    EXPECT_EQ(screen.events.size(), 2u) << "writing the state raises no event";
}

TEST_F(FingerProtocol, ToggleSpringsBackAfterItsDelayAndPassesTouchesBelowMeanwhile)
{
    Widget_PushButton* below = addButton(9, Vector2(100, 100), Vector2(80, 80), 1);
    auto* toggle = new Widget_Toggle(4, Vector2(100, 100), Vector2(40, 40));
    toggle->setResetDelay(2.0f);
    manager.addWidget(toggle, 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.update(kFrame);
    manager.touchUp(0, Vector2(100, 100));
    // A toggle acts on the down, so its event is already there before any update follows the lift.
    EXPECT_EQ(screen.events, (std::vector<EventRecord>{{4, true, 0, 0, 0}}));
    manager.touchDown(1, Vector2(100, 100));
    // While its spring-back is pending the toggle refuses the finger, which goes on to the button
    // with the next priority.
    manager.update(0.5f);
    manager.touchUp(1, Vector2(100, 100));
    manager.update(0.5f);
    EXPECT_EQ(screen.events.back(), (EventRecord{9, true, 0, 0, 0})) << "refused while pending";
    // With the two half seconds above this makes 3 seconds, past the delay of 2.
    for (int i = 0; i < 4; ++i)
        manager.update(0.5f);
    EXPECT_EQ(screen.events.back(), (EventRecord{4, false, 0, 0, 0}));
    EXPECT_FALSE(toggle->isPending());
    (void)below;
}

TEST_F(FingerProtocol, ToggleSoundWithoutSoundsSpringsBackAtOnce)
{
    auto* toggle = new Widget_Toggle(4, Vector2(100, 100), Vector2(40, 40));
    toggle->mSound = 3;
    manager.addWidget(toggle, 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    manager.update(kFrame);
    manager.update(kFrame);
    // Calling back() on an empty vector is undefined, so this check must stop the test first.
    ASSERT_GE(screen.events.size(), 1u);
    EXPECT_EQ(screen.events.back().valBool, false);
    EXPECT_FALSE(toggle->mOn);
}

TEST_F(FingerProtocol, ToggleIgnoresEnteringFingersAndActsOnDownOnly)
{
    auto* toggle = new Widget_Toggle(4, Vector2(100, 100), Vector2(40, 40));
    manager.addWidget(toggle, 0);
    manager.touchDown(0, Vector2(300, 300));
    manager.update(kFrame);
    manager.touchMoved(0, Vector2(100, 100), Vector2(300, 300));
    manager.update(kFrame);
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
    toggle->setEnabled(false);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
}

TEST_F(FingerProtocol, CopiedTogglesKeepTheirOwnTimelines)
{
    Widget_Toggle prototype(-1, Vector2(100, 100), Vector2(40, 40));
    prototype.setResetDelay(1.0f);
    // One copy is made by the constructor and one by assignment, since both ways must give the
    // copy its own timeline.
    auto* first = new Widget_Toggle(prototype);
    auto* second = new Widget_Toggle(1, Vector2(), Vector2(1, 1));
    *second = prototype;
    EXPECT_NE(first->mTimeline.get(), prototype.mTimeline.get());
    EXPECT_NE(second->mTimeline.get(), first->mTimeline.get());
    // Both copies start at the prototype's position; moved apart, each can be touched alone.
    second->setLocalPosition2D(Vector2(200, 100));
    manager.addWidget(first, 0);
    manager.addWidget(second, 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(first->isPending());
    EXPECT_FALSE(second->isPending()) << "a pending spring-back of one copy does not block another";
    manager.removeWidget(first);
    // Deleted while its spring-back is pending. The 2.5 seconds that follow pass the delay of 1,
    // so a leftover reference to it would be used then.
    delete first;
    for (int i = 0; i < 5; ++i)
        manager.update(0.5f);
    manager.touchDown(0, Vector2(200, 100));
    manager.touchUp(0, Vector2(200, 100));
    manager.update(kFrame);
    EXPECT_TRUE(second->mOn);
}

// ---- timed buttons ----

TEST_F(FingerProtocol, TimedButtonCountsDownPausesAndResumes)
{
    auto* timed = new Widget_TimedButton(6, Vector2(100, 100), Vector2(40, 40));
    timed->mMaxTime = 10.0f;
    manager.addWidget(timed, 0);
    timed->setTimeLeft(5.0f);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    EXPECT_FALSE(timed->isRunning()) << "disabled until enabled";
    timed->setEnabled(true);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    // The starting frame already counts: 5 - 1 = 4 seconds are left, and 4 / 10 = 0.4 of the
    // maximum.
    manager.update(1.0f);
    ASSERT_EQ(screen.events.size(), 1u);
    // valBool is true when a tap caused the event and false for an ordinary tick; valInt1 is 1 on
    // starting and 0 after pausing or finishing.
    EXPECT_TRUE(screen.events[0].valBool);
    EXPECT_EQ(screen.events[0].valInt1, 1);
    EXPECT_FLOAT_EQ(screen.events[0].valFloat1, 4.0f);
    EXPECT_FLOAT_EQ(screen.events[0].valFloat2, 0.4f);
    manager.update(1.0f);
    EXPECT_FALSE(screen.events.back().valBool);
    EXPECT_FLOAT_EQ(screen.events.back().valFloat1, 3.0f);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    // The frame of the pausing tap still runs off: 3 - 0.5 = 2.5.
    manager.update(0.5f);
    EXPECT_TRUE(screen.events.back().valBool);
    EXPECT_EQ(screen.events.back().valInt1, 0);
    EXPECT_FLOAT_EQ(screen.events.back().valFloat1, 2.5f);
    const size_t paused = screen.events.size();
    manager.update(1.0f);
    EXPECT_EQ(screen.events.size(), paused);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    // Only 2.5 seconds are left, so the time stops at 0 instead of going to -0.5; the button then
    // disables itself and reports nothing more.
    manager.update(3.0f);
    EXPECT_EQ(screen.events.back().valInt1, 0);
    EXPECT_FLOAT_EQ(screen.events.back().valFloat1, 0.0f);
    EXPECT_FLOAT_EQ(screen.events.back().valFloat2, 0.0f);
    EXPECT_FALSE(timed->isButtonEnabled());
    const size_t finished = screen.events.size();
    manager.update(1.0f);
    EXPECT_EQ(screen.events.size(), finished);
}

TEST_F(FingerProtocol, TimedButtonDisabledWhileRunningPausesSilently)
{
    auto* timed = new Widget_TimedButton(6, Vector2(100, 100), Vector2(40, 40));
    timed->mMaxTime = 10.0f;
    timed->setTimeLeft(4.0f);
    timed->setEnabled(true);
    manager.addWidget(timed, 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    manager.update(1.0f);
    timed->setEnabled(false);
    const size_t before = screen.events.size();
    // The pause gives no event and holds the time at 4 - 1 = 3.
    manager.update(1.0f);
    EXPECT_EQ(screen.events.size(), before);
    EXPECT_FLOAT_EQ(timed->getTimeLeft(), 3.0f);
}

TEST_F(FingerProtocol, TimedButtonWithoutMaximumTimeReportsZeroFraction)
{
    auto* timed = new Widget_TimedButton(6, Vector2(100, 100), Vector2(40, 40));
    // mMaxTime is left as built, so there is no maximum to divide by and the fraction is reported
    // as 0.
    timed->setTimeLeft(2.0f);
    timed->setEnabled(true);
    manager.addWidget(timed, 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    manager.update(0.5f);
    ASSERT_EQ(screen.events.size(), 1u);
    EXPECT_FLOAT_EQ(screen.events[0].valFloat1, 1.5f);
    EXPECT_FLOAT_EQ(screen.events[0].valFloat2, 0.0f);
}

TEST_F(FingerProtocol, TimedButtonWithNoTimeSwallowsTouches)
{
    Widget_PushButton* below = addButton(9, Vector2(100, 100), Vector2(80, 80), 1);
    // No time is set. In front with priority 0, the button takes the touch without starting, so
    // neither it nor the one below reports.
    auto* timed = new Widget_TimedButton(6, Vector2(100, 100), Vector2(40, 40));
    timed->setEnabled(true);
    manager.addWidget(timed, 0);
    manager.touchDown(0, Vector2(100, 100));
    manager.touchUp(0, Vector2(100, 100));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty());
    EXPECT_FALSE(below->mHighlighted);
}
