#pragma once

// A vine that grows one segment per water particle reaching it and withers one segment per acid
// particle. Its stem carries leaves that ride out with the growing tip and stay at fixed nodes, sway
// when wind particles pass, and it blooms once fully grown. The first acid kills it: leaves and
// flowers fall, and a short dead plant is destroyed.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ActionTimeline.h"
#include "Containers/SharedPtr.h"
#include "Graphics/Sprites/Sprite.h"
#include "Math/Vector2.h"
#include "Utilities/SoundEffectInstance.h"

#include "Fluids/RibbonSprite.h"
#include "Fluids/WindWorld.h"
#include "Objects/InteractiveObject.h"

namespace Orvel
{
class ParticleSet;
} // namespace Orvel

namespace Dadez
{

// How a leaf or flower that came off the plant falls: a horizontal drift, a fall speed limit, the
// speeds reached, a spin (radians per second) and an alpha fading at its rate per second.
struct PlantFall
{
    float drift = 0.0f;
    float fallSpeedLimit = 0.0f;
    float horizontalSpeed = 0.0f;
    float verticalSpeed = 0.0f;
    float spin = 0.0f;
    float alpha = 255.0f;
    float fadeRate = 0.0f;

    // Drift, speed limit, spin and fade rate drawn at random.
    static PlantFall random();
    // One step of the fall of a sprite; true once it has faded out (the sprite is then hidden).
    bool step(Orvel::Sprite& sprite, float dt);
};

struct LeafInfo
{
    enum Kind : int
    {
        LK_Right = 0,
        LK_Left = 1,
        LK_TopMarker = 2
    };

    Orvel::Sprite* sprite = nullptr;
    int kind = LK_Right;
    bool placed = false;
    int stepsToNode = 0;
    int stepsTaken = 0;
    float initialAngle = 0.0f;
    Orvel::Vector2 direction;
    float restAngle = 0.0f;
    float nodeAngle = 0.0f;
    Orvel::Vector2 outward;
    bool falling = false;
    PlantFall fall;
    bool windHit = false;
    Orvel::SharedPtr<Orvel::SpriteAnimation> windAnimation;
    float hitRadiusSquared = 5.0f;
    Orvel::Vector2 leafTip;
    bool windSide = false;
    bool swingDirection = false;
    bool swingReversed = false;
    float swayAcceleration = 0.0f;
    float swaySpeedLimit = 0.0f;
    float angularSpeed = 0.0f;
};

class Plant : public InteractiveObject, public WindLeafTarget
{
public:
    struct Flower
    {
        Orvel::Sprite* sprite = nullptr;
        bool falling = false;
        PlantFall fall;
        float unused0 = 0.0f;
        float unused1 = 0.0f;
    };

    static const char* const PLANT_SPRITE_FILENAME;
    static const char* const LEAF_SPRITE_FILENAME;
    static const char* const FLOWER_SPRITE_FILENAME;
    // The stem's length limit in segments (its texture holds 63).
    static constexpr int MAX_SEGMENTS = 63;

    Plant(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);
    ~Plant() override;

    void setProperties(const Orvel::PropertyList& properties) override;
    // The level-wide plant settings; the two segment lengths are accepted and not used.
    void setLevelProperties(float maxWidth, float minWidth, float segmentGrowthTime, float segmentDeathTime,
                            float segmentLength, float startSegmentLength);
    void update(float dt) override;
    void drawBackground(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;
    void draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;
    void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed) override;
    void stopSounds() override;

    // The wind simulation marks a leaf hit by a wind particle moving along a unit direction.
    void windHitLeaf(int index, const Orvel::Vector2& windDirection);
    std::vector<LeafInfo> getLeaves() const { return mLeaves; }
    // Wind brushing the plant: every leaf whose tip lies within its hit range of the wind's
    // look-ahead point is hit from the wind's side.
    bool acceptsWind() const override { return !mDead; }
    void windPassesNear(const Orvel::Vector2& lookAhead, const Orvel::Vector2& direction) override;
    bool getIsDead() const { return mDead; }

    bool isFullyGrown() const { return mFullyGrown; }
    bool isDestroyed() const { return mDestroyed; }
    int getLength() const { return mLength; }
    int getMaxLength() const { return mMaxLength; }
    const Orvel::Vector2& getTip() const { return mTip; }
    const Orvel::Vector2& getRoot() const { return mRoot; }
    const Orvel::Vector2& getGrowthTarget() const { return mGrowthTarget; }
    const std::vector<Flower>& getFlowers() const { return mFlowers; }
    const RibbonSprite* getStem() const { return mStem.get(); }
    float getWidth() const { return mWidth; }
    float getWidthStep() const { return mWidthStep; }
    int getLiveEffectParticles() const;

    std::unique_ptr<RibbonSprite> mStem;
    Orvel::Vector2 mRoot;
    int mStemShapeIndex = -1;
    float mTextureEnd = 0.0f;
    float mPreviousTextureEnd = 0.0f;
    float mWidth = 0.0f;
    float mPreviousWidth = 0.0f;
    float mWidthStep = 0.0f;
    Orvel::Vector2 mTip;
    Orvel::Vector2 mGrowthTarget;
    Orvel::Vector2 mGrowthStart;
    Orvel::Vector2 mUp;
    int mPendingGrowth = 0;
    int mPendingShrink = 0;
    int mMaxLength = 0;
    int mStartLength = 1;
    int mLength = 0;
    bool mFullyGrown = false;
    bool mDead = false;
    bool mAcidHitPending = false;
    Orvel::SharedPtr<Orvel::SpriteAnimation> mBudAnimation;
    bool mDestroyed = false;
    std::unique_ptr<Orvel::ParticleSet> mParticles;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mGrowthSound;
    Orvel::SharedPtr<Orvel::SoundEffectInstance> mWitherSound;
    std::vector<LeafInfo> mLeaves;
    std::vector<Flower> mFlowers;
    float mMaxWidth = 5.85f;
    float mMinWidth = 3.8f;
    float mSegmentGrowthTime = 0.12f;
    float mSegmentDeathTime = 0.04f;
    float mSegmentLength = 1.5f;
    float mStartSegmentLength = 1.5f;
    // Track 0 stem growth and withering, 1 flower blooming, 2 the sound hold.
    std::array<Orvel::ActionSequence, 3> mTracks;
    int mShapeRefreshCount = 30;

protected:
    void _initFinished() override;

private:
    void _gotPlantSound(void* parameters);
    void _initLeaves();
    void _spawnFlowers(bool instant);
    void _destroyPlant();
    void _kill();
    void _dropLeavesAndFlowers();
    void _spawnPlantDamageParticles(const Orvel::Vector2& position);
    void _spawnPlantDeathParticles();
    void _spawnEffectParticles(const Orvel::Vector2& position, float sizeStep, float sizeBase);
    void _drawEffectParticles(Orvel::SpriteBatch* batch);
    void _incrementPlantGrowthAchievement();
    void _incrementPlantDeathAchievement();
    void _growStep();
    void _witherStep();
    void _updateSounds();
    void _updateLeaves(float dt);
    void _refreshStem();
    void _rebuildStemShape(const Orvel::Vector2& tipPush);
    float _stemAngle() const;
    float _targetLength() const;
};

} // namespace Dadez
