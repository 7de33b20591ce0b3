/*
 * Closes and opens a ring of square blades that turn and change size about anchors on a circle
 * around the screen centre. setup places the anchors, update turns time into one shared angle and
 * scale, and draw builds every blade from its anchor and those two values. The anchors depend on
 * the blade count, so they have to be rebuilt after it changes.
 */
#include "ScreenManagement/Transition_Iris.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Textures/TextureManager.h"
#include "Math/ScreenCoord.h"
#include "ScreenUnits.h"
#include "Utilities/Logger.h"

namespace Orvel
{
namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kLongestStep = 1.0f / 30.0f;
// More blades than this is a bad property, not an iris.
constexpr int kMostBlades = 256;
} // namespace

Transition_Iris::Transition_Iris()
    : mBladeTexRect(0.0f, 0.0f, 1.0f, 1.0f)
{
    mBladeColors.fill(Color(255, 255, 255, 255));
}

// The greys step by 16 and wrap at 256: blade 0 is 128, blade 7 is 240 and blade 8 is 0, so
// consecutive blades differ in shade.
Color Transition_Iris::bladeGrey(int bladeIndex)
{
    const int g = (128 + 16 * bladeIndex) % 256;
    return Color(g, g, g, 255);
}

// Length of the vector from the origin of the screen units to the screen centre. It serves both as
// the radius of the anchor circle and as the blade side at scale 1.
float Transition_Iris::bladeRadius()
{
    const Vector2 centre = screenUnitsOf(0.5f, 0.5f);
    return std::sqrt(centre.x * centre.x + centre.y * centre.y);
}

void Transition_Iris::setup(float length)
{
    mElapsed = 0.0f;
    mSecondHalf = false;
    mPauseLength = 0.0f;
    mReachedMiddle = false;
    mLength = length;
    _initBladeAnchors();
}

void Transition_Iris::setup(float length, const PropertyList& properties)
{
    setup(length);
    Transition::setup(length, properties);
    if (const Property* pause = properties.getValueForKey(tk_pauseLength))
        mPauseLength = pause->asFloat();
    if (const Property* count = properties.getValueForKey(tk_irisBladeCount))
    {
        // A negative count from a bad property gives no blades, a huge one is limited.
        mBladeCount = std::clamp(count->asInt(), 0, kMostBlades);
        if (count->asInt() > kMostBlades)
            Logger::printf("Orvel", Logger::LS_ERROR, "Transition_Iris: \"%s\" %d limited to %d.\n", tk_irisBladeCount,
                           count->asInt(), kMostBlades);
        // Needed again because the plain setup above placed the anchors for the previous count.
        _initBladeAnchors();
    }
    if (const Property* texture = properties.getValueForKey(tk_irisTextureName))
        mBladeTexture = TextureManager::getManager()->getTexture(texture->asString(), SharedPtr<Callback>(),
                                                                 PP_TRY_PLATFORM_VARIANTS, false);
    if (const Property* maxAngle = properties.getValueForKey(tk_irisMaxAngle))
        mMaxAngle = maxAngle->asFloat();
}

void Transition_Iris::_initBladeAnchors()
{
    mBlades.clear();
    const float radius = bladeRadius();
    const Vector2 centre = screenUnitsOf(0.5f, 0.5f);
    for (int i = 0; i < mBladeCount; ++i)
    {
        // Four blades sit at 0, 90, 180 and 270 degrees. A count of 0 skips the loop, so it never
        // becomes the divisor.
        const float a = static_cast<float>(i) / static_cast<float>(mBladeCount) * 2.0f * kPi;
        const Vector2 offset(radius * std::cos(a), radius * std::sin(a));
        BladeInfo blade;
        blade.anchor = Vector2(centre.x + offset.x, centre.y + offset.y);
        blade.angle = std::atan2(offset.y, offset.x);
        mBlades.push_back(blade);
    }
}

unsigned int Transition_Iris::update(float dt)
{
    // A long frame advances the iris by at most 1/30 second, so a stall slows it down instead of
    // skipping movement. Zero, negative or NaN times add nothing.
    const float step = dt > 0.0f ? std::min(dt, kLongestStep) : 0.0f;
    mElapsed += step;
    const float t = mElapsed;
    const float half = mLength * 0.5f;
    if (t < half)
    {
        const float f = std::clamp(t / half, 0.0f, 1.0f);
        mAngle = f * mMaxAngle;
        mScale = mOpenScale + f * (mClosedScale - mOpenScale);
        mFontDrawColor = _lerpColor(mFontStartColor, mFontColor, f);
        return PHASE_COVERING;
    }
    if (!mSecondHalf)
    {
        mAngle = mMaxAngle;
        mScale = mClosedScale;
        return _middle(mSecondHalf);
    }
    if (t >= mLength + mPauseLength)
        return PHASE_FINISHED;
    // The clamp holds f at 0 during the pause, which keeps the iris closed. With length 2 and
    // pause 1, t = 2.5 gives 0.5.
    const float f = std::clamp((t - mPauseLength - half) / half, 0.0f, 1.0f);
    mAngle = mMaxAngle - f * mMaxAngle;
    mScale = mClosedScale + f * (mOpenScale - mClosedScale);
    mFontDrawColor = _lerpColor(mFontColor, mFontStartColor, f);
    return PHASE_UNCOVERING;
}

void Transition_Iris::draw()
{
    _beginCommonDraw(true);
    const float s = bladeRadius() * mScale;
    const float halfSide = s * 0.5f;
    for (std::size_t i = 0; i < mBlades.size(); ++i)
    {
        const BladeInfo& blade = mBlades[i];
        const float a = blade.angle + mAngle * kDegreesToRadians;
        // A square of side s with one corner at the anchor, turned by a about that corner.
        const Vector2 centre(blade.anchor.x + std::cos(a) * halfSide - std::sin(a) * halfSide,
                             blade.anchor.y + std::sin(a) * halfSide + std::cos(a) * halfSide);
        // The extra quarter turn of the textured blade moves only the picture on it: a square
        // turned by 90 degrees about its centre covers the same area.
        if (mBladeTexture)
            mSpriteBatch.drawQuad(mBladeTexture, centre, a + kPi * 0.5f, Vector2(s, s), mBladeTexRect,
                                  mBladeColors.data(), VCBM_MODULATE);
        else
            mSpriteBatch.drawQuadColored(centre, a, Vector2(s, s), bladeGrey(static_cast<int>(i)));
    }
    _endCommonDraw();
}
} // namespace Orvel
