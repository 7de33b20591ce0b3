/*
 * Draws one star as up to two stacked quads, a pulsing glow beneath and the full or empty picture
 * on top. The constructor fetches the textures, update only advances the clock behind the pulse,
 * and draw chooses the quads from the state and skips everything while the colour's alpha is 0.
 */
#include "Screens/Results/ResultsStar.h"

#include <cmath>

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"

namespace Dadez
{

namespace
{
Orvel::SharedPtr<Orvel::Texture> texture(const char* path)
{
    return Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PlatformPolicy(0), false);
}
// In radians per second, so one pulse takes about 2.1 seconds.
constexpr float kGlowPulseSpeed = 3.0f;
} // namespace

ResultsStar::ResultsStar(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale, float bobOffset)
    : mPosition(position)
    , mAngle(angle)
    , mScale(scale)
    , mBobOffset(bobOffset)
    , mStar(texture(kStarTexture))
    , mGlow(texture(kStarGlowTexture))
    , mEmpty(texture(kEmptyStarTexture))
{
    // A missing texture, or one without a size, leaves the sprite size at its default of 64 by 64.
    if (mStar && mStar->size_.x > 0.0f && mStar->size_.y > 0.0f)
        mSpriteSize = mStar->size_;
}

void ResultsStar::update(float dt)
{
    mTime += dt;
}

void ResultsStar::draw(Orvel::SpriteBatch& batch, int layer) const
{
    if (mColor.a == 0)
        return;
    const Orvel::Vector2 size(mSpriteSize.x * mScale.x, mSpriteSize.y * mScale.y);
    if (mState == RS_HAPPY && mGlow)
    {
        // The glow breathes a little, each star on its own phase.
        const float pulse = 1.15f + 0.08f * std::sin((mTime + mBobOffset * 10.0f) * kGlowPulseSpeed);
        batch.drawQuad(layer, mGlow, mPosition, mAngle, size * pulse, mColor);
    }
    const Orvel::SharedPtr<Orvel::Texture>& picture = mState == RS_ABANDONED ? mEmpty : mStar;
    if (picture)
        batch.drawQuad(layer, picture, mPosition, mAngle, size, mColor);
}

} // namespace Dadez
