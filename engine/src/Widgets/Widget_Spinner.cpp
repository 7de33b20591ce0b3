/*
 * A wheel that one finger turns and that coasts on after release. A finger that goes down or
 * slides in within the circle is held in mFinger, and each of its moves adds the angle swept
 * around the centre to mTotalAngle. While it is held, update makes a velocity of the last step and
 * reports angle and velocity; with none held it lets the velocity decay and reports nothing.
 * Angles are kept in degrees and become radians only for drawing.
 */
#include "Widgets/Widget_Spinner.h"

#include <algorithm>
#include <cmath>

#include "Graphics/CircleHelper.h"
#include "Graphics/SpriteBatch.h"

namespace Orvel
{

namespace
{

constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

constexpr float kShortestArm = 1e-8f;

// Scaled to length 1 when it is longer than kShortestArm; left as it is otherwise.
Vector2 directionOf(const Vector2& v)
{
    const float length = v.length();
    return length > kShortestArm ? v * (1.0f / length) : v;
}

} // namespace

Widget_Spinner::Widget_Spinner(int id, const Vector2& pos, const Vector2& size)
    : Widget(id, WT_SPINNER, pos, size, WO_PORTRAIT_UP, 1)
{
    init();
}

void Widget_Spinner::init()
{
    mRingColor = Color(0.5f, 0.45f, 0.15f, 0.5f);
    mVelocity = 0.0f;
    mDamping = 0.95f;
    mTotalAngle = 0.0f;
    mLastDelta = 0.0f;
    mFinger = nullptr;
}

void Widget_Spinner::setTexture(SharedPtr<Texture> texture)
{
    mTexture = texture;
    if (texture)
        mTextureRect = Rect(texture->minUV_, texture->maxUV_ - texture->minUV_);
}

void Widget_Spinner::_dragStep(const FingerInfo& finger)
{
    const Vector2 centre = getWorldPosition2D();
    const Vector2 armNow = finger.curPos - centre;
    const Vector2 armBefore = finger.lastPos - centre;
    // A finger on the centre has no direction to turn from or to: the step turns by nothing rather
    // than by the quarter turn that the dot product of a zero arm would give.
    if (armNow.length() <= kShortestArm || armBefore.length() <= kShortestArm)
    {
        mLastDelta = 0.0f;
        return;
    }
    const Vector2 u = directionOf(armNow);
    const Vector2 w = directionOf(armBefore);
    // Rounding can push the dot product just past 1, where acos gives NaN. The lower bound caps a
    // step at 90 degrees, so a half turn between two positions counts as 90.
    const float k = std::clamp(u.x * w.x + u.y * w.y, 0.0f, 1.0f);
    const float s = u.x * w.y - u.y * w.x;
    // From arm (1, 0) to arm (0, 1) s is -1 and k is 0, so the step is +90; the way back gives
    // -90.
    const float sign = s >= 0.0f ? -1.0f : 1.0f;
    mLastDelta = sign * std::acos(k) * kRadiansToDegrees;
    mTotalAngle += mLastDelta;
}

void Widget_Spinner::reset()
{
    // Angle and velocity stay, so a wheel let go this way coasts on.
    mFinger = nullptr;
}

bool Widget_Spinner::update(float dt, WidgetActionRet& ret)
{
    if (mFinger)
    {
        // A pass without elapsed time has no speed to measure: the velocity stays as it was.
        if (dt > 0.0f)
            mVelocity = mLastDelta / dt;
        ret.valFloat1 = mTotalAngle;
        ret.valFloat2 = mVelocity;
        return true;
    }
    // Damping applies once per call, whatever dt is: 100 degrees per second with a dt of 0.1 drops
    // to 95 and turns the wheel by 9.5.
    mVelocity *= mDamping;
    mTotalAngle += mVelocity * dt;
    return false;
}

bool Widget_Spinner::_takeIfInside(FingerInfo* info)
{
    if (mFinger || !info)
        return false;
    // Half the width is the radius; the height plays no part.
    if ((info->curPos - getWorldPosition2D()).length() > getSize().x * 0.5f)
        return false;
    mFinger = info;
    return true;
}

bool Widget_Spinner::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    return _takeIfInside(info);
}

bool Widget_Spinner::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    return _takeIfInside(info);
}

bool Widget_Spinner::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (info && info == mFinger)
        _dragStep(*info);
    return false;
}

bool Widget_Spinner::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    // A resting finger has to refresh mLastDelta too, or update would go on measuring speed from
    // the last real move.
    return releaseFingerMoved(fingerId, info);
}

void Widget_Spinner::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (info == mFinger)
        mFinger = nullptr;
}

bool Widget_Spinner::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (info && info == mFinger)
    {
        // The last stretch counts before the finger is dropped, unlike in releaseFingerUp.
        _dragStep(*info);
        mFinger = nullptr;
    }
    return true;
}

void Widget_Spinner::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (info == mFinger)
        mFinger = nullptr;
}

void Widget_Spinner::draw(SpriteBatch* batch)
{
    if (mTexture)
    {
        const Vector2 centre = getWorldPosition2D() + mDrawOffset;
        batch->drawQuad(mLayer, mTexture, centre, _getAngle() + mTotalAngle * kDegreesToRadians, getSize(),
                        mTextureRect, Color::White);
        if (mFinger)
            CircleHelper::drawFilledCircleSegment(centre, 0.0f, getSize().x * 0.48f, 360.0f, false, mRingColor);
    }
    Widget::draw(batch);
}

} // namespace Orvel
