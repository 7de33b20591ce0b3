/*
 * Turns finger movement into the position of an endless wheel, drawn by sliding its texture.
 * Finger callbacks add movement along the wheel's axis to mPosition, and update() derives a
 * smoothed velocity while the finger is held, then lets the wheel run on with damping. mPosition
 * has no limits and also sets the texture offset in both drawing methods.
 */
#include "Widgets/Widget_SlideWheel.h"

#include <cmath>

#include "Graphics/SpriteBatch.h"
#include "Math/Rect.h"

namespace Orvel
{

Widget_SlideWheel::Widget_SlideWheel(int id, const Vector2& pos, const Vector2& size)
    : Widget(id, WT_SLIDEWHEEL, pos, size, WO_PORTRAIT_UP, 1)
{
}

// Uneven padding shifts the centre as well as shrinking the quad: left 10 and right 4 take 14 off
// the width and move the centre by 3.
void Widget_SlideWheel::setPadding(float left, float right, float top, float bottom)
{
    mPaddingSize = Vector2(left + right, top + bottom);
    mPaddingOffset = Vector2((left - right) * 0.5f, (top - bottom) * 0.5f);
}

// Projects the movement onto the wheel's own vertical axis, so a rotated wheel still turns along
// its length. At angle 0, a move of (3, 10) adds 10.
void Widget_SlideWheel::_dragStep(const FingerInfo& finger)
{
    const float angle = _getAngle();
    const Vector2 moved = finger.curPos - finger.lastPos;
    mLastDelta = -std::sin(angle) * moved.x + std::cos(angle) * moved.y;
    mPosition += mLastDelta;
}

void Widget_SlideWheel::reset()
{
    mFinger = nullptr;
}

// The velocity moves 80% of the way to each new measurement: from 0, two passes measuring 100 give
// 80, then 96. Position and velocity are reported only while the finger is held, not during the
// glide.
bool Widget_SlideWheel::update(float dt, WidgetActionRet& ret)
{
    if (mFinger)
    {
        // A pass without elapsed time has no speed to measure: the velocity stays as it was.
        if (dt > 0.0f)
            mVelocity += (mLastDelta / dt - mVelocity) * 0.8f;
        ret.valFloat1 = mPosition;
        ret.valFloat2 = mVelocity;
        return true;
    }
    mVelocity *= mDamping;
    mPosition += mVelocity * dt;
    return false;
}

bool Widget_SlideWheel::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (mFinger)
        return false;
    mFinger = info;
    mLastDelta = 0.0f;
    return true;
}

bool Widget_SlideWheel::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (mFinger)
        return false;
    mFinger = info;
    return true;
}

bool Widget_SlideWheel::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (info && info == mFinger)
        _dragStep(*info);
    return false;
}

bool Widget_SlideWheel::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    // A resting finger also takes a drag step, so mLastDelta is measured again instead of keeping
    // the last movement.
    return releaseFingerMoved(fingerId, info);
}

void Widget_SlideWheel::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (info == mFinger)
        mFinger = nullptr;
}

bool Widget_SlideWheel::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (info && info == mFinger)
    {
        // The final movement has to be added before the finger is dropped.
        _dragStep(*info);
        mFinger = nullptr;
    }
    return true;
}

void Widget_SlideWheel::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (info == mFinger)
        mFinger = nullptr;
}

void Widget_SlideWheel::_drawFlat(SpriteBatch* batch, float angle)
{
    const Rect uv(0.0f, mPosition * mUVPerUnit, mUVScale.x, mUVScale.y);
    batch->drawQuad(mLayer, mTexture, getWorldPosition2D() + mPaddingOffset, angle, getSize() - mPaddingSize, uv,
                    Color::White);
}

void Widget_SlideWheel::_drawWarped(SpriteBatch* batch, float angle)
{
    const Vector2 size = getSize();
    const float height = size.y - mPaddingOffset.y;
    const Vector2 origin = getWorldPosition2D() + mPaddingOffset;
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    float previousV = 0.0f;
    float reached = 0.0f;
    for (int i = 1; i <= kWarpStrips; ++i)
    {
        const float f = static_cast<float>(i) * 0.0625f;
        const float v = -mUVScale.y * f;
        const Rect uv(0.0f, previousV - mPosition * mUVPerUnit, 1.0f, previousV - v);
        // Each strip takes an equal share of the texture, but its height follows a sine, which
        // gives the look of a curved surface. The first strip covers about 1% of the height and
        // the eighth almost 10%.
        const float next = (std::sin(f * 3.1415927f - 1.570796f) * 0.5f + 0.5f) * height;
        // Strips are stacked from y = size.y / 2 towards smaller y, and this is the centre of the
        // current one before rotation.
        const Vector2 local(0.0f, size.y * 0.5f - (reached + (next - reached) * 0.5f));
        const Vector2 turned(local.x * cosA - local.y * sinA, local.x * sinA + local.y * cosA);
        batch->drawQuad(mLayer, mTexture, origin + turned, angle, Vector2(size.x - mPaddingSize.x, next - reached), uv,
                        Color::White);
        previousV = v;
        reached = next;
    }
}

void Widget_SlideWheel::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    if (mWarpUV)
        _drawWarped(batch, angle);
    else
        _drawFlat(batch, angle);
    Widget::draw(batch);
}

} // namespace Orvel
