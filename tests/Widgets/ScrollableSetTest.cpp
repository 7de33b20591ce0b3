// Scrollable sets and scrollable groups: flicks, spring-back and settling of the pages, animated
// moves, the linked slider, overscroll limits, snapping and the drag threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Group.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ScrollableGroup.h"
#include "Widgets/Widget_ScrollableSet.h"
#include "Widgets/Widget_Slider.h"
#include "Math/ScreenCoord.h"
#include "WidgetTestSupport.h"

using namespace Orvel;

namespace
{

// Exercises two finger-driven scrollers by calling their finger and update methods directly, and
// through a WidgetManager where touch routing matters. The paged set keeps a row offset and a page
// index: a drag changes the offset, a release leaves a speed, and later updates choose a page and
// settle on it. It can also be moved by a timed dolly or by a linked slider. The scrollable group
// moves a larger content group behind a window, within limits derived from the two sizes. In both,
// movement past an edge is halved and is undone by updates after release.
constexpr float kFrame = 1.0f / 60.0f;

// Equal positions mean that a new finger has no movement of its own yet.
FingerInfo fingerAt(Vector2 position)
{
    FingerInfo info;
    info.curPos = position;
    info.lastPos = position;
    return info;
}

// The old position must be saved first, since the widgets work from the difference between the
// two. Passing the current position again gives a finger that is standing still.
void moveFinger(FingerInfo& info, Vector2 to)
{
    info.lastPos = info.curPos;
    info.curPos = to;
}

// A 200-wide set (page spacing 140) with `pages` page groups, each owned by the fixture.
class ScrollableSetTest : public ::testing::Test
{
protected:
    void makePages(int pages)
    {
        for (int i = 0; i < pages; ++i)
        {
            groups.push_back(std::make_unique<Widget_Group>(100 + i, Vector2(0, 0), Vector2(100, 100)));
            set.addGroup(groups.back().get());
        }
    }
    // A drag of `dx` after taking the finger, held still for one update, then let go.
    void flick(float dx)
    {
        FingerInfo info = fingerAt(Vector2(100, 50));
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks.
        ASSERT_TRUE(set.acceptNewFingerEntered(0, &info));
        moveFinger(info, Vector2(100 + dx, 50));
        set.releaseFingerMoved(0, &info);
        Widget::WidgetActionRet ret;
        // This held update is where the movement gets its time: -10 in 1/60 s is a speed of about
        // -600 units per second at release.
        set.update(kFrame, ret);
        set.releaseFingerUp(0, &info);
    }
    void updates(int count)
    {
        Widget::WidgetActionRet ret;
        for (int i = 0; i < count; ++i)
            set.update(kFrame, ret);
    }

    Widget_ScrollableSet set{1, Vector2(0, 0), Vector2(200, 100)};
    std::vector<std::unique_ptr<Widget_Group>> groups;
};

} // namespace

TEST_F(ScrollableSetTest, PagesArePlacedOneSpacingApart)
{
    makePages(3);
    // 140 is seven tenths of the set's width of 200. The last of three pages therefore rests at -2
    // * 140 = -280.
    EXPECT_FLOAT_EQ(set.mPageSpacing, 140.0f);
    EXPECT_EQ(set.mPageX, (std::vector<int>{0, 140, 280}));
    EXPECT_FLOAT_EQ(set.lastPageOffset(), -280.0f);
}

TEST_F(ScrollableSetTest, ShortFlickTurnsOnePageAndSettlesExactly)
{
    makePages(3);
    // 10 units is only about 0.07 of a page, so the nearest page is still page 0; the speed of the
    // flick is what turns the page.
    flick(-10.0f);
    updates(1);
    EXPECT_EQ(set.mIndex, 1);
    updates(60);
    EXPECT_EQ(set.mOffSet, -140.0f);
    EXPECT_EQ(set.mIndex, 1);
    // The page's own place is 140 and the row has moved by -140, which gives 0.
    EXPECT_EQ(groups[1]->getWorldPosition2D().x, 0.0f) << "page 1 moved into the set's place";
}

TEST_F(ScrollableSetTest, FlickPastTheLastPageSpringsBackToIt)
{
    makePages(3);
    set.setIndex(2);
    flick(-10.0f);
    // The row starts at -280, and only half of the 10 units counts: -280 - 5 = -285.
    EXPECT_FLOAT_EQ(set.mOffSet, -285.0f) << "past the last page the row follows at half speed";
    updates(1);
    EXPECT_EQ(set.mIndex, 2);
    updates(60);
    EXPECT_EQ(set.mOffSet, -280.0f);
    EXPECT_EQ(set.mIndex, 2);
}

TEST_F(ScrollableSetTest, OvershootBeforeTheFirstPageIsHalvedThenSnapped)
{
    makePages(3);
    FingerInfo info = fingerAt(Vector2(100, 50));
    ASSERT_TRUE(set.acceptNewFingerEntered(0, &info));
    moveFinger(info, Vector2(140, 50));
    set.releaseFingerMoved(0, &info);
    // Before the first page the same halving applies, so a drag of 40 moves the row 20.
    EXPECT_FLOAT_EQ(set.mOffSet, 20.0f);
    // Held still for an update: no speed is left for the release.
    moveFinger(info, info.curPos);
    set.releaseFingerStayed(0, &info);
    // The overshoot stays at 20 while the finger is held; springing back starts only after the
    // release, as the first value below is 10.
    updates(1);
    set.releaseFingerUp(0, &info);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i)
    {
        updates(1);
        seen.push_back(set.mOffSet);
    }
    // Each update halves the overshoot, but from 2.5 the row goes straight to 0 instead of to
    // 1.25.
    EXPECT_EQ(seen, (std::vector<float>{10.0f, 5.0f, 2.5f, 0.0f}));
    EXPECT_EQ(set.mIndex, 0);
}

TEST_F(ScrollableSetTest, SettlingMovesAQuarterOfTheWayThenSnaps)
{
    makePages(3);
    // Index and offset are written directly to start 40 units short of page 1 with no finger and
    // no speed. The first update then moves 10, to -110, and the next 7.5.
    set.mIndex = 1;
    set.mOffSet = -100.0f;
    float previous = set.mOffSet;
    int steps = 0;
    while (set.mOffSet != -140.0f && steps < 100)
    {
        updates(1);
        const float remainingBefore = -140.0f - previous;
        // Below 2 units remaining the truncated distance is at most 1 and the quarter rule no
        // longer holds, so that final snap is left out of the check.
        if (std::fabs(std::trunc(remainingBefore)) > 1.0f)
        {
            EXPECT_NEAR(set.mOffSet - previous, remainingBefore * 0.25f, 1e-4f);
        }
        previous = set.mOffSet;
        ++steps;
    }
    EXPECT_EQ(set.mOffSet, -140.0f);
    EXPECT_GT(steps, 5);
}

TEST_F(ScrollableSetTest, SetIndexLimitsToThePages)
{
    makePages(3);
    // Indices outside 0 to 2 go to the nearest end, and the offset follows at once, without an
    // update.
    set.setIndex(7);
    EXPECT_EQ(set.mIndex, 2);
    EXPECT_FLOAT_EQ(set.mOffSet, -280.0f);
    set.setIndex(-1);
    EXPECT_EQ(set.mIndex, 0);
    EXPECT_EQ(set.mOffSet, 0.0f);
}

TEST_F(ScrollableSetTest, DollyWaitsEasesAndHolds)
{
    makePages(3);
    Widget_Slider slider(9, Vector2(0, 0), Vector2(200, 20));
    set.linkSlider(&slider);
    // The duration scales all three phases: half of it to wait, the whole of it to move, one and a
    // half times to hold. For 2 s that is 1 + 2 + 3 = 6 s.
    set.dollyTo(2, 2.0f);
    // Updates of 0.25 s: the progress starts at -0.5 and grows by 0.125 per update.
    Widget::WidgetActionRet ret;
    std::vector<float> offsets;
    std::vector<int> indices;
    std::vector<float> sliderValues;
    for (int i = 0; i < 26; ++i)
    {
        set.update(0.25f, ret);
        offsets.push_back(set.mOffSet);
        indices.push_back(set.mIndex);
        sliderValues.push_back(slider.getValue());
    }
    // The offset is taken from the progress before it grows, so update 4 still works with -0.5 + 4
    // * 0.125 = 0 and update 12 is the first to reach 1.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(offsets[size_t(i)], 0.0f) << "nothing moves in the first second, update " << i;
    EXPECT_LT(offsets[6], 0.0f);
    EXPECT_GT(offsets[6], -280.0f);
    EXPECT_FLOAT_EQ(offsets[12], -280.0f) << "eased over the next two seconds";
    EXPECT_EQ(indices[22], 0) << "the index waits for the hold to end";
    // After update 23 the progress is -0.5 + 24 * 0.125 = 2.5, which ends the hold. Only then does
    // the index change and the target return to -1, meaning no dolly.
    EXPECT_EQ(indices[23], 2) << "six seconds after the call";
    EXPECT_EQ(set.mDollyTarget, -1);
    // The tolerance is there because the slider's value moves in steps and need not be exactly 1.
    EXPECT_NEAR(sliderValues[19], 1.0f, 0.006f);
    EXPECT_NEAR(sliderValues[3], 0.0f, 1e-6f);
}

TEST_F(ScrollableSetTest, LinkedSliderStepsByPageAndDrivesTheRow)
{
    makePages(5);
    WidgetTest::RecordingScreen screen;
    WidgetManager manager(&screen, Vector2(320, 480));
    auto* slider = new Widget_Slider(9, Vector2(160, 400), Vector2(200, 20));
    slider->setHandleSize(Vector2(20, 20));
    manager.addWidget(slider, 0);
    set.linkSlider(slider);
    EXPECT_FLOAT_EQ(slider->mResolution, 0.0025f);
    // Five pages have four gaps between them, so the slider steps once per gap.
    EXPECT_EQ(slider->mStepCount, 4);
    EXPECT_EQ(slider->mLinkedSet, &set);

    // The handle's centre starts at x 70; a touch at the track's middle puts it at 0.5.
    manager.touchDown(0, Vector2(160, 400));
    // The set is never updated here. The slider's own update, run by the manager, pushes the row
    // through the link: 0.5 of four gaps is two pages.
    manager.update(kFrame);
    EXPECT_NEAR(set.mOffSet, -2.0f * set.mPageSpacing, 0.5f);
    EXPECT_EQ(set.mIndex, 2);
    EXPECT_EQ(set.mVelocity, 0.0f);
    manager.touchUp(0, Vector2(160, 400));
    manager.update(kFrame);
}

TEST_F(ScrollableSetTest, DegenerateSetsStayFinite)
{
    // No width (page spacing 0), a single page and an animated move of no duration at dt 0.
    Widget_ScrollableSet flat(2, Vector2(0, 0), Vector2(0, 0));
    Widget_Group page(200, Vector2(0, 0), Vector2(10, 10));
    flat.addGroup(&page);
    Widget_Slider slider(9, Vector2(0, 0), Vector2(100, 20));
    flat.linkSlider(&slider);
    EXPECT_TRUE(std::isfinite(slider.mResolution));
    FingerInfo info = fingerAt(Vector2(10, 10));
    ASSERT_TRUE(flat.acceptNewFingerEntered(0, &info));
    moveFinger(info, Vector2(-30, 10));
    flat.releaseFingerMoved(0, &info);
    Widget::WidgetActionRet ret;
    flat.update(0.0f, ret);
    flat.releaseFingerUp(0, &info);
    // The target lies beyond the only page and the duration is zero; the move must still end, on
    // page 0.
    flat.dollyTo(3, 0.0f);
    // Even updates pass normal time and odd ones none, so both kinds of step meet the dolly.
    for (int i = 0; i < 20; ++i)
        flat.update(i % 2 ? 0.0f : kFrame, ret);
    EXPECT_TRUE(std::isfinite(flat.mOffSet));
    EXPECT_TRUE(std::isfinite(flat.mVelocity));
    EXPECT_TRUE(std::isfinite(slider.mPosition));
    EXPECT_EQ(flat.mIndex, 0);
    EXPECT_EQ(flat.mDollyTarget, -1);
}

// ---- scrollable group ----

TEST(ScrollableGroupMath, ApproximateSquareRootHalvesTheExponent)
{
    struct Case
    {
        float input, expected;
    };
    // Halving the exponent is exact for even powers of two: 16 = 2^4 gives 2^2. An odd exponent
    // spills half a step into the mantissa, so 2 gives 1.5, and 100 = 1.5625 * 2^6 gives 1.28125 *
    // 2^3 = 10.25.
    const Case cases[] = {{16.0f, 4.0f}, {2.0f, 1.5f}, {0.25f, 0.5f}, {100.0f, 10.25f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(Widget_ScrollableGroup::approximateSquareRoot(c.input), c.expected) << c.input;
}

namespace
{

// A 200 x 400 window at (160, 240) over a 200 x 1000 list that scrolls vertically only.
class ScrollableGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedScreen = ScreenCoord::sScreenSize;
        // Set before the widgets are created, since the drag threshold depends on the screen
        // width.
        ScreenCoord::sScreenSize = Vector2(320, 480);
        scroller = new Widget_ScrollableGroup(1, Vector2(160, 240), Vector2(200, 400));
        content = new Widget_Group(2, Vector2(160, 240), Vector2(200, 1000));
        button = new Widget_PushButton(3, Vector2(160, 240), Vector2(100, 40), SharedPtr<Texture>(), false);
        far = new Widget_PushButton(4, Vector2(160, 640), Vector2(100, 40), SharedPtr<Texture>(), false);
        content->addWidget(button);
        content->addWidget(far);
        manager.addWidget(content, 5);
        manager.addWidget(button, 1);
        manager.addWidget(far, 1);
        manager.addWidget(scroller, 0);
        scroller->setGroup(content);
        scroller->setDirectionMask(Vector2(0, 1));
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreen; }

    WidgetTest::RecordingScreen screen;
    WidgetManager manager{&screen, Vector2(320, 480)};
    Widget_ScrollableGroup* scroller = nullptr;
    Widget_Group* content = nullptr;
    Widget_PushButton* button = nullptr;
    Widget_PushButton* far = nullptr;
    Vector2 mSavedScreen;
};

} // namespace

TEST_F(ScrollableGroupTest, LimitsComeFromTheSizes)
{
    // The vertical range is half the size difference each way, (1000 - 400) / 2 = 300. The widths
    // are equal, so the horizontal range is 0.
    EXPECT_EQ(scroller->mMaxOffset, Vector2(0, 300));
    EXPECT_EQ(scroller->mMinOffset, Vector2(0, -300));
    EXPECT_FLOAT_EQ(scroller->mDragThreshold, 320.0f * 0.026041668f);
}

TEST_F(ScrollableGroupTest, MaskedDragStopsOncePastTheOverscrollLimit)
{
    // The direction has the opposite sign to the offset: -1 selects the top of the list, where the
    // offset is at its maximum.
    scroller->snapTo(Vector2(0, -1));
    EXPECT_EQ(scroller->mOffset, Vector2(0, 300)) << "the top of the list at the top of the window";
    FingerInfo info = fingerAt(Vector2(160, 100));
    ASSERT_TRUE(scroller->acceptNewFingerEntered(0, &info));
    for (int i = 0; i < 50; ++i)
    {
        moveFinger(info, info.curPos + Vector2(7, 10));
        scroller->releaseFingerMoved(0, &info);
    }
    EXPECT_EQ(scroller->mOffset.x, 0.0f) << "horizontal motion is masked";
    // Past the edge each move of 10 adds 5. From 490 a whole step would reach exactly 500, which
    // is still allowed; from 495 it would reach 505, more than 200 past the edge, so the list
    // stays there.
    EXPECT_EQ(scroller->mOffset.y, 495.0f) << "half speed past the edge, held once more than 200 past";
}

TEST_F(ScrollableGroupTest, ReleasedOvershootSpringsBackByHalves)
{
    scroller->mOffset = Vector2(0, 340);
    Widget::WidgetActionRet ret;
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i)
    {
        scroller->update(kFrame, ret);
        seen.push_back(scroller->mOffset.y);
    }
    EXPECT_EQ(seen, (std::vector<float>{320.0f, 310.0f, 305.0f, 302.5f, 300.0f}));
    // Each update places the group with the offset it had before springing back, so the group
    // shows 302.5 while the offset is already 300.
    EXPECT_EQ(content->getWorldPosition2D(), Vector2(160, 240 + 302.5f)) << "the group follows one update late";
}

TEST_F(ScrollableGroupTest, SnapToAMemberStaysWithinTheLimits)
{
    // The member lies 400 below the window's centre, so centring it would take an offset of -400.
    scroller->snapTo(4);
    EXPECT_EQ(scroller->mOffset, Vector2(0, -300)) << "400 wanted, limited to 300";
    scroller->snapTo(3);
    EXPECT_EQ(scroller->mOffset, Vector2(0, 0));
    scroller->snapTo(99);
    EXPECT_EQ(scroller->mOffset, Vector2(0, 0)) << "an id that names no member changes nothing";
}

TEST_F(ScrollableGroupTest, NarrowerAxisHasNoRange)
{
    Widget_ScrollableGroup wide(9, Vector2(0, 0), Vector2(500, 100));
    Widget_Group small(10, Vector2(0, 0), Vector2(300, 400));
    wide.setGroup(&small);
    // The content is narrower than the window, so the horizontal range is 0 and not negative.
    // Vertically (400 - 100) / 2 gives 150.
    EXPECT_EQ(wide.mMaxOffset, Vector2(0, 150));
    EXPECT_EQ(wide.mMinOffset, Vector2(0, -150));
    wide.snapTo(Vector2(1, 1));
    EXPECT_EQ(wide.mOffset, Vector2(0, -150));
}

TEST_F(ScrollableGroupTest, ShortMovesStayWithTheButtonAndLongOnesAreTakenOver)
{
    manager.touchDown(0, Vector2(160, 240));
    manager.update(kFrame);
    ASSERT_EQ(button->mHighlighted, true);
    manager.touchMoved(0, Vector2(160, 246), Vector2(160, 240));
    manager.update(kFrame);
    EXPECT_EQ(manager.getFinger(0)->widget, button) << "6 units is below the threshold of 8.3";
    manager.touchMoved(0, Vector2(160, 270), Vector2(160, 246));
    manager.update(kFrame);
    EXPECT_EQ(manager.getFinger(0)->widget, scroller);
    manager.touchMoved(0, Vector2(160, 250), Vector2(160, 270));
    manager.update(kFrame);
    // Only the 20 units moved after the takeover count; the 30 units that led up to it do not
    // scroll the list.
    EXPECT_EQ(scroller->mOffset.y, -20.0f);
    manager.touchUp(0, Vector2(160, 250));
    manager.update(kFrame);
    EXPECT_TRUE(screen.events.empty()) << "the button was not clicked";
    // -1 means that the scroller holds no finger.
    EXPECT_EQ(scroller->mFingerId, -1);
}

TEST_F(ScrollableGroupTest, ZeroTimeStepKeepsTheSpeedFinite)
{
    FingerInfo info = fingerAt(Vector2(160, 100));
    ASSERT_TRUE(scroller->acceptNewFingerEntered(0, &info));
    moveFinger(info, Vector2(160, 90));
    scroller->releaseFingerMoved(0, &info);
    Widget::WidgetActionRet ret;
    // With dt 0, dividing the 10 units moved by the elapsed time would give an infinite speed.
    scroller->update(0.0f, ret);
    EXPECT_TRUE(std::isfinite(scroller->mVelocity.y));
}
