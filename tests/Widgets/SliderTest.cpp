// The slider: grabbing the handle, quantised values at the track ends, one event per update pass,
// disabled sliders and degenerate ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Slider.h"
#include "WidgetTestSupport.h"

using namespace Orvel;

namespace
{

// Checks how a slider turns finger positions into a position from 0 to 1 and a stepped value
// between its minimum and maximum. Most tests call the finger methods directly with a local
// FingerInfo, while one sends a touch through the manager to see the event reach the screen.
// Finger calls change the position at once; update only reports that a drag step happened, and
// does so once however many moves came before it. Tests can therefore read position and value
// without running an update.
constexpr float kFrame = 1.0f / 60.0f;

// A 200 x 20 track centred at (160, 100) with a 20 x 20 handle: the handle centre travels 180 units,
// from x 70 to x 250. Values run 0 .. 10 in steps of 0.5.
class SliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slider = new Widget_Slider(7, Vector2(160, 100), Vector2(200, 20));
        // The range and resolution are written straight to the members, so a test may change them
        // again before its first touch.
        slider->mMaxValue = 10.0f;
        slider->mResolution = 0.5f;
        slider->setHandleSize(Vector2(20, 20));
        manager.addWidget(slider, 0);
    }

    FingerInfo finger(Vector2 position) const
    {
        FingerInfo info;
        info.curPos = position;
        info.lastPos = position;
        return info;
    }

    WidgetTest::RecordingScreen screen;
    WidgetManager manager{&screen, Vector2(320, 480)};
    Widget_Slider* slider = nullptr;
};

} // namespace

TEST_F(SliderTest, StartValuesGiveAThousandStepsAndZeroPosition)
{
    Widget_Slider fresh(1, Vector2(0, 0), Vector2(100, 10));
    EXPECT_EQ(fresh.mStepCount, 1000);
    EXPECT_EQ(fresh.mPosition, 0.0f);
    EXPECT_EQ(fresh.getValue(), 0.0f);
    EXPECT_EQ(fresh.getWidgetType(), static_cast<WidgetType>(WT_SLIDER));
}

TEST_F(SliderTest, FingerOnTheHandleKeepsItsHoldPointAndOneBesideItMakesTheHandleJump)
{
    // The handle sits at x 70 (position 0); a finger 5 units right of its centre keeps that offset.
    FingerInfo onHandle = finger(Vector2(75, 102));
    // The handle's centre is at (70, 100), so the finger at (75, 102) is held 5 right of it and 2
    // below.
    ASSERT_TRUE(slider->acceptNewFingerDown(0, &onHandle));
    EXPECT_EQ(slider->mGrabOffset, Vector2(5, 2));
    EXPECT_FLOAT_EQ(slider->mPosition, 0.0f);
    onHandle.curPos = Vector2(165, 102);
    slider->releaseFingerMoved(0, &onHandle);
    // The hold offset is taken off first: the centre goes to 165 - 5 = 160, and (160 - 70) / 180 =
    // 0.5.
    EXPECT_FLOAT_EQ(slider->mPosition, 0.5f);
    slider->releaseFingerUp(0, &onHandle);

    // A finger more than a handle size away moves the handle's centre under it at once.
    slider->setValue(0.0f);
    FingerInfo beside = finger(Vector2(205, 100));
    ASSERT_TRUE(slider->acceptNewFingerDown(1, &beside));
    EXPECT_EQ(slider->mGrabOffset, Vector2(0, 0));
    // (205 - 70) / 180 = 0.75, which on the 0 to 10 range is the value 7.5.
    EXPECT_FLOAT_EQ(slider->mPosition, 0.75f);
    EXPECT_FLOAT_EQ(slider->getValue(), 7.5f);
}

TEST_F(SliderTest, DraggingPastEitherEndHoldsTheEndValue)
{
    // Ten is not a multiple of 3, so the reachable values are 0, 3, 6 and 9. At the right end the
    // position still becomes 1 while the value stays at 9.
    slider->mResolution = 3.0f;
    FingerInfo info = finger(Vector2(160, 100));
    ASSERT_TRUE(slider->acceptNewFingerDown(0, &info));
    info.curPos = Vector2(-500, 100);
    slider->releaseFingerMoved(0, &info);
    EXPECT_EQ(slider->mPosition, 0.0f);
    EXPECT_EQ(slider->getValue(), 0.0f);
    info.curPos = Vector2(900, 100);
    // Leaving the widget keeps the drag going.
    EXPECT_FALSE(slider->releaseFingerLeft(0, &info));
    EXPECT_EQ(slider->mPosition, 1.0f);
    EXPECT_EQ(slider->getValue(), 9.0f) << "the largest multiple of the resolution not above the maximum";
}

TEST_F(SliderTest, TwoMovesInOneFrameRaiseOneEventWithTheFinalValue)
{
    manager.touchDown(0, Vector2(160, 100));
    manager.update(kFrame);
    ASSERT_EQ(screen.events.size(), 1u);
    // The finger lands at the track's centre, so the handle jumps there: (160 - 70) / 180 = 0.5,
    // or 5 on the range.
    EXPECT_FLOAT_EQ(screen.events[0].valFloat1, 5.0f);
    // The manager's own finger record is edited directly, which allows two moves with no update
    // between them.
    FingerInfo* info = slider->mFinger;
    ASSERT_NE(info, nullptr);
    info->curPos = Vector2(200, 100);
    slider->releaseFingerMoved(0, info);
    info->curPos = Vector2(232, 100);
    slider->releaseFingerMoved(0, info);
    Widget::WidgetActionRet ret;
    EXPECT_TRUE(slider->update(kFrame, ret));
    // Only the last position counts: (232 - 70) / 180 = 0.9. The move to 200 leaves no event of
    // its own.
    EXPECT_FLOAT_EQ(ret.valFloat1, 9.0f);
    EXPECT_FALSE(slider->update(kFrame, ret)) << "no second event without a new drag step";
}

TEST_F(SliderTest, DisabledSliderRefusesNewFingersButKeepsDraggingAHeldOne)
{
    FingerInfo held = finger(Vector2(160, 100));
    ASSERT_TRUE(slider->acceptNewFingerDown(0, &held));
    // Disabling affects only the acceptance of new fingers, so the drag already under way still
    // reaches the right end at x 250.
    slider->setEnabled(false);
    held.curPos = Vector2(250, 100);
    slider->releaseFingerMoved(0, &held);
    EXPECT_EQ(slider->mPosition, 1.0f);
    slider->releaseFingerUp(0, &held);
    FingerInfo fresh = finger(Vector2(70, 100));
    EXPECT_FALSE(slider->acceptNewFingerDown(1, &fresh));
    EXPECT_FALSE(slider->acceptNewFingerEntered(1, &fresh));
    EXPECT_EQ(slider->mPosition, 1.0f);
}

TEST_F(SliderTest, SetValueQuantisesWithoutReporting)
{
    slider->setValue(7.8f);
    // Values are rounded down to a step: 7.8 / 0.5 = 15.6 becomes 15 steps, or 7.5, where rounding
    // to the nearest would give 8.
    EXPECT_FLOAT_EQ(slider->getValue(), 7.5f);
    EXPECT_FLOAT_EQ(slider->mPosition, 0.75f);
    Widget::WidgetActionRet ret;
    // A value set by code is not a drag step, so there is nothing to report.
    EXPECT_FALSE(slider->update(kFrame, ret));
}

TEST_F(SliderTest, DegenerateRangesAndTracksStayFinite)
{
    struct Case
    {
        const char* name;
        float minValue, maxValue, resolution;
        Vector2 widgetSize, handleSize;
    };
    // The cases bring the possible divisors to zero: the value range, the resolution and the
    // handle's travel, which is the track length less the handle length. In the first case 0.3
    // also lies outside the range.
    const Case cases[] = {
        {"equal minimum and maximum", 4.0f, 4.0f, 0.5f, Vector2(200, 20), Vector2(20, 20)},
        {"zero resolution", 0.0f, 1.0f, 0.0f, Vector2(200, 20), Vector2(20, 20)},
        {"zero slide length", 0.0f, 1.0f, 0.1f, Vector2(20, 20), Vector2(20, 20)},
        {"zero size everywhere", 0.0f, 0.0f, 0.0f, Vector2(0, 0), Vector2(0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Widget_Slider degenerate(1, Vector2(50, 50), c.widgetSize);
        degenerate.mMinValue = c.minValue;
        degenerate.mMaxValue = c.maxValue;
        degenerate.mResolution = c.resolution;
        degenerate.setHandleSize(c.handleSize);
        degenerate.setValue(0.3f);
        EXPECT_TRUE(std::isfinite(degenerate.mPosition));
        FingerInfo info = finger(Vector2(60, 50));
        // The result is not checked, because a slider of no size need not accept the finger; the
        // values must stay finite either way.
        degenerate.acceptNewFingerDown(0, &info);
        info.curPos = Vector2(90, 55);
        degenerate.releaseFingerMoved(0, &info);
        EXPECT_TRUE(std::isfinite(degenerate.mPosition));
        EXPECT_TRUE(std::isfinite(degenerate.getValue()));
        EXPECT_TRUE(std::isfinite(degenerate.getDrawnFraction()));
    }
}

// With a largest change per update, a finger at the far end draws the handle along one step a
// drag update, and the handle stops under the finger.
TEST_F(SliderTest, ALargestChangePerUpdateDrawsTheHandleAlongStepByStep)
{
    // No resolution means no rounding to steps, so the values show the change limit alone.
    slider->mResolution = 0.0f;
    slider->setMaxValueChange(1.0f); // a tenth of the 0 .. 10 range
    FingerInfo info = finger(Vector2(70, 100));
    ASSERT_TRUE(slider->acceptNewFingerDown(0, &info));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    info.curPos = Vector2(250, 100);
    std::vector<float> values;
    for (int update = 0; update < 12; ++update)
    {
        // The finger rests at the far end, yet each stayed call brings the handle one unit closer.
        slider->releaseFingerStayed(0, &info);
        values.push_back(slider->getValue());
    }
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], std::min(10.0f, static_cast<float>(i + 1)), 1e-4f) << "update " << i;
    slider->releaseFingerUp(0, &info);
}
