/*
 * Moves a quad of screen size in from one side to the centre, holds it there for the pause, then
 * moves it out. setup fixes the start, middle and end points, update eases mCurrentPos along the
 * two legs, and draw paints the quad there. Points are given as fractions of the screen, so a
 * centre at 1.5 or -0.5 puts the quad just outside.
 */
#include "ScreenManagement/Transition_Wipe.h"

#include <cmath>

#include "Math/ScreenCoord.h"
#include "ScreenUnits.h"

namespace Orvel
{
namespace
{
constexpr float kPi = 3.1415927f;

// Has no clamp, so callers must keep x within 0..1: 0.25 gives about 0.146 and 0.5 gives 0.5.
float easeInOut(float x)
{
    return (1.0f - std::cos(kPi * x)) * 0.5f;
}

Vector2 lerp(const Vector2& a, const Vector2& b, float e)
{
    return Vector2(a.x + e * (b.x - a.x), a.y + e * (b.y - a.y));
}

Vector2 screenAt(float x, float y)
{
    return screenUnitsOf(x, y);
}
} // namespace

void Transition_Wipe::setup(float length)
{
    mElapsed = 0.0f;
    mLength = length;
    mPauseLength = 0.0f;
    mReachedMiddle = false;
    mSecondHalf = false;
    mStartPos = screenAt(0.5f, 1.5f);
    mMiddlePos = screenAt(0.5f, 0.5f);
    mEndPos = screenAt(0.5f, -1.5f);
    mCurrentPos = mStartPos;
    mQuadAngle = 0.0f;
    mQuadSize = ScreenCoord::sScreenSize;
    mQuadColor = Color(0, 0, 0, 255);
}

void Transition_Wipe::setup(float length, const PropertyList& properties)
{
    Transition::setup(length, properties);
    if (const Property* both = properties.getValueForKey(tk_wipeDirection))
    {
        _setStart(both->asInt());
        _setEnd(both->asInt());
        // Puts the quad at the new start, for a draw that comes before the first update.
        mCurrentPos = mStartPos;
    }
    if (const Property* in = properties.getValueForKey(tk_wipeDirectionIn))
    {
        _setStart(in->asInt());
        mCurrentPos = mStartPos;
    }
    if (const Property* out = properties.getValueForKey(tk_wipeDirectionOut))
    {
        _setEnd(out->asInt());
        mCurrentPos = mStartPos;
    }
}

void Transition_Wipe::_setStart(int direction)
{
    switch (direction)
    {
    case WIPE_FROM_RIGHT:
        mStartPos = screenAt(1.5f, 0.5f);
        break;
    case WIPE_FROM_LEFT:
        mStartPos = screenAt(-0.5f, 0.5f);
        break;
    case WIPE_FROM_BELOW:
        mStartPos = screenAt(0.5f, 1.5f);
        break;
    case WIPE_FROM_ABOVE:
        mStartPos = screenAt(0.5f, -0.5f);
        break;
    default:
        break;
    }
}

// For the same direction the end lies opposite the start, so the quad goes on the way it came:
// from the right its centre runs through 1.5, 0.5 and -0.5 of the width. Other values leave the
// end as it was.
void Transition_Wipe::_setEnd(int direction)
{
    switch (direction)
    {
    case WIPE_FROM_RIGHT:
        mEndPos = screenAt(-0.5f, 0.5f);
        break;
    case WIPE_FROM_LEFT:
        mEndPos = screenAt(1.5f, 0.5f);
        break;
    case WIPE_FROM_BELOW:
        mEndPos = screenAt(0.5f, -0.5f);
        break;
    case WIPE_FROM_ABOVE:
        mEndPos = screenAt(0.5f, 1.5f);
        break;
    default:
        break;
    }
}

unsigned int Transition_Wipe::update(float dt)
{
    mElapsed += dt;
    const float t = mElapsed;
    const float half = mLength * 0.5f;
    if (t < half)
    {
        mCurrentPos = lerp(mStartPos, mMiddlePos, easeInOut(t / half));
        return PHASE_COVERING;
    }
    if (!mSecondHalf)
    {
        mCurrentPos = mMiddlePos;
        return _middle(mSecondHalf);
    }
    if (t >= mLength + mPauseLength)
    {
        mCurrentPos = mEndPos;
        return PHASE_FINISHED;
    }
    // Until the pause is over the quad stays at mMiddlePos. With length 2 and pause 1, t = 2.5
    // gives 0.5, halfway to the end.
    if (t >= half + mPauseLength)
        mCurrentPos = lerp(mMiddlePos, mEndPos, easeInOut((t - mPauseLength - half) / half));
    return PHASE_UNCOVERING;
}

void Transition_Wipe::draw()
{
    // The wipe leaves the blend state as it finds it.
    _beginCommonDraw(false);
    mSpriteBatch.drawQuadColored(mCurrentPos, mQuadAngle, mQuadSize, mQuadColor);
    _endCommonDraw();
}
} // namespace Orvel
