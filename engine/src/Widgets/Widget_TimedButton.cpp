/*
 * A button with a countdown that presses start and pause. A press only sets flags; the next update
 * reports it, takes dt off the time and disables the button once the time is used up. Drawing
 * shows the share left as a coloured segment and the share gone as a dark one. The button begins
 * disabled, so it needs setEnabled and some time left before a press can start it.
 */
#include "Widgets/Widget_TimedButton.h"

#include "Graphics/CircleHelper.h"
#include "Widgets/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Orvel
{

namespace
{
constexpr float kRadiansToDegrees = 57.295776f;
}

Widget_TimedButton::Widget_TimedButton(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_TIMED_BUTTON, pos, size, WO_PORTRAIT_UP, 1)
{
    init();
}

void Widget_TimedButton::init()
{
    mButtonEnabled = mRunning = mPendingPress = false;
    mTimeLeft = 0.0f;
    mElapsedColor = Color(0.0f, 0.0f, 0.0f, 0.6f);
    mRemainingColor = Color(0.5f, 0.45f, 0.15f, 0.5f);
}

void Widget_TimedButton::setActiveTexture(SharedPtr<Texture> texture)
{
    mActiveTexture = texture;
    if (texture)
        mActiveRect = usedTextureRect(*texture);
}

void Widget_TimedButton::setInactiveTexture(SharedPtr<Texture> texture)
{
    mInactiveTexture = texture;
    if (texture)
        mInactiveRect = usedTextureRect(*texture);
}

void Widget_TimedButton::setTimeLeft(float seconds)
{
    // The negated test turns NaN into 0 as well. The upper limit holds only when mMaxTime is
    // positive: with 30, a value of 45 becomes 30.
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    if (mMaxTime > 0.0f && seconds > mMaxTime)
        seconds = mMaxTime;
    mTimeLeft = seconds;
}

float Widget_TimedButton::getFractionLeft() const
{
    return mMaxTime > 0.0f ? mTimeLeft / mMaxTime : 0.0f;
}

void Widget_TimedButton::setEnabled(bool enabled)
{
    mButtonEnabled = enabled;
    // The time left is kept, and enabling again does not resume the countdown: that takes a new
    // press.
    if (!enabled)
        mRunning = false;
}

void Widget_TimedButton::reset()
{
    mPendingPress = false;
}

bool Widget_TimedButton::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    if (!mButtonEnabled)
        return false;
    if (mRunning)
    {
        mRunning = false;
        mPendingPress = true;
    }
    else if (mTimeLeft > 0.0f)
    {
        mRunning = true;
        mPendingPress = true;
    }
    // With no time left the press starts nothing, yet it is still taken.
    return true;
}

bool Widget_TimedButton::update(float dt, WidgetActionRet& ret)
{
    // A press that pauses still gets one pass, so that it is reported; that pass takes off its dt
    // as well.
    if (!mRunning && !mPendingPress)
        return false;
    ret.valBool = mPendingPress;
    mPendingPress = false;
    mTimeLeft -= dt;
    if (mTimeLeft <= 0.0f)
    {
        mTimeLeft = 0.0f;
        mRunning = false;
        mButtonEnabled = false;
    }
    // Runs from 0 to 15, one step per pass; draw lights the disc below 3, so for 3 passes in 16.
    mBlinkCounter = mBlinkCounter + 1 > 15 ? 0 : mBlinkCounter + 1;
    ret.valInt1 = mRunning ? 1 : 0;
    ret.valFloat1 = mTimeLeft;
    ret.valFloat2 = getFractionLeft();
    return true;
}

void Widget_TimedButton::draw(SpriteBatch* batch)
{
    const Vector2 centre = getWorldPosition2D() + mDrawOffset;
    const float radians = _getAngle();
    const float degrees = radians * kRadiansToDegrees;
    const float fraction = getFractionLeft();
    const float width = getSize().x;
    const SharedPtr<Texture>& texture = mButtonEnabled ? mActiveTexture : mInactiveTexture;
    const Rect& rect = mButtonEnabled ? mActiveRect : mInactiveRect;
    if (texture)
    {
        if (mButtonEnabled)
            CircleHelper::drawFilledCircleSegment(centre, degrees, 0.5f * width + 4.0f, fraction * 360.0f, false,
                                                  mRemainingColor);
        batch->drawQuad(mLayer, texture, centre, radians, getSize(), rect, Color::White, VCBM_MODULATE);
        // The circles below do not go through the batch, so the quad has to be put out first for
        // them to lie on top.
        batch->flush();
        batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    }
    if (mButtonEnabled)
    {
        if (mRunning && mBlinkCounter < 3)
            CircleHelper::drawFilledCircleSegment(centre, degrees, 0.5f * width, 360.0f, true,
                                                  Color(0.4f, 0.4f, 0.0f, 0.4f));
        CircleHelper::drawFilledCircleSegment(centre, degrees + 180.0f, 0.5f * width, (1.0f - fraction) * 360.0f, true,
                                              mElapsedColor);
    }
    Widget::draw(batch);
}

} // namespace Orvel
