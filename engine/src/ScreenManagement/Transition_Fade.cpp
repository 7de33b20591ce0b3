/*
 * Fades a full-screen quad in to full opacity and out again, with the text colour on the same
 * course. update computes both colours from the elapsed time, and draw paints the quad in the
 * latest one. During the pause between the halves the colours keep their middle values.
 */
#include "ScreenManagement/Transition_Fade.h"

#include "Math/ScreenCoord.h"
#include "ScreenUnits.h"

namespace Orvel
{
void Transition_Fade::setup(float length)
{
    mElapsed = 0.0f;
    mLength = length;
    mPauseLength = 0.0f;
    mReachedMiddle = false;
    mSecondHalf = false;
    mQuadAngle = 0.0f;
    mQuadSize = ScreenCoord::sScreenSize;
    mQuadCenter = screenUnitsOf(0.5f, 0.5f);
    mCurrentColor = Color(0, 0, 0, 0);
    mFromColor = Color(0, 0, 0, 0);
    mToColor = Color(0, 0, 0, 255);
    mFont = nullptr;
    mFontDrawColor = Color(0, 0, 0, 0);
}

void Transition_Fade::setup(float length, const PropertyList& properties)
{
    Transition::setup(length, properties);
    // The fade always covers with opaque black, whatever "color" says.
    mFromColor = Color(0, 0, 0, 0);
    // Has to follow the base setup: red, green and blue are what mCurrentColor holds after it, and
    // the alpha alone is fixed.
    mToColor = Color(mCurrentColor.r, mCurrentColor.g, mCurrentColor.b, 255);
}

unsigned int Transition_Fade::update(float dt)
{
    mElapsed += dt;
    const float t = mElapsed;
    const float half = mLength * 0.5f;
    if (t < half)
    {
        const float f = t / half;
        mCurrentColor = _lerpColor(mFromColor, mToColor, f);
        mFontDrawColor = _lerpColor(mFromColor, mFontColor, f);
        return PHASE_COVERING;
    }
    if (!mSecondHalf)
    {
        mCurrentColor = mToColor;
        mFontDrawColor = mFontColor;
        return _middle(mSecondHalf);
    }
    // With a length of 0 this test is met whenever the next one would be, so the division by half
    // is not reached.
    if (t >= mLength + mPauseLength)
    {
        mCurrentColor = mFromColor;
        return PHASE_FINISHED;
    }
    if (t >= half + mPauseLength)
    {
        // With length 2 and a pause of 1, t = 2.5 gives (2.5 - 1 - 1) / 1 = 0.5, halfway out.
        const float f = (t - mPauseLength - half) / half;
        mCurrentColor = _lerpColor(mToColor, mFromColor, f);
        mFontDrawColor = _lerpColor(mFontColor, mFromColor, f);
    }
    return PHASE_UNCOVERING;
}

void Transition_Fade::draw()
{
    _beginCommonDraw(true);
    mSpriteBatch.drawQuadColored(mQuadCenter, mQuadAngle, mQuadSize, mCurrentColor);
    _endCommonDraw();
}
} // namespace Orvel
