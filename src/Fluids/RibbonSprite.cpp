/*
 * Draws a chain of points as one textured triangle strip whose width and opacity rise and fall
 * along its length. Points collect in an array of fixed capacity, and each draw takes the current
 * animation frame's texture rectangle, rebuilds positions, texture coordinates and colours from
 * the points, and hands them to the sprite batch. A second way of drawing takes the caller's
 * points and one alpha for the whole strip. Both write the same vertex arrays and length, so those
 * hold only the latest build.
 */
#include "Fluids/RibbonSprite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Fluids/WindMath.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Dadez
{

namespace
{

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
constexpr float kDegreesPerRadian = 57.2957763671875f;

// The product is cut to a whole number and then clamped: 255 at 0.5 gives 127, and 255 at 2 gives
// 255 instead of wrapping round.
uint8_t scaledChannel(uint8_t channel, float factor)
{
    return uint8_t(std::clamp(int(float(channel) * factor), 0, 255));
}

} // namespace

// Two vertices per point plus one repeated at each end, so 10 points need 22. The peaks are
// fractions of the ribbon's length and are held to 0..1.
RibbonSprite::RibbonSprite(const std::string& name, unsigned int maxPoints,
                           const Orvel::SharedPtr<Orvel::Texture>& texture, float minWidth, float maxWidth,
                           float widthPeakPercent, float alphaPeakPercent, const std::string& animationName,
                           int spriteArg)
    : Orvel::Sprite(name, texture, Orvel::Vector2::Zero, Orvel::Vector2::One, 0.0f, animationName, spriteArg)
    , mMaxPoints(maxPoints)
    , mMinWidth(minWidth)
    , mMaxWidth(maxWidth)
    , mWidthPeakPercent(std::clamp(widthPeakPercent, 0.0f, 1.0f))
    , mAlphaPeakPercent(std::clamp(alphaPeakPercent, 0.0f, 1.0f))
    , mVertexCount(2 * maxPoints + 2)
{
    _allocate();
}

RibbonSprite::RibbonSprite(const std::string& name, unsigned int maxPoints, float minWidth, float maxWidth,
                           float widthPeakPercent, float alphaPeakPercent, int spriteArg)
    : RibbonSprite(name, maxPoints, Orvel::SharedPtr<Orvel::Texture>(), minWidth, maxWidth, widthPeakPercent,
                   alphaPeakPercent, "IDLE", spriteArg)
{
}

// Sized once for the full capacity. The builder never uses more than mMaxPoints points, so its
// last index, 2 * n + 1, stays inside the arrays.
void RibbonSprite::_allocate()
{
    mPoints.assign(mMaxPoints, Orvel::Vector2::Zero);
    mPositions.assign(mVertexCount, Orvel::Vector2::Zero);
    mTexCoords.assign(mVertexCount, Orvel::Vector2::Zero);
    mColors.assign(mVertexCount, Orvel::Color(0, 0, 0, 255));
    mForcedColors.assign(mVertexCount, Orvel::Color(0, 0, 0, 255));
}

// FS_BeforePeak fades only ahead of the peak and holds full alpha after it; FS_AfterPeak does the
// reverse.
void RibbonSprite::setAlphaPeakPercent(float percent, FadeSetting setting)
{
    mAlphaPeakPercent = std::clamp(percent, 0.0f, 1.0f);
    mFadeSetting = setting;
}

// An empty or reversed range is ignored and the previous one stays. The values are not held to
// 0..1.
void RibbonSprite::setUVStartAndEndPercentage(float start, float end)
{
    if (end <= start)
        return;
    mUVStart = start;
    mUVEnd = end;
}

bool RibbonSprite::addPoint(const Orvel::Vector2& point)
{
    if (mNumPoints >= mMaxPoints)
        return false;
    mPoints[mNumPoints++] = point;
    return true;
}

// Stops at the first point that doesn't fit and keeps those already added: with 8 of 10 places
// taken, five new points add two and return false.
bool RibbonSprite::addPointsFromVector(const std::vector<Orvel::Vector2>& points)
{
    for (const Orvel::Vector2& point : points)
    {
        if (!addPoint(point))
            return false;
    }
    return true;
}

void RibbonSprite::setLastPointPosition(const Orvel::Vector2& point)
{
    if (mNumPoints > 0)
        mPoints[mNumPoints - 1] = point;
}

std::vector<Orvel::Vector2> RibbonSprite::getPointPositions() const
{
    return std::vector<Orvel::Vector2>(mPoints.begin(), mPoints.begin() + mNumPoints);
}

void RibbonSprite::update(float dt)
{
    Orvel::Sprite::update(dt);
    mUVOffset += mUVScrollSpeed * dt;
}

Orvel::SharedPtr<Orvel::Texture> RibbonSprite::_texture() const
{
    const Orvel::SharedPtr<Orvel::SpriteAnimation>& animation = getCurrentAnimation();
    return animation ? animation->getTexture() : Orvel::SharedPtr<Orvel::Texture>();
}

Orvel::Color RibbonSprite::_spriteColor() const
{
    const Orvel::SharedPtr<Orvel::SpriteAnimation>& animation = getCurrentAnimation();
    return animation ? animation->getCurrentFrameColor() : Orvel::Color::White;
}

// Returns false when the sprite is hidden or has no animation, which makes the draw calls do
// nothing. Only the texture rectangle is kept; the projected position, angle and size are dropped,
// as the ribbon's points are used as they stand.
bool RibbonSprite::_currentFrameRect(Orvel::Rect& rect) const
{
    const Orvel::SharedPtr<Orvel::SpriteAnimation>& animation = getCurrentAnimation();
    if (!isVisible() || !animation)
        return false;
    Orvel::Vector2 position;
    Orvel::Vector2 size;
    float angle = 0.0f;
    rect = Orvel::Rect::UnitRect;
    animation->projectCurrentFrame(
        const_cast<RibbonSprite*>(this)->getWorldPosition2D(), const_cast<RibbonSprite*>(this)->getWorldAngleZ(),
        const_cast<RibbonSprite*>(this)->getWorldScale2D(), position, angle, size, rect, false);
    return true;
}

void RibbonSprite::draw(Orvel::SpriteBatch* batch)
{
    Orvel::Rect rect;
    if (_currentFrameRect(rect))
        _drawRibbon(batch, rect);
}

// The frame's own rectangle is looked up only for the visibility test; the caller's replaces it.
void RibbonSprite::draw(Orvel::SpriteBatch* batch, const Orvel::Rect& uvRect)
{
    Orvel::Rect ignored;
    if (_currentFrameRect(ignored))
        _drawRibbon(batch, uvRect);
}

void RibbonSprite::drawWithForcedAlpha(Orvel::SpriteBatch* batch, const Orvel::Vector2* points, unsigned int count,
                                       float alpha)
{
    Orvel::Rect rect;
    if (_currentFrameRect(rect))
        _drawRibbonWithForcedAlpha(batch, points, count, alpha, rect);
}

// Rebuilds the strip and length without drawing. The empty rectangle leaves every texture
// coordinate at the scroll offset, which the next successful build replaces.
void RibbonSprite::refreshRibbonData()
{
    _updateRibbonDataForDraw(mPoints.data(), mNumPoints, Orvel::Rect(0.0f, 0.0f, 0.0f, 0.0f));
}

void RibbonSprite::_drawRibbon(Orvel::SpriteBatch* batch, const Orvel::Rect& uvRect)
{
    if (batch == nullptr || !_updateRibbonDataForDraw(mPoints.data(), mNumPoints, uvRect))
        return;
    batch->drawVerts(mLayer, _texture(), int(mStripVertexCount), false, mPositions.data(), mTexCoords.data(),
                     mColors.data());
}

void RibbonSprite::_drawRibbonWithForcedAlpha(Orvel::SpriteBatch* batch, const Orvel::Vector2* points,
                                              unsigned int count, float alpha, const Orvel::Rect& uvRect)
{
    if (batch == nullptr || !_updateRibbonDataForDraw(points, count, uvRect))
        return;
    const Orvel::Color tint = _spriteColor();
    const Orvel::Color forced(scaledChannel(tint.r, alpha), scaledChannel(tint.g, alpha), scaledChannel(tint.b, alpha),
                              scaledChannel(tint.a, alpha));
    // One colour for the whole strip replaces the profile in mColors. Alpha scales all four
    // channels, so the colour darkens along with its opacity.
    std::fill(mForcedColors.begin(), mForcedColors.begin() + mStripVertexCount, forced);
    batch->drawVerts(mLayer, _texture(), int(mStripVertexCount), false, mPositions.data(), mTexCoords.data(),
                     mForcedColors.data());
}

// A quarter sine up to the peak, then a quarter cosine back down. With widths 2 to 10, a peak of
// 0.5 and a length of 100, the width is about 7.66 at 25, 10 at 50, 7.66 at 75 and 2 at 100.
// mLength must be set and positive.
float RibbonSprite::_getWidthForDistance(float distance) const
{
    const float p = mWidthPeakPercent;
    const float total = mLength;
    if (distance / total > p)
    {
        const float u = (distance - p * total) / ((1.0f - p) * total);
        return mMaxWidth + (mMinWidth - mMaxWidth) * (1.0f - std::cos(u * kHalfPi));
    }
    return mMinWidth + (mMaxWidth - mMinWidth) * std::sin(distance / (p * total) * kHalfPi);
}

// Linear on both sides. With alpha 0 to 1, a peak of 0.25 and a length of 100, it is 0.4 at 10, 1
// at 25 and 0.5 at 62.5.
float RibbonSprite::_getAlphaForDistance(float distance) const
{
    const float q = mAlphaPeakPercent;
    const float total = mLength;
    if (distance / total > q)
    {
        if (mFadeSetting == FS_BeforePeak)
            return mMaxAlpha;
        return mMaxAlpha + (mMinAlpha - mMaxAlpha) * (distance - q * total) / ((1.0f - q) * total);
    }
    if (mFadeSetting == FS_AfterPeak)
        return mMaxAlpha;
    return mMinAlpha + (mMaxAlpha - mMinAlpha) * distance / (q * total);
}

// Builds the whole strip and returns false, leaving the previous vertices alone, when there are
// fewer than two points or no length.
bool RibbonSprite::_updateRibbonDataForDraw(const Orvel::Vector2* points, unsigned int count, const Orvel::Rect& uvRect)
{
    const unsigned int n = std::min(count, mMaxPoints);
    if (n < 2 || points == nullptr)
        return false;
    float total = 0.0f;
    for (unsigned int i = 0; i + 1 < n; ++i)
        total += WindMath::estimatedLength(points[i + 1] - points[i]);
    // Stored before the loop because the width and alpha profiles divide by it.
    mLength = total;
    // A ribbon whose points all coincide has no length to spread its profile over.
    if (!(total > 0.0f))
        return false;

    const Orvel::Color tint = _spriteColor();
    float distance = 0.0f;
    Orvel::Color colour;
    for (unsigned int i = 0; i < n; ++i)
    {
        const Orvel::Vector2 c = points[i];
        // The end points lack a neighbour, so one is mirrored through them. For (0,0) and (10,0)
        // these are (-10,0) and (20,0), which cuts the ends square.
        const Orvel::Vector2 next = i + 1 < n ? points[i + 1] : c + (c - points[n - 2]);
        const Orvel::Vector2 prev = i > 0 ? points[i - 1] : c + (c - next);

        // With the peak at 0 the rising formula would divide zero by zero at the first point, so
        // the maximum is taken directly.
        const float width = (i == 0 && mWidthPeakPercent == 0.0f) ? mMaxWidth : _getWidthForDistance(distance);
        const float alpha = (i == 0 && mAlphaPeakPercent == 0.0f) ? mMaxAlpha : _getAlphaForDistance(distance);
        colour = Orvel::Color(scaledChannel(tint.r, alpha), scaledChannel(tint.g, alpha), scaledChannel(tint.b, alpha),
                              scaledChannel(tint.a, alpha));

        const float thetaNext = std::atan2(next.y - c.y, next.x - c.x);
        const float thetaPrev = std::atan2(prev.y - c.y, prev.x - c.x);
        // Averaging the unit directions to both neighbours gives the line that halves the corner.
        // With neighbours at 0 and 90 degrees, phi is 45.
        float phi = std::atan2((std::sin(thetaNext) + std::sin(thetaPrev)) / 2.0f,
                               (std::cos(thetaNext) + std::cos(thetaPrev)) / 2.0f);
        const float degrees = phi * kDegreesPerRadian;
        // On a straight run the two directions cancel and their average means nothing. The mean
        // angle is used instead: neighbours at 0 and 180 degrees give 90, square to the ribbon.
        if (phi == 0.0f || degrees == 90.0f || degrees == -90.0f)
            phi = (thetaNext + thetaPrev) / 2.0f;
        Orvel::Vector2 side(std::cos(phi), std::sin(phi));
        const Orvel::Vector2 ahead = next - c;
        // Flips the offset so it lies to the right of the direction of travel, with y up. Without
        // this the edges could swap between points and twist the strip.
        if (ahead.x * side.y - ahead.y * side.x >= 0.0f)
            side = -side;

        const size_t right = 2 * i + 1;
        const size_t left = 2 * i + 2;
        mPositions[right] = c + side * (width / 2.0f);
        mPositions[left] = c - side * (width / 2.0f);
        mColors[right] = colour;
        mColors[left] = colour;
        // The texture is spread by point index, not by distance, so unevenly spaced points stretch
        // it. At least two points keep the divisor above zero.
        const float t = float(i) / float(n - 1);
        const float v
            = uvRect.position.y + uvRect.size.y * mVScale * (mUVStart + (mUVEnd - mUVStart) * t) + mUVOffset.y;
        mTexCoords[right] = Orvel::Vector2(uvRect.position.x + uvRect.size.x + mUVOffset.x, v);
        mTexCoords[left] = Orvel::Vector2(uvRect.position.x + mUVOffset.x, v);

        distance += WindMath::estimatedLength(next - c);
    }
    // Repeated end vertices make degenerate triangles, so strips batch into one.
    mPositions[0] = mPositions[1];
    mTexCoords[0] = mTexCoords[1];
    mPositions[2 * n + 1] = mPositions[2 * n];
    mTexCoords[2 * n + 1] = mTexCoords[2 * n];
    // The loop leaves the last point's colour here. Vertex 0 can take it too, since its triangle
    // has no area.
    mColors[0] = colour;
    mColors[2 * n + 1] = colour;
    mStripVertexCount = 2 * n + 2;
    return true;
}

} // namespace Dadez
