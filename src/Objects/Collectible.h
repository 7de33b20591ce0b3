#pragma once

// A hidden item buried in a level's dirt: uncovered by cutting, collected once fully uncovered (the
// world is told, the item fades out and removes itself), shown as a ghost when already found.

#include <string>

#include "Math/Color.h"
#include "Objects/InteractiveObject.h"

namespace Dadez
{

class Collectible : public InteractiveObject
{
public:
    enum ExposedState : int
    {
        ES_Covered = 0,
        ES_Partial = 1,
        ES_Exposed = 2
    };

    Collectible(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);

    void setExposed(int state);
    void turnToGhost();
    Orvel::Vector2 getSpriteWorldSize() const;

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    bool handleTouchDown(const Orvel::Vector2& worldPoint) override;
    void handleTouchMoved(const Orvel::Vector2& worldPoint, const Orvel::Vector2& previous) override;
    bool handleTouchUp(const Orvel::Vector2& worldPoint) override;
    bool handleLostTouch() override;
    void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed) override;

    int mExposedState = ES_Covered;
    float mAnimTime = 0.0f;
    Orvel::Vector2 mShineBaseScale{1.0f, 1.0f};
    Orvel::Vector2 mTapPosition;
    float mTapTimer = 0.0f;
    bool mCollectPending = false;
    // Receives the collectible (a Collectible*) when it is collected.
    Orvel::SharedPtr<Orvel::Callback> mCollectedCallback;
    float mFadeTime = -1.0f;
    std::string mCollectibleID;
    bool mFadeDone = false;
    bool mIsGhost = false;
    float mAlphaScale = 1.0f;
    float mWobbleStep;
    Orvel::Color mColor{1.0f, 1.0f, 1.0f, 1.0f};

protected:
    void _initFinished() override;

private:
    void _animate();
};

} // namespace Dadez
