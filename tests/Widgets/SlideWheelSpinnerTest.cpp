// Slide wheel and spinner: drag steps, velocity while held, coasting and settling after release.
#include <gtest/gtest.h>

#include <cmath>

#include "Widgets/Widget_SlideWheel.h"
#include "Widgets/Widget_Spinner.h"

using namespace Orvel;

namespace
{

// Feeds hand-made finger movements to a linear wheel and a round spinner and checks the position
// or angle, the velocity and what update reports. A move event changes the position or angle at
// once, while update derives the velocity from the movement and the time step. While a finger is
// held, update returns true and fills in both values; after release it returns false and the
// widget coasts on its last velocity, losing 5 % per update. The helper here must save the old
// position before replacing it, because the widgets need both, and calling it with an unchanged
// position describes a finger at rest.
void moveFinger(FingerInfo& finger, Vector2 to)
{
    finger.lastPos = finger.curPos;
    finger.curPos = to;
}

} // namespace

TEST(SlideWheelWidget, FollowsOnlyTheAxisOfItsOrientation)
{
    Widget_SlideWheel wheel(1, Vector2(100, 100), Vector2(60, 200));
    FingerInfo finger;
    finger.curPos = finger.lastPos = Vector2(100, 100);
    ASSERT_TRUE(wheel.acceptNewFingerDown(0, &finger));
    EXPECT_FALSE(wheel.acceptNewFingerDown(1, &finger)) << "one finger at a time";
    moveFinger(finger, Vector2(140, 100));
    EXPECT_FALSE(wheel.releaseFingerMoved(0, &finger));
    EXPECT_FLOAT_EQ(wheel.mPosition, 0.0f) << "horizontal movement";
    moveFinger(finger, Vector2(140, 125));
    wheel.releaseFingerMoved(0, &finger);
    // Only the vertical 25 counts; the 40 units moved sideways earlier leave nothing behind.
    EXPECT_NEAR(wheel.mPosition, 25.0f, 1e-4f);

    // A quarter turn of the node makes the horizontal axis the wheel's.
    Widget_SlideWheel turned(2, Vector2(0, 0), Vector2(60, 200));
    turned.setRotation(90.0f);
    finger.curPos = finger.lastPos = Vector2(0, 0);
    ASSERT_TRUE(turned.acceptNewFingerDown(0, &finger));
    moveFinger(finger, Vector2(10, 0));
    turned.releaseFingerMoved(0, &finger);
    // The sign follows from the rotation: on a wheel turned by 90 degrees, a move to the right
    // counts as negative.
    EXPECT_NEAR(turned.mPosition, -10.0f, 1e-4f);
}

TEST(SlideWheelWidget, HeldVelocityEasesAndReleasedWheelCoastsToRest)
{
    Widget_SlideWheel wheel(1, Vector2(100, 100), Vector2(60, 200));
    FingerInfo finger;
    finger.curPos = finger.lastPos = Vector2(100, 100);
    wheel.acceptNewFingerDown(0, &finger);
    Widget::WidgetActionRet ret;
    moveFinger(finger, Vector2(100, 110));
    wheel.releaseFingerMoved(0, &finger);
    // 10 units in 0.1 s is a raw speed of 100. Held velocity covers 80 % of the difference per
    // update, so it goes from 0 to 80.
    ASSERT_TRUE(wheel.update(0.1f, ret));
    EXPECT_FLOAT_EQ(ret.valFloat1, 10.0f);
    EXPECT_FLOAT_EQ(ret.valFloat2, 80.0f) << "80 % of the way to 100 units per second";
    // The finger stops: the velocity falls to 20 %, then 4 % of its value.
    moveFinger(finger, Vector2(100, 110));
    wheel.releaseFingerStayed(0, &finger);
    wheel.update(0.1f, ret);
    // The raw speed is now 0, so only a fifth of the old velocity remains: 80 * 0.2 = 16, and then
    // 3.2.
    EXPECT_FLOAT_EQ(ret.valFloat2, 16.0f);
    wheel.update(0.1f, ret);
    EXPECT_FLOAT_EQ(ret.valFloat2, 3.2f);

    // A pass without elapsed time keeps the velocity finite.
    wheel.update(0.0f, ret);
    EXPECT_FLOAT_EQ(ret.valFloat2, 3.2f);

    wheel.releaseFingerUp(0, &finger);
    const float start = wheel.mPosition;
    EXPECT_FALSE(wheel.update(0.5f, ret)) << "no report while coasting";
    EXPECT_FLOAT_EQ(wheel.mVelocity, 3.2f * 0.95f);
    // The velocity is reduced before it is applied, so this update moves 3.04 * 0.5 = 1.52 and not
    // 1.6.
    EXPECT_FLOAT_EQ(wheel.mPosition, start + 3.2f * 0.95f * 0.5f);
    // 0.95 to the power of 400 is about 1.2e-9, which brings 3.04 far below the limit checked
    // next.
    for (int i = 0; i < 400; ++i)
        wheel.update(1.0f / 60.0f, ret);
    EXPECT_LT(std::fabs(wheel.mVelocity), 1e-6f) << "settles";
    EXPECT_TRUE(std::isfinite(wheel.mPosition));
}

TEST(SpinnerWidget, TakesOnlyFingersInsideItsCircle)
{
    Widget_Spinner spinner(1, Vector2(100, 100), Vector2(100, 100));
    FingerInfo corner;
    // The corner lies 45 units off on both axes, about 63.6 from the centre, while the accepted
    // finger below is only 30 away.
    corner.curPos = Vector2(145, 145); // inside the box, outside the circle of radius 50
    EXPECT_FALSE(spinner.acceptNewFingerDown(0, &corner));
    EXPECT_FALSE(spinner.acceptNewFingerEntered(0, &corner));
    FingerInfo inside;
    inside.curPos = Vector2(130, 100);
    EXPECT_TRUE(spinner.acceptNewFingerEntered(1, &inside));
    EXPECT_FALSE(spinner.acceptNewFingerDown(2, &inside)) << "already held";
}

TEST(SpinnerWidget, DragStepsTurnWithSignAndAtMostAQuarterTurn)
{
    struct Case
    {
        Vector2 from;
        Vector2 to;
        float degrees;
    };
    // Centre (100, 100). Screen y grows downwards.
    const Case cases[] = {
        {Vector2(130, 100), Vector2(100, 130), 90.0f}, // positive cross product: positive angle
        {Vector2(100, 130), Vector2(130, 100), -90.0f},
        {Vector2(130, 100), Vector2(70, 101), 90.0f}, // nearly half a turn adds only 90
        {Vector2(130, 100), Vector2(130, 100), 0.0f},
        {Vector2(100, 100), Vector2(100, 100), 0.0f}, // on the centre: no direction, no turn
    };
    for (const Case& c : cases)
    {
        // A new spinner for each case keeps the total angle equal to that single step.
        Widget_Spinner spinner(1, Vector2(100, 100), Vector2(100, 100));
        FingerInfo finger;
        finger.curPos = c.from;
        ASSERT_TRUE(spinner.acceptNewFingerDown(0, &finger));
        moveFinger(finger, c.to);
        spinner.releaseFingerMoved(0, &finger);
        EXPECT_NEAR(spinner.mTotalAngle, c.degrees, 1e-3f) << c.to.x << "," << c.to.y;
        EXPECT_TRUE(std::isfinite(spinner.mTotalAngle));
    }
}

TEST(SpinnerWidget, ReleasedSpinnerCoastsAndSettles)
{
    Widget_Spinner spinner(1, Vector2(100, 100), Vector2(100, 100));
    FingerInfo finger;
    finger.curPos = Vector2(130, 100);
    spinner.acceptNewFingerDown(0, &finger);
    moveFinger(finger, Vector2(100, 130));
    spinner.releaseFingerMoved(0, &finger);
    Widget::WidgetActionRet ret;
    // 90 degrees in 0.5 s gives 180 at once, unlike the wheel, which eases towards its raw speed.
    ASSERT_TRUE(spinner.update(0.5f, ret));
    EXPECT_NEAR(ret.valFloat1, 90.0f, 1e-3f);
    EXPECT_NEAR(ret.valFloat2, 180.0f, 1e-2f) << "no smoothing";
    EXPECT_TRUE(spinner.update(0.0f, ret));
    EXPECT_NEAR(ret.valFloat2, 180.0f, 1e-2f) << "dt of 0 keeps the last velocity";
    moveFinger(finger, Vector2(100, 130));
    // A finger leaving the spinner ends the hold. No update runs between the last move and this
    // call, so the velocity of 180 survives for the coasting.
    EXPECT_TRUE(spinner.releaseFingerLeft(0, &finger));
    EXPECT_FALSE(spinner.isHeld());
    EXPECT_FALSE(spinner.update(0.1f, ret));
    // As with the wheel, the loss comes first: 180 * 0.95 * 0.1 = 17.1 degrees. The factor is the
    // same for this 0.1 s step as for the wheel's 0.5 s step, so it applies per update and not per
    // second.
    EXPECT_NEAR(spinner.mTotalAngle, 90.0f + 0.1f * 180.0f * 0.95f, 0.01f);
    for (int i = 0; i < 400; ++i)
        spinner.update(1.0f / 60.0f, ret);
    EXPECT_LT(std::fabs(spinner.mVelocity), 1e-5f);
    spinner.init();
    EXPECT_EQ(spinner.mTotalAngle, 0.0f);
}
