// One of the three stars of the results: a star picture that follows its placeholder widget, starts
// invisible, and is revealed either happy (earned, full colour) or abandoned (not earned, grey and
// without its glow). It stands where the level's star-seed objects will stand on the results screen
// once they can be built on their own; it draws with the results screen's batch.
#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Orvel
{
class SpriteBatch;
class Texture;
} // namespace Orvel

namespace Dadez
{

class ResultsStar
{
public:
    enum State
    {
        RS_WAITING = 0,
        RS_HAPPY = 1,
        RS_ABANDONED = 2,
    };

    static constexpr const char* kStarTexture = "/Dadez/Textures/results_star.png";
    static constexpr const char* kStarGlowTexture = "/Dadez/Textures/results_star_glow.png";
    static constexpr const char* kEmptyStarTexture = "/Dadez/Textures/results_star_empty.png";

    ResultsStar(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale, float bobOffset);

    void makeHappy() { mState = RS_HAPPY; }
    void abandon() { mState = RS_ABANDONED; }
    void update(float dt);
    void draw(Orvel::SpriteBatch& batch, int layer) const;

    // The picture's size at scale 1 (what the scale is measured against).
    Orvel::Vector2 getSpriteSize() const { return mSpriteSize; }

    State mState = RS_WAITING;
    Orvel::Vector2 mPosition;
    float mAngle = 0.0f;
    Orvel::Vector2 mScale{1.0f, 1.0f};
    Orvel::Color mColor{0, 0, 0, 0};
    float mBobOffset = 0.0f;
    float mTime = 0.0f;

private:
    Orvel::Vector2 mSpriteSize{64.0f, 64.0f};
    Orvel::SharedPtr<Orvel::Texture> mStar;
    Orvel::SharedPtr<Orvel::Texture> mGlow;
    Orvel::SharedPtr<Orvel::Texture> mEmpty;
};

} // namespace Dadez
