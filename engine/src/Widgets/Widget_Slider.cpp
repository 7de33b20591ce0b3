/*
 * Maps a handle dragged along a track to a value between mMinValue and mMaxValue. mPosition holds
 * the unrounded fraction of the track, while getValue() and the drawn handle use the value cut to
 * a multiple of mResolution. Drag steps set mValueChanged, and the next update() reports the value
 * once and passes it to the linked set.
 */
#include "Widgets/Widget_Slider.h"

#include <cmath>

#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ScrollableSet.h"
#include "Graphics/SpriteBatch.h"
#include "WidgetFrameMath.h"

namespace Orvel
{

using namespace WidgetFrame;

namespace
{

// A partial step counts as a whole one: a range of 1 with a resolution of 0.3 gives 4.
int initialStepCount(float minValue, float maxValue, float resolution)
{
    return truncOr(std::ceil(safeDivide(maxValue - minValue, resolution, 0.0f)), 0);
}

} // namespace

// Members are initialised in the order of their declaration, so the range and resolution must be
// declared before mStepCount.
Widget_Slider::Widget_Slider(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_SLIDER, pos, size, WO_PORTRAIT_UP, 1)
    , mStepCount(initialStepCount(mMinValue, mMaxValue, mResolution))
{
}

Widget_Slider::~Widget_Slider() = default;

void Widget_Slider::setHandleSize(Vector2 size)
{
    mHandleSize = size;
    // The handle's centre travels this far, which keeps its ends on the track: a track of 200 with
    // a handle of 20 leaves 180.
    mSlideLength = getSize() - size;
}

float Widget_Slider::getValue() const
{
    const float raw = mMinValue + mPosition * (mMaxValue - mMinValue);
    if (mResolution == 0.0f)
        return raw;
    // Truncation goes towards zero, so with a resolution of 0.25 a raw 0.6 becomes 0.5.
    return mResolution * std::trunc(raw / mResolution);
}

// Does not limit the value to the range, so callers do that first. It leaves mValueChanged alone,
// so a set writing its scroll position here does not get it back through sliderMoved().
void Widget_Slider::setValue(float value)
{
    const float quantised = mResolution == 0.0f ? value : mResolution * std::trunc(value / mResolution);
    mPosition = safeDivide(quantised - mMinValue, mMaxValue - mMinValue, 0.0f);
}

float Widget_Slider::getDrawnFraction() const
{
    return safeDivide(getValue() - mMinValue, mMaxValue - mMinValue, 0.0f);
}

Color Widget_Slider::_drawColor() const
{
    return mEnabled ? Color(255, 255, 255, 255) : Color(96, 96, 96, 96);
}

void Widget_Slider::draw(SpriteBatch* batch)
{
    const float angle = _getAngle();
    const Vector2 direction(std::cos(angle), std::sin(angle));
    const Vector2 world = getWorldPosition2D();
    const Color colour = _drawColor();
    if (mTrackTexture)
        batch->drawQuad(mLayer, mTrackTexture, world + mDrawOffset, angle, getSize(), usedTextureRect(*mTrackTexture),
                        colour);
    if (mShowSteps && mStepTexture)
    {
        // With no step interval the single tick sits at the start of the track.
        const float intervals = mStepCount > 0 ? static_cast<float>(mStepCount) : 1.0f;
        const int lastTick = mStepCount > 0 ? mStepCount : 0;
        for (int i = 0; i <= lastTick; ++i)
        {
            // A length of 180 with 4 intervals puts the ticks at -90, -45, 0, 45 and 90 from the
            // centre.
            const float s = mSlideLength.x * (static_cast<float>(i) / intervals - 0.5f);
            batch->drawQuad(mLayer, mStepTexture, world + direction * s, angle, mStepSize,
                            usedTextureRect(*mStepTexture), colour);
        }
        if (mLineTexture)
        {
            const float first = -0.5f * mSlideLength.x;
            const float last = mSlideLength.x * (static_cast<float>(lastTick) / intervals - 0.5f);
            batch->drawQuad(mLayer, mLineTexture, world + direction * (0.5f * (first + last)), angle,
                            Vector2(last - first, mStepSize.y / 3.0f), usedTextureRect(*mLineTexture), colour);
        }
    }
    if (mHandleTexture)
    {
        const float h = mSlideLength.x * (getDrawnFraction() - 0.5f);
        batch->drawQuad(mLayer, mHandleTexture, world + mDrawOffset + direction * h, angle + mHandleAngle, mHandleSize,
                        usedTextureRect(*mHandleTexture), colour);
    }
}

void Widget_Slider::reset()
{
    Widget::reset();
    mFinger = nullptr;
}

bool Widget_Slider::update(float dt, WidgetActionRet& ret)
{
    (void)dt;
    if (!mValueChanged)
        return false;
    mValueChanged = false;
    ret.valFloat1 = getValue();
    if (mLinkedSet)
        mLinkedSet->sliderMoved(this);
    return true;
}

bool Widget_Slider::acceptNewFingerDown(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    if (!mEnabled || mFinger)
        return false;
    mFinger = info;
    const float angle = _getAngle();
    const float d = mSlideLength.x * (getDrawnFraction() - 0.5f);
    const Vector2 centre = getWorldPosition2D() + Vector2(std::cos(angle) * d, std::sin(angle) * d);
    mGrabOffset = info->curPos - centre;
    // A touch near the handle keeps its distance from the handle's centre, so the handle does not
    // jump. Farther away than the handle's size on either axis, the distance is dropped and the
    // handle heads for the finger.
    if (std::fabs(mGrabOffset.x) > mHandleSize.x || std::fabs(mGrabOffset.y) > mHandleSize.y)
        mGrabOffset = Vector2(0.0f, 0.0f);
    _dragStep();
    return true;
}

bool Widget_Slider::acceptNewFingerEntered(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // A finger that went down elsewhere cannot take hold of the slider by moving onto it.
    return false;
}

void Widget_Slider::_dragStep()
{
    if (!mFinger)
        return;
    // A track without length has no position to drag to.
    const float halfLength = mSlideLength.x * 0.5f;
    if (halfLength == 0.0f)
        return;
    const float b = -baseAngle(mOrientation);
    const Vector2 p = mFinger->curPos - mGrabOffset - getWorldPosition2D();
    const float along = std::cos(b) * p.x - std::sin(b) * p.y;
    // With a half length of 90, a finger 45 past the centre gives 0.5 and a target of 0.75; beyond
    // the ends the result stays at 0 or 1.
    const float e = limited(safeDivide(along, halfLength, 0.0f), -1.0f, 1.0f);
    float target = e * 0.5f + 0.5f;
    const float range = mMaxValue - mMinValue;
    if (mMaxValueChange > 0.0f && range != 0.0f)
    {
        // Caps the movement of each call: a change of 10 in a range of 100 allows 0.1 of the
        // track.
        const float step = std::fabs(mMaxValueChange / range);
        target = limited(target, mPosition - step, mPosition + step);
    }
    mPosition = target;
    mValueChanged = true;
}

bool Widget_Slider::releaseFingerMoved(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    _dragStep();
    return false;
}

bool Widget_Slider::releaseFingerStayed(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // Repeating the step lets a capped handle catch up with a finger that has stopped.
    _dragStep();
    return false;
}

void Widget_Slider::releaseFingerUp(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    mFinger = nullptr;
}

bool Widget_Slider::releaseFingerLeft(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    // The drag goes on outside the widget.
    _dragStep();
    return mFinger == nullptr;
}

void Widget_Slider::notifyFingerLost(int fingerId, FingerInfo* info)
{
    (void)fingerId;
    (void)info;
    mFinger = nullptr;
}

} // namespace Orvel
