// A textured band along a polyline, drawn as one triangle strip: its width eases from the ends up to
// a peak point and back, its alpha changes linearly towards its peak, and its texture can be limited
// to a v-range and scrolled. Wind trails, vacuum bands and plant stems are ribbons.
#pragma once

#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Graphics/Sprites/Sprite.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

namespace Orvel
{
class SpriteBatch;
class Texture;
} // namespace Orvel

namespace Dadez
{

class RibbonSprite : public Orvel::Sprite
{
public:
    enum FadeSetting : int
    {
        FS_BeforePeak = 0, // fades only from the start up to the peak
        FS_AfterPeak = 1,  // fades only from the peak to the end
        FS_Both = 2,
    };

    RibbonSprite(const std::string& name, unsigned int maxPoints, const Orvel::SharedPtr<Orvel::Texture>& texture,
                 float minWidth, float maxWidth, float widthPeakPercent, float alphaPeakPercent,
                 const std::string& animationName, int spriteArg);
    // Without a texture of its own: the strip is drawn in vertex colours only until animations
    // that carry a texture are loaded (the plant's stem loads its sprite file).
    RibbonSprite(const std::string& name, unsigned int maxPoints, float minWidth, float maxWidth,
                 float widthPeakPercent, float alphaPeakPercent, int spriteArg);
    ~RibbonSprite() override = default;

    void setMinWidth(float width) { mMinWidth = width; }
    void setMaxWidth(float width) { mMaxWidth = width; }
    void setMinAlpha(float alpha) { mMinAlpha = alpha; }
    void setMaxAlpha(float alpha) { mMaxAlpha = alpha; }
    float getMinWidth() const { return mMinWidth; }
    float getMaxWidth() const { return mMaxWidth; }
    void setAlphaPeakPercent(float percent, FadeSetting setting);
    // Ignored unless end > start.
    void setUVStartAndEndPercentage(float start, float end);
    void setUVScrollSpeed(const Orvel::Vector2& speed) { mUVScrollSpeed = speed; }
    void setVScale(float scale) { mVScale = scale; }

    void clearPointList() { mNumPoints = 0; }
    // False when the list is full (nothing is changed then).
    bool addPoint(const Orvel::Vector2& point);
    // Appends in order while there is room; true when every point fitted.
    bool addPointsFromVector(const std::vector<Orvel::Vector2>& points);
    // Overwrites the last point; nothing when the list is empty.
    void setLastPointPosition(const Orvel::Vector2& point);
    std::vector<Orvel::Vector2> getPointPositions() const;
    unsigned int getNumPoints() const { return mNumPoints; }

    // The sprite's animation time, then the texture scroll.
    void update(float dt);
    // The stored points with the current frame's texture rectangle, or with the given one.
    void draw(Orvel::SpriteBatch* batch) override;
    void draw(Orvel::SpriteBatch* batch, const Orvel::Rect& uvRect);
    // The given points with one alpha for the whole ribbon (the width profile still applies).
    void drawWithForcedAlpha(Orvel::SpriteBatch* batch, const Orvel::Vector2* points, unsigned int count, float alpha);
    // Builds the strip of the stored points without drawing (for outlines).
    void refreshRibbonData();

    // The strip as last built: 2 x points + 2 vertices, the first and last repeated.
    const std::vector<Orvel::Vector2>& getStripPositions() const { return mPositions; }
    const std::vector<Orvel::Vector2>& getStripTexCoords() const { return mTexCoords; }
    const std::vector<Orvel::Color>& getStripColors() const { return mColors; }
    unsigned int getStripVertexCount() const { return mStripVertexCount; }
    float getLength() const { return mLength; }

private:
    void _allocate();
    // The texture rectangle of the current frame; false when nothing is to be drawn.
    bool _currentFrameRect(Orvel::Rect& rect) const;
    void _drawRibbon(Orvel::SpriteBatch* batch, const Orvel::Rect& uvRect);
    void _drawRibbonWithForcedAlpha(Orvel::SpriteBatch* batch, const Orvel::Vector2* points, unsigned int count,
                                    float alpha, const Orvel::Rect& uvRect);
    bool _updateRibbonDataForDraw(const Orvel::Vector2* points, unsigned int count, const Orvel::Rect& uvRect);
    float _getWidthForDistance(float distance) const;
    float _getAlphaForDistance(float distance) const;
    Orvel::SharedPtr<Orvel::Texture> _texture() const;
    Orvel::Color _spriteColor() const;

    std::vector<Orvel::Vector2> mPoints;
    unsigned int mNumPoints = 0;
    unsigned int mMaxPoints;
    float mMinWidth;
    float mMaxWidth;
    float mMinAlpha = 1.0f;
    float mMaxAlpha = 1.0f;
    float mWidthPeakPercent;
    float mAlphaPeakPercent;
    FadeSetting mFadeSetting = FS_Both;
    float mLength = 0.0f;
    unsigned int mVertexCount;
    unsigned int mStripVertexCount = 0;
    std::vector<Orvel::Vector2> mPositions;
    std::vector<Orvel::Vector2> mTexCoords;
    float mUVStart = 0.0f;
    float mUVEnd = 1.0f;
    std::vector<Orvel::Color> mColors;
    std::vector<Orvel::Color> mForcedColors;
    Orvel::Vector2 mUVOffset;
    Orvel::Vector2 mUVScrollSpeed;
    float mVScale = 1.0f;
};

} // namespace Dadez
