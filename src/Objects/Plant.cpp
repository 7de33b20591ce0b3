/*
 * Runs a plant that water makes grow and acid water kills. Fluid contact mostly just counts: it
 * raises or lowers the ordered length and queues steps, and the per-frame update starts one queued
 * step whenever the stem's tip has reached its target. A step is a group of timed actions on the
 * stem track that moves the tip, width, texture end and, while growing, the leaves; the ribbon,
 * bud and collision quad are then refreshed from those values. Full growth brings flowers, while
 * death sets leaves and flowers falling until they fade, and the stem withers until it is short
 * enough to be destroyed.
 */
#include "Objects/Plant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BasicActions.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprites/Sprite.h"
#include "Utilities/SoundEffectInstance.h"
#include "Utilities/SoundManager.h"

#include "Data/DadezConstants.h"
#include "Fluids/FluidMath.h"
#include "Objects/GameActions.h"
#include "Objects/ObjectMath.h"

namespace Dadez
{

namespace
{

// The three tracks run independently, so the stem's actions can be cleared without cutting off a
// bloom or the sound's hold time.
constexpr int kTrackStem = 0;
constexpr int kTrackBloom = 1;
constexpr int kTrackSoundHold = 2;
constexpr int kSoundDeath = 120;
constexpr int kSoundGrowth = 121;
constexpr int kSoundWither = 122;
constexpr int kSoundBloom = 123;
constexpr int kEffectTexture = 37;
constexpr int kAchievementThreshold = 20;
constexpr float kTwoPi = 6.2831853f;
// Share of the ribbon texture that one segment reveals; _initFinished uses the same ratio, so a
// start length of 5 shows 5/63, about 0.079.
constexpr float kSegmentTexture = 1.0f / 63.0f;
// At or below this target length an acid hit destroys the plant outright, and a dead stem that has
// withered this far is removed by update.
constexpr float kDestroyLength = 6.0f;
constexpr float kLeafScale = 0.14f;
// Largest turn, in radians, that swaying or wind may carry a leaf away from its rest angle, about
// 41 degrees.
constexpr float kSwayRange = 0.72f;
constexpr unsigned int kStemPoints = 10;

// Returns one of range evenly spaced values starting at zero: (101, 0.08) gives 0 to 8.0 in steps
// of 0.08. A negative step gives values from zero downwards, which the left leaves use.
float randomUnit(int range, float step)
{
    return static_cast<float>(std::rand() % range) * step;
}

// Negated when the next rand() is odd.
float randomSign(float value)
{
    return std::rand() % 2 == 1 ? -value : value;
}

// Expects a unit vector. The clamp keeps a dot product such as 1.0000001 from making acos return
// NaN. The result is 0 to pi without a side, so callers add the sign themselves.
float angleFromUp(const Orvel::Vector2& direction)
{
    return std::acos(std::clamp(direction.dot(Orvel::Vector2(0.0f, 1.0f)), -1.0f, 1.0f));
}

void addToGroup(Orvel::ActionConcurrent& group, Orvel::IAction* action)
{
    group.addActionPtr(Orvel::ActionPtr(action));
}

} // namespace

const char* const Plant::PLANT_SPRITE_FILENAME = "/Dadez/Sprites/plant_ribbon.sprite";
const char* const Plant::LEAF_SPRITE_FILENAME = "/Dadez/Sprites/plant_leaf.sprite";
const char* const Plant::FLOWER_SPRITE_FILENAME = "/Dadez/Sprites/plant_flower.sprite";

// ---- falling leaves and flowers ----

PlantFall PlantFall::random()
{
    PlantFall fall;
    // Ranges drawn here: drift -8 to 8, fall speed limit 7.9 to 15.5, spin 1.95 to 5 in either
    // direction, and fade rate 60.8 to 80 alpha units per second.
    fall.drift = randomSign(randomUnit(101, 0.08f));
    fall.fallSpeedLimit = static_cast<float>(std::rand() % 50 + 51) * 0.155f;
    fall.spin = randomSign(static_cast<float>(std::rand() % 62 + 39) * 0.05f);
    fall.fadeRate = static_cast<float>(std::rand() % 25 + 76) * 0.8f;
    return fall;
}

// Advances one falling sprite and returns true once it has faded, which tells _updateLeaves to
// erase its record.
bool PlantFall::step(Orvel::Sprite& sprite, float dt)
{
    sprite.setLocalAngleZ(sprite.getLocalAngleZ() + spin * dt);
    verticalSpeed += 5.5f * dt;
    if (verticalSpeed >= fallSpeedLimit)
        verticalSpeed = fallSpeedLimit;
    // A positive drift is approached gradually, a negative one applies from the first step. Both
    // speeds are subtracted from the position, so a positive vertical speed means falling.
    if (drift >= 0.0f)
    {
        horizontalSpeed += 2.5f * dt;
        if (std::fabs(horizontalSpeed) >= drift)
            horizontalSpeed = drift;
    }
    else
        horizontalSpeed = drift;
    sprite.setLocalPosition2D(sprite.getLocalPosition2D() - Orvel::Vector2(horizontalSpeed * dt, verticalSpeed * dt));
    alpha -= fadeRate * dt;
    // The float alpha may lie outside the byte range, so it is clamped first. All four channels
    // get the same value, which makes colour and opacity fade together.
    const int a = std::clamp(static_cast<int>(alpha), 0, 255);
    sprite.setTint(Orvel::Color(a, a, a, a));
    if (alpha >= 35.0f)
        return false;
    sprite.setVisible(false);
    return true;
}

// ---- set-up ----

Plant::Plant(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, true, false)
    , mParticles(std::make_unique<Orvel::ParticleSet>(30))
{
    // Replaces the scale just handed to the base class, so the level's scale does not stretch the
    // plant.
    setLocalScale2D(Orvel::Vector2::One);
    mInteractiveType = IT_Plant;
    mWindCollision = true;
    // Unit direction of growth: angle 0 gives (0, 1). Stem, leaves, flowers and bud are all laid
    // out along it or across it.
    mUp = rotateVector(Orvel::Vector2(0.0f, 1.0f), angle);
    Orvel::SoundManager* sounds = Orvel::SoundManager::getInstancePtr();
    // The instances are delivered through _gotPlantSound, so the two pointers can still be empty
    // and are tested before use throughout.
    for (int group : {kSoundGrowth, kSoundWither})
        sounds->newSoundFromGroup(static_cast<unsigned>(group),
                                  Orvel::CreateMemberCallbackPtr(*this, &Plant::_gotPlantSound), Orvel::PropertyList());
}

Plant::~Plant()
{
    // Actions point into the leaf records and sprites: drop them first.
    for (Orvel::ActionSequence& track : mTracks)
        track.clearActions();
    for (auto* sound : {&mGrowthSound, &mWitherSound})
    {
        if (*sound)
            (*sound)->stop();
    }
}

// One callback serves both requests; the group id decides which pointer is filled, and another id
// is ignored.
void Plant::_gotPlantSound(void* parameters)
{
    const auto* loaded = static_cast<const Orvel::SoundManager::GroupSoundLoadedParameters*>(parameters);
    if (loaded->mGroupId == kSoundGrowth)
        mGrowthSound = loaded->mInstance;
    else if (loaded->mGroupId == kSoundWither)
        mWitherSound = loaded->mInstance;
}

// A key that is absent leaves its current value. The numbers are stored as read; _initFinished
// brings them into range before anything is derived from them.
void Plant::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("MaxLength"))
        mMaxLength = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("StartLength"))
        mStartLength = p->asInt();
}

void Plant::setLevelProperties(float maxWidth, float minWidth, float segmentGrowthTime, float segmentDeathTime,
                               float /*segmentLength*/, float /*startSegmentLength*/)
{
    mMaxWidth = maxWidth;
    mMinWidth = minWidth;
    mSegmentGrowthTime = segmentGrowthTime;
    mSegmentDeathTime = segmentDeathTime;
    // Before _initFinished there is no ribbon, and the stored values are used when it is built.
    // Afterwards the width limits must be passed on to it as well.
    if (mStem)
    {
        mStem->setMaxWidth(maxWidth);
        mStem->setMinWidth(minWidth);
    }
}

// Signed rotation that turns (0, 1) onto the growth direction. A plant leaning towards positive x
// needs a negative angle: growth along (1, 0) gives about -1.57.
float Plant::_stemAngle() const
{
    const float angle = angleFromUp(mUp);
    return mUp.x > 0.0f ? -angle : angle;
}

// Measures to the target of the current step, not to the moving tip, so the length changes in one
// jump when a step starts.
float Plant::_targetLength() const
{
    const Orvel::Vector2 d = mGrowthTarget - mRoot;
    return FluidMath::fastSqrt(d.x * d.x + d.y * d.y);
}

void Plant::_initFinished()
{
    // The limits are settled first, because texture share, tip, width, leaves and flowers are all
    // computed from them. The root lies 3.6 units behind the object's position, against the growth
    // direction.
    mRoot = getWorldPosition2D() - mUp * 3.6f;
    mMaxLength = std::clamp(mMaxLength, 0, MAX_SEGMENTS);
    mStartLength = std::max(mStartLength, 1);
    // With nothing left to grow the start length falls back to the maximum, which may be 0, and
    // the plant counts as fully grown from the outset.
    if (mMaxLength <= mStartLength)
    {
        mFullyGrown = true;
        mStartLength = mMaxLength;
    }
    mTextureEnd = mPreviousTextureEnd = static_cast<float>(mStartLength) * 0.015873017f;
    mLength = mStartLength;
    // Tip, target and start coincide, so update sees the tip as arrived and can begin the first
    // queued step at once.
    mTip = mGrowthTarget = mGrowthStart
        = mRoot + mUp * (mStartSegmentLength + mSegmentLength * static_cast<float>(mStartLength));
    // A plant without a length limit has nothing to grow: no width gained per segment.
    mWidthStep = mMaxLength > 0 ? (mMaxWidth - mMinWidth) / static_cast<float>(mMaxLength) : 0.0f;
    // Width rises linearly from the minimum at zero segments to the maximum at full length. With
    // widths 1 to 3 and 20 segments the step is 0.1, so a start length of 5 gives 1.5.
    mWidth = mPreviousWidth = mMinWidth + mWidthStep * static_cast<float>(mStartLength);

    // The stem is widest at the root and eases to the minimum width at the tip; its texture shows
    // as much of its length as the stem has grown.
    mStem = std::make_unique<RibbonSprite>("RibbonSprite", kStemPoints, mMinWidth, mWidth, 0.0f, 0.0f, 0);
    mStem->loadFromXML(PLANT_SPRITE_FILENAME, Orvel::SharedPtr<Orvel::Callback>());
    mStem->playAnimation("IDLE");
    mStem->addPoint(mRoot);
    mStem->addPoint(mTip);
    mStem->setUVStartAndEndPercentage(0.0f, mTextureEnd);
    mStem->refreshRibbonData();
    // The stem's slot in both shape lists, so that particles meet it in the world.
    mShapes.push_back(Polygon());
    mGlobalShapes.resize(mShapes.size());
    // Must be set before _rebuildStemShape runs, which writes the quad into this slot.
    mStemShapeIndex = static_cast<int>(mShapes.size()) - 1;
    _rebuildStemShape(Orvel::Vector2::Zero);

    if (Orvel::Sprite* bud = getForegroundSprite(1))
    {
        // Once off the plant's node, the bud takes world coordinates as its local position, like
        // the leaves and flowers.
        removeChild(bud);
        bud->setLocalPosition2D(getWorldPosition2D() + mUp * 1.3f);
        bud->setLocalAngleZ(_stemAngle());
        mBudAnimation = bud->playAnimation("IDLE");
        if (mBudAnimation)
            mBudAnimation->pause();
    }
    _initLeaves();
    // Placing flowers now leaves mFlowers filled and mFullyGrown set, so update neither replays
    // the bloom nor counts the growth achievement for a plant that started complete.
    if (mFullyGrown)
        _spawnFlowers(true);
}

// Replaces the stem's collision quad with one from the first ribbon point to the last, the far end
// moved by tipPush. The half width is 5/12 of the ribbon's minimum width, so 2.4 gives 1.0 on
// either side.
void Plant::_rebuildStemShape(const Orvel::Vector2& tipPush)
{
    const std::vector<Orvel::Vector2> points = mStem->getPointPositions();
    const Orvel::Vector2 p0 = points.front();
    const Orvel::Vector2 p1 = points.back() + tipPush;
    const float w = mStem->getMinWidth() * 0.41666666f;
    const Orvel::Vector2 o(-mUp.y * w, mUp.x * w);
    const Orvel::Vector2 a = p0 - o, b = p0 + o, c = p1 - o, d = p1 + o;
    const Orvel::Vector2 da = d - a, ca = c - a;
    // Counter-clockwise, as the collision response expects; a twisted quad takes the other diagonal.
    Polygon world = {a, c, d, b};
    // In a proper quad the diagonal a-d is longer than the side a-c: a length of 4 and a half
    // width of 1 give 4.47 against 4, and the first order stands.
    if (FluidMath::fastSqrt(da.dot(da)) < FluidMath::fastSqrt(ca.dot(ca)))
        world = {a, d, c, b};
    // The shape lists hold polygons in the object's own space.
    Polygon local;
    for (const Orvel::Vector2& point : world)
        local.push_back(inverseTransformPoint(point));
    const auto index = static_cast<size_t>(mStemShapeIndex);
    if (index >= mShapes.size())
        return; // a destroyed plant has no shapes left
    mShapes[index] = local;
    if (mGlobalShapes.size() < mShapes.size())
        mGlobalShapes.resize(mShapes.size());
    mGlobalShapes[index] = world;
    _updateGlobalShape(true, true);
}

void Plant::_initLeaves()
{
    // One leaf per 8 segments plus a hidden top marker: a maximum of 40 gives leaves at nodes 8,
    // 16, 24, 32 and 40, with the marker also at 40.
    const int n = mMaxLength / 8;
    // For an upright plant right is (-1, 0) and left is (1, 0); even indices go to right, odd ones
    // to left.
    const Orvel::Vector2 right(-mUp.y, mUp.x);
    const Orvel::Vector2 left(mUp.y, -mUp.x);
    const float a0 = _stemAngle();
    int rightBuilt = 0, leftBuilt = 0;
    for (int i = 0; i <= n; ++i)
    {
        auto* sprite = new Orvel::Sprite("Leaf", Orvel::Vector2::Zero, 0.0f, Orvel::Vector2::One, 0);
        sprite->loadFromXML(LEAF_SPRITE_FILENAME, Orvel::SharedPtr<Orvel::Callback>());
        sprite->playAnimation("IDLE");
        LeafInfo leaf;
        leaf.sprite = sprite;
        leaf.windAnimation = sprite->setAnimation("WIND");
        Orvel::Vector2 scale(kLeafScale, -kLeafScale);
        addSprite(sprite, Orvel::Vector2::Zero, 0.0f, scale, false, DL_Default);
        removeChild(sprite);

        // Leaves start out at the stem's tip. _growStep carries them along with it until they
        // reach their own node, where they stay behind.
        Orvel::Vector2 p = mGrowthStart + mUp * 0.4f;
        float angle = a0;
        const float startLength = static_cast<float>(mStartLength);
        const float divisor = static_cast<float>(8 * i + 8);
        if (i == n)
        {
            leaf.kind = LeafInfo::LK_TopMarker;
            p += mUp * 0.8f;
            leaf.nodeAngle = a0;
        }
        else if (i % 2 == 0)
        {
            leaf.kind = LeafInfo::LK_Right;
            // The factor counts down to 1 on the way up, so lower leaves lean further out. With 40
            // segments the right leaves get 3, 2 and 1, the left ones 2 and 1, each times 0.39 to
            // 0.5 radians.
            const float k = static_cast<float>((n % 2) + mMaxLength / 16 - rightBuilt++);
            angle = a0 + k * 0.5f * (randomUnit(10001, 0.000022f) + 0.78f);
            leaf.nodeAngle = angleFromUp(right);
            if (mUp.y < 0.0f)
                leaf.nodeAngle = -leaf.nodeAngle;
            // Turns the leaf towards its node angle by the share already grown: a start length of
            // 4 with the node at 8 covers half the difference.
            angle += startLength * std::fabs(std::fabs(leaf.nodeAngle) - std::fabs(angle)) / divisor;
            leaf.outward = right;
        }
        else
        {
            leaf.kind = LeafInfo::LK_Left;
            const float k = static_cast<float>(mMaxLength / 16 - leftBuilt++);
            angle = a0 + k * 0.5f * (randomUnit(10001, -0.000022f) - 0.78f);
            leaf.nodeAngle = angleFromUp(left);
            if (mUp.y >= 0.0f)
                leaf.nodeAngle = -leaf.nodeAngle;
            angle -= startLength * std::fabs(std::fabs(leaf.nodeAngle) - std::fabs(angle)) / divisor;
            scale.x = -scale.x;
            leaf.outward = left;
        }
        if (leaf.kind != LeafInfo::LK_TopMarker)
        {
            // The node angle is taken in whichever turn lies nearer to the leaf's angle.
            float shifted = leaf.nodeAngle;
            if (shifted > 0.0f)
                while (shifted > 0.0f)
                    shifted -= kTwoPi;
            else if (shifted < 0.0f)
                while (shifted < 0.0f)
                    shifted += kTwoPi;
            // For a plant hanging straight down, a right leaf at about 3.6 has a node angle of
            // -1.57. That is 5.17 away, while 4.71, the same direction one turn on, is 1.11 away
            // and is chosen, so the leaf does not spin the long way round.
            const float own = std::fabs(leaf.nodeAngle - angle), other = std::fabs(shifted - angle);
            if (other < own || (other == own && shifted <= 0.0f))
                leaf.nodeAngle = shifted;
        }
        sprite->setLocalScale2D(scale);
        sprite->setLocalAngleZ(angle);
        sprite->setLocalPosition2D(p);

        const int node = leaf.kind == LeafInfo::LK_TopMarker ? mMaxLength : 8 * (i + 1);
        // Number of growth steps this leaf still travels with the tip. Starting at 10, the leaf
        // for node 16 has 6 steps to go, while the leaf for node 8 gets -2 and is placed at once.
        leaf.stepsToNode = node - mStartLength;
        if (leaf.stepsToNode <= 0)
        {
            leaf.placed = true;
            leaf.stepsToNode = 0;
            // The difference is zero or negative here, so this moves the leaf back down from the
            // tip to the node the stem has already passed.
            p += mUp * (mSegmentLength * static_cast<float>(node - mStartLength));
            sprite->setLocalAngleZ(leaf.nodeAngle);
            p += leaf.outward * 0.7f;
            leaf.restAngle = leaf.nodeAngle;
        }
        else
        {
            // Part of the 0.7 offset from the stem is given in advance: a start length of 4 with
            // the node at 8 puts the leaf 0.35 out.
            p += leaf.outward * (0.7f * startLength / static_cast<float>(node));
            leaf.restAngle = angle;
        }
        sprite->setLocalPosition2D(p);

        // Kept unchanged from here on, because _growStep divides the turn from this angle to the
        // node angle evenly over its steps.
        leaf.initialAngle = sprite->getLocalAngleZ();
        leaf.direction = rotateVector(Orvel::Vector2(0.0f, 1.0f), leaf.initialAngle);
        leaf.fall = PlantFall::random();
        // Each leaf draws its own acceleration, 0.029 to 0.04, speed limit, 0.089 to 0.13, and
        // first direction, so that the leaves do not sway in unison.
        leaf.swayAcceleration = randomUnit(10001, 0.0000011f) + 0.029f;
        leaf.swaySpeedLimit = randomUnit(10001, 0.0000041f) + 0.089f;
        leaf.hitRadiusSquared = 5.0f;
        leaf.leafTip = p + leaf.direction * 3.0f;
        leaf.swingDirection = (std::rand() & 1) != 0;
        if (leaf.kind == LeafInfo::LK_TopMarker)
            sprite->setVisible(false);
        mLeaves.push_back(leaf);
    }
}

void Plant::_spawnFlowers(bool instant)
{
    // One flower per 7.7 units of stem, but at least one, which also keeps update from blooming
    // again on every step. A length of 40 gives 39.4 / 7.7 = 5.1, so 5 flowers.
    const int count = std::max(1, static_cast<int>((_targetLength() - 0.6f) * 0.12987013f));
    auto group = Orvel::SharedPtr<Orvel::ActionConcurrent>(new Orvel::ActionConcurrent());
    for (int k = 1; k <= count; ++k)
    {
        auto* sprite = new Orvel::Sprite("Flower", Orvel::Vector2::Zero, 0.0f, Orvel::Vector2::One, 0);
        sprite->loadFromXML(FLOWER_SPRITE_FILENAME, Orvel::SharedPtr<Orvel::Callback>());
        sprite->playAnimation("IDLE");
        addSprite(sprite, Orvel::Vector2::Zero, 0.0f, Orvel::Vector2::Zero, true, DL_Default);
        removeChild(sprite);
        const Orvel::Vector2 side = k % 2 == 1 ? Orvel::Vector2(mUp.y, -mUp.x) : Orvel::Vector2(-mUp.y, mUp.x);
        // Spaced 7.7 units apart with up to half a unit of scatter. Unless the count was raised to
        // one, the last flower still lies below the tip.
        const float t = static_cast<float>(k) * 7.7f + randomUnit(10001, 0.0001f) - 0.5f;
        sprite->setLocalPosition2D(mRoot + mUp * t + side);
        sprite->setLocalAngleZ(randomUnit(10001, 0.00062831852f));
        Flower flower;
        flower.sprite = sprite;
        flower.fall = PlantFall::random();
        mFlowers.push_back(flower);
        if (instant)
        {
            sprite->setLocalScale2D(Orvel::Vector2(kLeafScale, -kLeafScale));
            continue;
        }
        // Flowers open from scale zero after up to 0.75 seconds, overshoot to 0.165, then settle
        // at their final 0.14. The random delays keep them from opening all at once.
        auto* bloom = new Orvel::ActionSequence();
        bloom->addAction(new Orvel::Action_Delay(randomUnit(10001, 0.000075f)));
        bloom->addAction(
            new Action_ScaleSprite(sprite, Orvel::Vector2(0.165f, -0.165f), randomUnit(10001, 0.000015f) + 0.5f, true));
        bloom->addAction(new Action_ScaleSprite(sprite, Orvel::Vector2(kLeafScale, -kLeafScale), 0.15f, true));
        addToGroup(*group, bloom);
    }
    if (!instant)
        mTracks[kTrackBloom].addActionPtr(group);
}

// ---- fluid contact ----

void Plant::particleHasCollided(ObjectFluids& /*fluids*/, ObjectParticle& particle, int shape, bool& consumed)
{
    const int fluid = particle.fluidType;
    // Fluids other than water and acid water bounce off and are not consumed, as does water on a
    // plant that is dead or fully grown.
    if (fluid != OFT_Water && fluid != OFT_AcidWater)
    {
        consumed = false;
        _handleCollision(particle, shape);
        return;
    }
    if (fluid == OFT_AcidWater && _targetLength() <= kDestroyLength)
    {
        _destroyPlant();
        return;
    }
    if (fluid == OFT_Water && (mFullyGrown || mDead))
    {
        consumed = false;
        _handleCollision(particle, shape);
        return;
    }
    consumed = true;
    // Water raises the ordered length at once, while the visible stem catches up through
    // mPendingGrowth, one step per count. At the maximum the drop is still absorbed but queues
    // nothing.
    if (fluid == OFT_Water)
    {
        if (mLength + 1 > mMaxLength)
            mLength = mMaxLength;
        else
        {
            ++mLength;
            ++mPendingGrowth;
        }
        return;
    }
    mLength = std::max(0, mLength - 1);
    _spawnPlantDamageParticles(*particle.position + mUp * 2.0f);
    // The first acid hit kills the plant; later ones add a damage effect and another wither step.
    if (!mDead)
        _kill();
    // _kill has dropped the action that was moving the tip. Without this jump to the target an
    // interrupted tip would never count as arrived, and withering could not start.
    mTip = mGrowthTarget;
    ++mPendingShrink;
}

void Plant::_kill()
{
    if (mStem)
        mStem->playAnimation("DEATH");
    if (Orvel::Sprite* bud = getForegroundSprite(1))
        bud->playAnimation("DEATH");
    // Tells the first _witherStep to go back to the values saved before the latest growth step.
    // Growth still queued stays unused, since update starts no growth once mDead is set.
    mAcidHitPending = true;
    mDead = true;
    // These actions hold pointers to rest angles inside mLeaves. They must go before the leaves
    // fall, because erasing faded leaves moves the remaining records.
    mTracks[kTrackStem].clearActions();
    _dropLeavesAndFlowers();
    _playSound(kSoundDeath);
}

// Just marks the records; _updateLeaves moves, fades and erases them. Both callers also set mDead,
// which stops update from blooming anew once mFlowers is empty.
void Plant::_dropLeavesAndFlowers()
{
    for (LeafInfo& leaf : mLeaves)
    {
        leaf.falling = true;
        leaf.sprite->playAnimation("DEATH");
    }
    for (Flower& flower : mFlowers)
    {
        flower.falling = true;
        flower.sprite->playAnimation("DEATH");
    }
}

void Plant::_destroyPlant()
{
    mTracks[kTrackStem].clearActions();
    if (!mDead)
    {
        _dropLeavesAndFlowers();
        mDead = true;
    }
    // The death effect and the achievement happen once, however often this is called. Clearing the
    // shapes ends collision with the stem, while leaves and flowers still go on falling in update.
    if (!mDestroyed)
    {
        _spawnPlantDeathParticles();
        mShapes.clear();
        mGlobalShapes.clear();
        _incrementPlantDeathAchievement();
        mDestroyed = true;
    }
    if (Orvel::Sprite* bud = getForegroundSprite(1))
        bud->setVisible(false);
    if (mStem)
        mStem->setVisible(false);
    for (auto* sound : {&mGrowthSound, &mWitherSound})
    {
        if (*sound)
            (*sound)->stop();
    }
}

void Plant::windHitLeaf(int index, const Orvel::Vector2& windDirection)
{
    if (index < 0 || static_cast<size_t>(index) >= mLeaves.size())
        return;
    LeafInfo& leaf = mLeaves[static_cast<size_t>(index)];
    leaf.windHit = true;
    const float a = leaf.sprite->getLocalAngleZ();
    // The two directions across the leaf; the one nearer to the wind decides the push. At angle 0
    // with wind (1, 0) windSide becomes true, and _updateLeaves turns the leaf negatively, so its
    // tip moves with the wind.
    const Orvel::Vector2 first(std::cos(a), std::sin(a));
    const Orvel::Vector2 second = -first;
    leaf.windSide = (first - windDirection).lengthSquared() < (second - windDirection).lengthSquared();
}

// ---- effects and achievements ----

void Plant::_spawnEffectParticles(const Orvel::Vector2& position, float sizeStep, float sizeBase)
{
    // Scatter of up to 0.05 on both axes. Life is 0.9 to 1.25, spin 3 to 9 in either direction,
    // and the size runs from sizeBase to sizeBase plus 10000 times sizeStep.
    const Orvel::Vector2 jitter(randomUnit(10001, 0.00001f) - 0.05f, randomUnit(10001, 0.00001f) - 0.05f);
    const float size = randomUnit(10001, sizeStep) + sizeBase;
    const float life = randomUnit(10001, 0.000035f) + 0.9f;
    const float spin = randomSign(randomUnit(10001, 0.0006f) + 3.0f);
    const float angle = randomUnit(10001, 0.00062831852f);
    int32_t index = -1;
    mParticles->addParticle(1.0f, position + jitter, position, angle, Orvel::Vector2(size, size), Orvel::Vector2::Zero,
                            Orvel::Vector2::Zero, life, spin, kEffectTexture, index);
}

void Plant::_spawnPlantDamageParticles(const Orvel::Vector2& position)
{
    // Gives four to six bits per hit.
    const int count = std::rand() % 3 + 4;
    for (int i = 0; i < count; ++i)
        _spawnEffectParticles(position, 0.00003f, 1.2f);
}

void Plant::_spawnPlantDeathParticles()
{
    for (int k = 1; k <= 9; ++k)
    {
        // Nine points from 11 to 99 percent of the way from the target back to the root, four bits
        // at each, so the burst covers the length the stem had.
        const Orvel::Vector2 point
            = mGrowthTarget + (mRoot - mGrowthTarget) * (0.11f * static_cast<float>(k)) + mUp * 2.2f;
        for (int i = 0; i < 4; ++i)
            _spawnEffectParticles(point, 0.000055f, 1.9f);
    }
}

int Plant::getLiveEffectParticles() const
{
    return mParticles->mLiveCount;
}

void Plant::_incrementPlantGrowthAchievement()
{
    if (mWorld)
        mWorld->countAchievementProgress("ACH_GREEN_THUMBS", kAchievementThreshold);
}

void Plant::_incrementPlantDeathAchievement()
{
    if (mWorld)
        mWorld->countAchievementProgress("ACH_DEFORESTATION", kAchievementThreshold);
}

// ---- step ----

void Plant::update(float dt)
{
    // Actions run first, so that the code below sees this frame's tip, width and texture end.
    for (Orvel::ActionSequence& track : mTracks)
        track.execute(dt);
    if (Orvel::Sprite* hidden = getForegroundSprite(0))
        hidden->setVisible(false);
    InteractiveObject::update(dt);
    if (mStem)
        mStem->update(dt);
    if (mDead && !mDestroyed && _targetLength() <= kDestroyLength)
        _destroyPlant();
    if (mBudAnimation)
    {
        // The bud animates just while the stem is moving.
        if (mTracks[kTrackStem].isEmpty())
            mBudAnimation->pause();
        else
            mBudAnimation->play();
    }
    _updateSounds();
    // Within 0.00001 units of the target. One step starts per arrival, so a burst of drops plays
    // as consecutive segments instead of one leap.
    const bool tipArrived = (mTip - mGrowthTarget).lengthSquared() < 1e-10f;
    if (tipArrived && mPendingGrowth > 0 && !mDead)
        _growStep();
    else if (tipArrived && mPendingShrink > 0)
        _witherStep();
    _updateLeaves(dt);
    // mFullyGrown is set further down, so a plant that has just finished growing blooms on the
    // following update.
    if (!mDead && mFullyGrown && mFlowers.empty())
    {
        _spawnFlowers(false);
        _playSound(kSoundBloom);
    }
    _refreshStem();
    // mLength runs ahead of the visible stem, so the empty track is needed too: it shows that the
    // queued segments have really been played.
    if (!mDead && !mFullyGrown && mLength == mMaxLength && mTracks[kTrackStem].isEmpty())
    {
        mFullyGrown = true;
        _incrementPlantGrowthAchievement();
    }
    if (mParticles->mLiveCount > 0)
    {
        mParticles->updateParticles(dt);
        for (Orvel::Particle& particle : mParticles->mParticles)
        {
            if (particle.alive && particle.useGravity)
                particle.force.y += -10.0f;
        }
    }
}

void Plant::_updateSounds()
{
    // Pitch rises from 0.25 to 2.0 with the ordered length: 20 of 40 segments give 1.125. A
    // maximum of zero would divide by zero and takes the top pitch.
    const float pitch
        = mMaxLength > 0 ? static_cast<float>(mLength) / static_cast<float>(mMaxLength) * 1.75f + 0.25f : 2.0f;
    for (auto* sound : {&mGrowthSound, &mWitherSound})
    {
        if (*sound)
            (*sound)->setPitch(pitch);
    }
    if (!mTracks[kTrackStem].isEmpty())
    {
        const Orvel::SharedPtr<Orvel::SoundEffectInstance>& sound = mDead ? mWitherSound : mGrowthSound;
        if (sound && !mMute)
        {
            if (sound->getState() == Orvel::SoundEffectInstance::STATE_STOPPED)
                sound->play(1.0f);
            else if (sound->getState() == Orvel::SoundEffectInstance::STATE_PAUSED)
                sound->resume();
        }
        // The sound outlasts the motion by half a second.
        mTracks[kTrackSoundHold].clearActions();
        mTracks[kTrackSoundHold].addAction(new Orvel::Action_Delay(0.5f));
        return;
    }
    // The delay is renewed on every update in which the stem moves, so it runs out half a second
    // after the last one. The sounds are then paused, not stopped, and resume from there on the
    // next step.
    if (!mTracks[kTrackSoundHold].isEmpty())
        return;
    for (auto* sound : {&mGrowthSound, &mWitherSound})
    {
        if (*sound && (*sound)->getState() == Orvel::SoundEffectInstance::STATE_PLAYING)
            (*sound)->pause();
    }
}

void Plant::_growStep()
{
    mShapeRefreshCount = 30;
    // Start, width and texture end are saved before they change, because _witherStep returns to
    // them if acid strikes.
    mGrowthStart = mGrowthTarget;
    mGrowthTarget += mUp * mSegmentLength;
    mPreviousWidth = mWidth;
    mPreviousTextureEnd = mTextureEnd;
    const float time = mSegmentGrowthTime;
    auto group = Orvel::SharedPtr<Orvel::ActionConcurrent>(new Orvel::ActionConcurrent());
    addToGroup(*group, new Orvel::Action_VectorLerpTo(&mTip, mGrowthTarget, time));
    addToGroup(*group, new Orvel::Action_FloatLerpTo(&mTextureEnd, mTextureEnd + kSegmentTexture, time));
    addToGroup(*group, new Orvel::Action_FloatLerpTo(&mWidth, mWidth + mWidthStep, time));
    for (size_t i = 0; i < mLeaves.size(); ++i)
    {
        LeafInfo& leaf = mLeaves[i];
        if (leaf.placed)
            continue;
        // Checked before moving, so the leaf stays put on this step: with 6 steps to its node it
        // rides along six times and is left behind on the seventh.
        if (leaf.stepsTaken == leaf.stepsToNode)
        {
            leaf.placed = true;
            continue;
        }
        const Orvel::Vector2 to = leaf.sprite->getLocalPosition2D() + mUp * mSegmentLength
            + leaf.outward * (0.7f / static_cast<float>(leaf.stepsToNode));
        addToGroup(*group, new Action_TranslateSprite(leaf.sprite, to, time));
        ++leaf.stepsTaken;
        if (leaf.kind == LeafInfo::LK_TopMarker)
            continue;
        const float d = std::fabs(leaf.nodeAngle - leaf.initialAngle);
        // The node number comes from the index, which holds because leaves are erased only after
        // death, when no growth step runs. With a start length of 10, index 1 gives 6 steps; a
        // turn of 0.6 then moves the rest angle by 0.1 per step and the sprite by 0.083.
        const float m = static_cast<float>(8 * (static_cast<int>(i) + 1) - mStartLength);
        if (m <= 0.0f)
            continue;
        const float angle = leaf.sprite->getLocalAngleZ();
        const bool right = leaf.kind == LeafInfo::LK_Right;
        const float restTarget = right ? leaf.restAngle + d / m : leaf.restAngle - d / m;
        const float spriteTarget = right ? angle + 0.8333333f * d / m : angle - d / (1.2f * m);
        addToGroup(*group, new Orvel::Action_FloatLerpTo(&leaf.restAngle, restTarget, time));
        // A leaf the wind has just hit is left to the sway code for its rotation, while its rest
        // angle still moves on.
        if (!leaf.windHit)
            addToGroup(*group, new Action_RotateSprite(leaf.sprite, spriteTarget, time));
    }
    mTracks[kTrackStem].addActionPtr(group);
    --mPendingGrowth;
}

void Plant::_witherStep()
{
    mShapeRefreshCount = 30;
    float widthTarget = mWidth - mWidthStep;
    if (mAcidHitPending)
    {
        // The segment the acid interrupted is undone first.
        mGrowthTarget = mGrowthStart;
        mTextureEnd = mPreviousTextureEnd;
        widthTarget = mPreviousWidth;
        mAcidHitPending = false;
    }
    else
    {
        // After the first wither step, each further one takes one segment off the target.
        mGrowthTarget -= mUp * mSegmentLength;
    }
    const float time = mSegmentDeathTime;
    auto group = Orvel::SharedPtr<Orvel::ActionConcurrent>(new Orvel::ActionConcurrent());
    addToGroup(*group, new Orvel::Action_VectorLerpTo(&mTip, mGrowthTarget, time));
    addToGroup(*group, new Orvel::Action_FloatLerpTo(&mTextureEnd, mTextureEnd - kSegmentTexture, time));
    addToGroup(*group, new Orvel::Action_FloatLerpTo(&mWidth, widthTarget, time));
    mTracks[kTrackStem].addActionPtr(group);
    --mPendingShrink;
}

void Plant::_refreshStem()
{
    if (mDestroyed || !mStem)
        return;
    if (mTracks[kTrackStem].isEmpty())
    {
        // After the motion ends the stem is refreshed for up to 30 more updates; then an idle
        // plant skips this work.
        if (mShapeRefreshCount <= 0)
            return;
        --mShapeRefreshCount;
    }
    mStem->setLastPointPosition(mTip);
    mStem->setUVStartAndEndPercentage(0.0f, mTextureEnd);
    mStem->setMaxWidth(mWidth);
    if (Orvel::Sprite* bud = getForegroundSprite(1))
        bud->setLocalPosition2D(mTip + mUp * 1.3f);
    // The quad reaches 2.5 units past the tip, beyond the bud's position at 1.3.
    _rebuildStemShape(mUp * 2.5f);
}

void Plant::_updateLeaves(float dt)
{
    for (LeafInfo& leaf : mLeaves)
    {
        leaf.direction = rotateVector(Orvel::Vector2(0.0f, 1.0f), leaf.sprite->getLocalAngleZ());
        leaf.leafTip = leaf.sprite->getLocalPosition2D() + leaf.direction * 3.0f;
    }
    // Falling leaves and flowers drift down, spin and fade; faded ones are dropped.
    mLeaves.erase(std::remove_if(mLeaves.begin(), mLeaves.end(),
                                 [dt](LeafInfo& l) { return l.falling && l.fall.step(*l.sprite, dt); }),
                  mLeaves.end());
    mFlowers.erase(std::remove_if(mFlowers.begin(), mFlowers.end(),
                                  [dt](Flower& f) { return f.falling && f.fall.step(*f.sprite, dt); }),
                   mFlowers.end());
    for (LeafInfo& leaf : mLeaves)
    {
        if (leaf.falling)
            continue;
        if (leaf.windAnimation)
        {
            if (leaf.windHit)
                leaf.windAnimation->play();
            else
                leaf.windAnimation->pause();
        }
        // Sway works like a pendulum: the leaf speeds up in its swing direction until it is more
        // than 0.1 from rest, then is pulled back until it crosses the rest angle, where the
        // direction flips and the cycle starts again.
        float acc = leaf.swayAcceleration * dt;
        if (!leaf.swingDirection)
            acc = -acc;
        const float angle = leaf.sprite->getLocalAngleZ();
        if (std::fabs(angle - leaf.restAngle) > 0.1f || leaf.swingReversed)
        {
            acc = -acc;
            leaf.swingReversed = true;
        }
        float limit = leaf.swaySpeedLimit;
        if (leaf.windHit)
        {
            // The wind's 7 per second far outweighs the leaf's own 0.029 to 0.04, and the speed
            // limit is ten times higher while it blows. Once it stops, the clamp below cuts the
            // speed back to the normal limit.
            const float pushed = acc + (leaf.windSide ? -7.0f * dt : 7.0f * dt);
            if ((pushed > 0.0f) == (acc > 0.0f))
                leaf.swingReversed = true;
            acc = pushed;
            limit *= 10.0f;
        }
        leaf.angularSpeed = std::clamp(leaf.angularSpeed + acc, -limit, limit);
        const float swayed
            = std::clamp(angle + leaf.angularSpeed * dt, leaf.restAngle - kSwayRange, leaf.restAngle + kSwayRange);
        leaf.sprite->setLocalAngleZ(swayed);
        if (!leaf.swingDirection && swayed > leaf.restAngle)
        {
            leaf.swingDirection = true;
            leaf.swingReversed = false;
        }
        else if (leaf.swingDirection && swayed < leaf.restAngle)
        {
            leaf.swingDirection = false;
            leaf.swingReversed = false;
        }
        // A hit lasts for one update, so the wind has to reach the leaf again to keep pushing it.
        leaf.windHit = false;
    }
}

// ---- drawing and sounds ----

void Plant::drawBackground(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    InteractiveObject::drawBackground(batch, layer, debug, lineWidth);
    // The world asks for each of the three layers in turn: the stem goes out once, with the leaves.
    if (mStem && layer == DL_Default)
        mStem->draw(batch);
}

void Plant::draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    InteractiveObject::draw(batch, layer, debug, lineWidth);
    // Once per frame (on the front layer), so that the bits are not drawn over themselves.
    if (layer == DL_Front)
        _drawEffectParticles(batch);
}

void Plant::_drawEffectParticles(Orvel::SpriteBatch* batch)
{
    if (mParticles->mLiveCount <= 0 || !mWorld)
        return;
    const std::vector<Orvel::SharedPtr<Orvel::Texture>>* textures = mWorld->getEffectTextures();
    if (textures && !textures->empty())
        mParticles->drawParticles(batch, *textures, Orvel::Color::White, DadezConstants::WORLD_LAYER_TOP_PARTICLES);
}

void Plant::stopSounds()
{
    if (mMute)
        return;
    for (auto* sound : {&mGrowthSound, &mWitherSound})
    {
        // Pausing keeps the playing position, and _updateSounds resumes a paused sound when the
        // stem moves again.
        if (*sound && (*sound)->getState() == Orvel::SoundEffectInstance::STATE_PLAYING)
            (*sound)->pause();
    }
}

void Plant::windPassesNear(const Orvel::Vector2& lookAhead, const Orvel::Vector2& direction)
{
    // Leaf sprites hang outside the plant's node, so their tips are in world space, as the wind is.
    for (size_t i = 0; i < mLeaves.size(); ++i)
    {
        // The squared radius of 5 set in _initLeaves means about 2.24 units around the tip. The
        // hit is only recorded here and takes effect in the next _updateLeaves.
        if ((mLeaves[i].leafTip - lookAhead).lengthSquared() <= mLeaves[i].hitRadiusSquared)
            windHitLeaf(static_cast<int>(i), direction);
    }
}

} // namespace Dadez
