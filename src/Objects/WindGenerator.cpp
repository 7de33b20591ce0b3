/*
 * Runs fans and vacuums from one update, which rebuilds the generator line from the object's angle
 * and then either emits wind particles or flies a probe that maps the vacuum's inflow. A vacuum
 * parks the cloud and cloud water that touch it in its own lists; the connected fan reaches into
 * those lists during its own update and blows the particles out again. Captured particles are raw
 * pointers, so their alive and frozen flags are checked before release. Breaking ends all of this
 * for both partners, while drawing shows only probe paths that have been completed.
 */
#include "Objects/WindGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Data/GameSettings.h"
#include "Fluids/FluidParticle.h"
#include "Fluids/RibbonSprite.h"
#include "Fluids/WindMath.h"
#include "Fluids/WindSimulation.h"
#include "Fluids/WindWorld.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/Rect.h"
#include "Text/StringHelper.h"
#include "Utilities/PlatformManager.h"

namespace Dadez
{

namespace
{

// A breeze lives this long (seconds).
constexpr float kBreezeLife = 0.5f;
// Blow-out: more caught clouds than this start it at once, fewer after the hold time.
constexpr size_t kReleaseAtOnce = 20;
constexpr float kHoldTime = 4.0f;
constexpr float kReleaseInterval = 0.08f;
constexpr float kMouthSpread = 3.5f;
constexpr float kMouthTurn = 0.2f;
constexpr float kBlowOutSpeed = 8.4f;
// Devices below this memory class draw only about a third of the fan wind.
constexpr int kFullWindMemoryClass = 512;
constexpr int kHiddenWindPercent = 65;

} // namespace

WindGenerator::WindGenerator(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, false, false)
{
    mInteractiveType = IT_WindGenerator;
    mOn = true;
    // The limit is one variable shared by all generators, so constructing one on a slow device
    // lowers it for every vacuum.
    if (Orvel::PlatformManager::getInstancePtr()->mPerformanceLevel <= Orvel::PlatformManager::PL_4)
        MAX_FRAMES_TO_SIMULATE_PER_FRAME = 20;
    // This capacity is also the limit on path points: _simulateWindEndPosition compares size with
    // capacity before adding, and clearing a vector keeps its capacity.
    for (std::vector<Orvel::Vector2>& path : mVacuumPaths)
        path.reserve(100);
    // Deferred: no GL call here; the first draw makes the bands and loads the texture.
    mBandTexture = Orvel::TextureManager::getManager()->getTexture(BAND_TEXTURE, Orvel::SharedPtr<Orvel::Callback>(),
                                                                   Orvel::PP_TRY_PLATFORM_VARIANTS, true);
}

// Each partner holds a raw pointer to the other. It is cleared only if it still points here, so a
// partner that has since been linked elsewhere keeps its new link.
WindGenerator::~WindGenerator()
{
    if (mConnectedFan && mConnectedFan->mConnectedVacuum == this)
        mConnectedFan->mConnectedVacuum = nullptr;
    if (mConnectedVacuum && mConnectedVacuum->mConnectedFan == this)
        mConnectedVacuum->mConnectedFan = nullptr;
}

void WindGenerator::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("WindGeneratorType"))
        mIsVacuum = Orvel::StringHelper::toLower(p->asString()) == "vacuum";
    if (const Orvel::Property* p = properties.getValueForKey("WindSpeed"))
    {
        mWindSpeed = p->asFloat();
        // Faster wind is also emitted more often: a speed of 0.2 gives 6 particles a second. Zero
        // or a negative speed keeps the previous rate, because _emit divides by it.
        if (mWindSpeed > 0.0f)
            mEmissionRate = mWindSpeed * 30.0f;
    }
    if (const Orvel::Property* p = properties.getValueForKey("WindDistance"))
        mWindDistance = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("numStepsOnGenLine"))
        mNumStepsOnGenLine = std::max(0, int(p->asFloat()));
    if (const Orvel::Property* p = properties.getValueForKey("lengthOfGenLine"))
        mGenLineLength = p->asFloat();
    // The key's presence is enough; its value is not read. This comes after WindSpeed so that it
    // overrides the rate derived there. With timer and rate both 1, the first emitting update
    // sends one particle at once and the next is due a second later.
    if (properties.keyExists("breezeOn"))
    {
        mBreezeOn = true;
        mEmissionRate = 1.0f;
        mEmissionTimer = 1.0f;
    }
    if (const Orvel::Property* p = properties.getValueForKey("Legacy"))
        mLegacy = p->asInt() != 0;
    // A vacuum has four paths and four bands.
    if (mIsVacuum)
        mNumStepsOnGenLine = std::min(mNumStepsOnGenLine, NUM_VACUUM_PATHS);
}

WindSimulation* WindGenerator::_wind() const
{
    // Null without a world, so callers test the result before using it.
    return mWorld ? mWorld->getWindSimulation() : nullptr;
}

void WindGenerator::connect(WindGenerator& vacuum, WindGenerator& fan)
{
    vacuum.mConnectedFan = &fan;
    fan.mConnectedVacuum = &vacuum;
}

// Clearing the built flag makes the next _keepAttractionField calculate the field even if the
// vacuum has not moved.
void WindGenerator::setAttractionFieldObject(InteractiveObject* field)
{
    mAttractionFieldObject = field;
    mFieldBuilt = false;
}

// The partner and field pointers are not owned, so they must be dropped here before anything
// follows them again.
void WindGenerator::notifyObjectDestroyed(InteractiveObject* other)
{
    InteractiveObject::notifyObjectDestroyed(other);
    if (other == mAttractionFieldObject)
        mAttractionFieldObject = nullptr;
    if (other == mConnectedFan)
        mConnectedFan = nullptr;
    if (other == mConnectedVacuum)
        mConnectedVacuum = nullptr;
}

Orvel::Vector2 WindGenerator::_emissionPoint(int k) const
{
    // A line without steps would divide by zero when picking one: it emits from its middle.
    if (mNumStepsOnGenLine < 1)
        return (mGenLineStart + mGenLineEnd) * 0.5f;
    const Orvel::Vector2 u = WindMath::normalisedOrRaw(mGenLineEnd - mGenLineStart);
    // With the default spacing of 7/3, steps 0 to 3 lie 0, 2.33, 4.67 and 7 from the start, so
    // both ends of a line of length 7 emit.
    return mGenLineStart + u * (float(k) * mGenLineSpacing);
}

int WindGenerator::_pickLineStep(int k) const
{
    return mNumStepsOnGenLine < 1 ? 0 : k % mNumStepsOnGenLine;
}

void WindGenerator::update(float dt)
{
    InteractiveObject::update(dt);
    // Set by destroy and cleared here, so fluid touching the broken outline is consumed only until
    // the next update and collides normally afterwards.
    mJustBroken = false;
    WindSimulation* wind = _wind();
    if (mIsVacuum && mState == WS_Running && wind != nullptr)
        _keepAttractionField(*wind);
    _updateCaptures(dt);
    // The modulo keeps the index inside the queue. When a queue exists, its entry overwrites mOn
    // on every update.
    if (!mTimeQueue.empty())
        mOn = mTimeQueue[size_t(mTimeQueueIndex) % mTimeQueue.size()].on;
    if (mBreezeOn && mBreezeState == BS_Alive)
    {
        mBreezeTimer += dt;
        if (mBreezeTimer >= kBreezeLife)
        {
            mBreezeTimer = 0.0f;
            mBreezeState = BS_Expired;
        }
    }
    // An off or broken generator stops here. The time queue has already been read above, so it can
    // switch the generator on again.
    if (!mOn || mState != WS_Running)
        return;

    const float angle = getWorldAngleZ();
    Orvel::Vector2 d = WindMath::normalisedOrRaw(Orvel::Vector2(std::cos(angle), std::sin(angle)));
    // The line stands at right angles to the blowing direction. At angle 0 and length 7 it runs
    // from 3.5 above the centre in y to 3.5 below. It is recomputed each time so that it follows a
    // moving or turning generator.
    const Orvel::Vector2 across(-d.y, d.x);
    const Orvel::Vector2 centre = getWorldPosition2D();
    mGenLineStart = centre + across * (mGenLineLength / 2.0f);
    mGenLineEnd = centre - across * (mGenLineLength / 2.0f);

    if (mIsVacuum)
    {
        for (const std::unique_ptr<RibbonSprite>& band : mVacuumBands)
            band->update(dt);
        _releaseCaptures();
        if (wind != nullptr)
            _simulateWindEndPosition(*wind, d);
        d = -d;
    }
    _spawnCloudParticleFromFan(dt, d);
    mEmissionTimer += dt;
    if (!mIsVacuum && wind != nullptr)
        _emit(*wind, d, dt);
}

void WindGenerator::postUpdate(float /*dt*/)
{
}

// Calculating the field is repeated only after a move, a turn or a new field object, while baking
// happens on every call. If the field object is destroyed, the last calculated field goes on being
// baked.
void WindGenerator::_keepAttractionField(WindSimulation& wind)
{
    const Orvel::Vector2 position = getWorldPosition2D();
    const float angle = getWorldAngleZ();
    if (mAttractionFieldObject != nullptr && (!mFieldBuilt || position != mFieldPosition || angle != mFieldAngle))
    {
        mAttractionFieldObject->setLocalAngleZ(angle);
        mAttractionFieldObject->setLocalPosition2D(position);
        // The shapes must follow the new position and angle before the field is calculated from
        // them.
        mAttractionFieldObject->updateShapes();
        wind.calculateCloudAttractionField(*mAttractionFieldObject, position, mAttractionField);
        mFieldBuilt = true;
    }
    mFieldPosition = position;
    mFieldAngle = angle;
    wind.bakeCloudAttractionField(mAttractionField);
}

void WindGenerator::_updateCaptures(float dt)
{
    if (mCaptureDelay > 0.0f)
        mCaptureDelay -= dt;
}

void WindGenerator::_releaseCaptures()
{
    // Only a running vacuum lets its recent catch go, once the capture delay has run out.
    if (mCaptureDelay > 0.0f)
        return;
    // Minus one marks that nothing is pending; with an empty list the rest does nothing.
    mCaptureDelay = -1.0f;
    for (FluidParticle* particle : mRecentCaptures)
        particle->mVacuumed = false;
    mRecentCaptures.clear();
}

void WindGenerator::_emit(WindSimulation& wind, const Orvel::Vector2& d, float /*dt*/)
{
    const float interval = 1.0f / mEmissionRate;
    WindWorld* world = wind.getWindWorld();
    const bool bonus = world != nullptr && world->isBonusLevel();
    const bool thinOut = !bonus && Orvel::PlatformManager::getInstancePtr()->mMemoryClass < kFullWindMemoryClass;
    // Spends the saved time in whole intervals and keeps the remainder. At 6 particles a second,
    // 0.4 seconds yields two particles and leaves about 0.067 for the next update.
    while (mEmissionTimer >= interval)
    {
        mEmissionTimer -= interval;
        mGenLineStep = _pickLineStep(std::rand());
        const Orvel::Vector2 start = _emissionPoint(mGenLineStep);
        WindParticle* particle = wind.addParticle(start, start - d * mWindSpeed, mWindDistance);
        if (mBreezeOn)
            wind.setBreezeMode();
        // Rolls 1 to 100, so 65 of 100 particles are hidden. They have still been added to the
        // simulation; only their visibility changes.
        if (particle != nullptr && thinOut && std::rand() % 100 + 1 <= kHiddenWindPercent)
            particle->setVisible(false);
    }
}

// Flies one probe particle outward over several updates, recording its route for a band and
// writing reversed wind along it. Progress is kept in members, so a call continues where the
// previous one stopped and a new probe starts only once the old one has finished.
void WindGenerator::_simulateWindEndPosition(WindSimulation& wind, const Orvel::Vector2& d)
{
    if (!mSimulating)
    {
        // Takes the line steps in turn, so four steps refresh the bands in the order 1, 2, 3, 0.
        // The step is also the path index, which is why setProperties caps the steps of a vacuum
        // at the number of paths.
        const int k = _pickLineStep(mGenLineStep + 1);
        mGenLineStep = k;
        mVacuumPathIndex = k;
        const Orvel::Vector2 start = _emissionPoint(k);
        WindParticle& p = mPathParticle;
        p.position = start;
        p.oldPosition = start - d * mWindSpeed;
        p.mass = 1.0f;
        p.inverseMass = 1.0f;
        p.velocity = Orvel::Vector2::Zero;
        p.force = Orvel::Vector2::Zero;
        // A negative life means no countdown: the expiry test below acts only on a life above
        // zero.
        p.lifeLeft = -1.0f;
        p.alive = true;
        p.mMaxDistance = mWindDistance;
        p.mDistanceTravelled = 0.0f;
        p.mDying = p.mCurling = p.mTurnTrigger = p.mTurning = p.mBreezeExpirySet = false;
        // Unowned, so that terrain ends its flight like any fan wind's.
        p.mOwner = nullptr;
        // The probe object is reused, so its position history is overwritten to keep points of the
        // previous flight out of the new one.
        for (WindParticle::PrevPosition& entry : p.mOldPositions)
            entry = {start, start};
        p.mTurnDirection
            = windRandomFraction(0.0000999f) < 0.5f ? WindParticle::TD_CounterClockwise : WindParticle::TD_Clockwise;
        mVacuumPaths[size_t(k)].clear();
        mVacuumPaths[size_t(k)].push_back(start);
        // Limits a flight that never expires. The defaults give 5 * 80 * 30 = 12000 steps, which
        // is 120 updates at 100 steps each or 600 at 20.
        mPathStepsTotal = int(mVacuumFactor * mWindDistance * 30.0f);
        mPathSteps = 0;
        mPathPointTimer = 0.0f;
        mSimulating = true;
    }
    WindWorld* world = wind.getWindWorld();
    WindParticle& p = mPathParticle;
    std::vector<Orvel::Vector2>& path = mVacuumPaths[size_t(mVacuumPathIndex)];
    for (int iteration = 0; iteration < MAX_FRAMES_TO_SIMULATE_PER_FRAME && mPathSteps < mPathStepsTotal; ++iteration)
    {
        ++mPathSteps;
        if (p.mDistanceTravelled >= p.mMaxDistance)
        {
            p.lifeLeft = WindParticle::EXPIRE_NOW;
            p.mDying = true;
            p.mCurling = true;
        }
        if (world != nullptr)
        {
            world->resolveWindParticleVsGrid(p, true, false);
            wind.resolveWindParticleVsObjects(p, world->windObjects(), true);
        }
        wind.checkBounds(p);
        p.mDistanceTravelled += WindMath::estimatedLength(p.step());
        if (p.lifeLeft > 0.0f)
        {
            p.lifeLeft -= PATH_STEP;
            if (p.lifeLeft <= 0.0f)
            {
                // The flight ended early: the last position before this step closes the path, and
                // the remaining steps are dropped.
                p.alive = false;
                if (path.size() < path.capacity())
                    path.push_back(p.oldPosition);
                _finishPath();
                return;
            }
        }
        integrateWindParticle(p, mPathIntegrator.mDamping, PATH_STEP);
        // The probe flies outward, so its velocity is negated to make the wind written here blow
        // back towards the vacuum, at twice the probe's speed.
        wind.addWindVelocityAtPosition(p.position, p.velocity * -2.0f, true);
        // Records a point after roughly half a second of simulated time, not at each step, so that
        // a long flight fits the reserved path.
        if (mPathPointTimer > 0.5f)
        {
            // The paths never grow past what was reserved for them.
            if (path.size() < path.capacity())
                path.push_back(p.position);
            mPathPointTimer = 0.0f;
        }
        mPathPointTimer += PATH_STEP;
    }
    if (mPathSteps >= mPathStepsTotal)
        _finishPath();
}

void WindGenerator::_finishPath()
{
    mSimulating = false;
    // The band receives a copy only when the path is complete, so it keeps showing the previous
    // route while a new one is being explored.
    mBandPoints[size_t(mVacuumPathIndex)] = mVacuumPaths[size_t(mVacuumPathIndex)];
}

// Runs on the fan but empties the lists of its connected vacuum; a generator without one only
// advances its release timer.
void WindGenerator::_spawnCloudParticleFromFan(float dt, const Orvel::Vector2& d)
{
    mReleaseTimer += dt;
    const Orvel::Vector2 centre = getWorldPosition2D();
    const Orvel::Vector2 n(-d.y, d.x);
    // The outer mouths sit 3.5 to either side and one direction length ahead of the centre one.
    // For d = (1, 0) the offsets are (1, 3.5), (0, 0) and (1, -3.5).
    const Orvel::Vector2 mouths[3] = {centre + d + n * kMouthSpread, centre, centre + d - n * kMouthSpread};
    if (mConnectedVacuum == nullptr)
        return;
    std::vector<FluidParticle*>& clouds = mConnectedVacuum->mCapturedClouds;
    std::vector<FluidParticle*>& water = mConnectedVacuum->mCapturedCloudWater;
    if (clouds.empty())
    {
        mReleasing = false;
        mSpawningCloudsAtFan = false;
        return;
    }
    if (clouds.size() <= kReleaseAtOnce)
        mHoldTimer += dt;
    mSpawningCloudsAtFan = true;
    // With 21 clouds blowing starts at once; with 5 it waits until more than 4 seconds have built
    // up. Once started, mReleasing keeps it going below the threshold until no clouds are left.
    if (clouds.size() > kReleaseAtOnce || mHoldTimer > kHoldTime)
    {
        mReleasing = true;
        mHoldTimer = 0.0f;
    }
    else if (!mReleasing)
    {
        return;
    }
    if (mReleaseTimer < kReleaseInterval)
        return;
    auto place = [&](FluidParticle& particle, const Orvel::Vector2& mouth, const Orvel::Vector2& direction)
    {
        // The old position is set behind the mouth by one frame's travel, so the particle leaves
        // along the direction. At dt = 1/60 that is 8.4 / 60 = 0.14.
        const Orvel::Vector2 previous = mouth - direction * (dt * kBlowOutSpeed);
        particle.mPos = mouth;
        particle.mOldPos = previous;
        for (Orvel::Vector2& entry : particle.mTrail)
            entry = previous;
        particle.mFrozen = false;
        particle.mForce = Orvel::Vector2::Zero;
    };
    for (int blown = 0; blown < 3 && !clouds.empty(); ++blown)
    {
        // _capture inserts at the front and this takes from the front, so the newest catch leaves
        // first.
        FluidParticle* cloud = clouds.front();
        clouds.erase(clouds.begin());
        const float turn = mMouthIndex == 0 ? -kMouthTurn : (mMouthIndex == 2 ? kMouthTurn : 0.0f);
        const Orvel::Vector2 direction = WindMath::rotated(d, turn);
        // A parked particle is out of play; one that is no longer parked was freed and reused.
        if (cloud->mAlive && cloud->mFrozen)
            place(*cloud, mouths[mMouthIndex], direction);
        // At most one drop leaves with each cloud, so surplus cloud water stays parked until more
        // clouds are blown out.
        if (!water.empty())
        {
            FluidParticle* drop = water.front();
            water.erase(water.begin());
            if (drop->mAlive && drop->mFrozen)
                place(*drop, mouths[mMouthIndex], direction);
        }
        // The mouth index outlives the call, so a burst cut short by an empty list is continued
        // from the next mouth.
        mMouthIndex = (mMouthIndex + 1) % 3;
    }
    mReleaseTimer = 0.0f;
}

void WindGenerator::_capture(FluidParticle& particle, bool cloud)
{
    // The frozen test also keeps a particle that is already parked from being entered in the lists
    // twice.
    if (particle.mFrozen || particle.mBurning)
        return;
    const Orvel::Vector2 parking(PARKING_SPOT, PARKING_SPOT);
    particle.mFrozen = true;
    particle.mPos = parking;
    particle.mOldPos = parking;
    particle.mVelocity = Orvel::Vector2::Zero;
    for (Orvel::Vector2& entry : particle.mTrail)
        entry = parking;
    if (!cloud)
    {
        mCapturedCloudWater.insert(mCapturedCloudWater.begin(), &particle);
        return;
    }
    // A cloud goes into two lists: one feeds the fan, the other lets _releaseCaptures clear this
    // flag later. Cloud water gets no flag and needs only its own list.
    particle.mVacuumed = true;
    mCapturedClouds.insert(mCapturedClouds.begin(), &particle);
    mRecentCaptures.insert(mRecentCaptures.begin(), &particle);
    // Each new cloud restarts the wait for the whole recent catch. With the default factor of 5 it
    // is 0.45 seconds; 0.18 is the lower limit.
    mCaptureDelay = std::max(0.18f, 0.09f * mVacuumFactor);
}

void WindGenerator::particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed)
{
    consumed = false;
    if (mState == WS_Broken)
    {
        // A broken fan collides through its outline (shape 1), also where it overlaps shape 0.
        if (shape == 0 && particle.position && shapeContains(*particle.position, 1))
            shape = 1;
        if (shape == 0)
            return;
        if (mJustBroken)
            consumed = true;
        else
            _handleCollision(particle, shape);
        return;
    }
    // While the generator works, only shape 0 reacts; fluid on any other shape passes.
    if (shape != 0)
        return;
    switch (particle.fluidType)
    {
    case OFT_Steam:
        _handleCollision(particle, shape);
        break;
    case OFT_Water:
        consumed = true;
        break;
    case OFT_AcidWater:
        if (mLegacy)
        {
            _handleCollision(particle, shape);
        }
        else
        {
            // Acid is used up by breaking the generator, whereas a legacy one only collides with
            // it.
            destroy();
            consumed = true;
        }
        break;
    case OFT_CloudWater:
    case OFT_Cloud:
        if (mIsVacuum)
        {
            // The solver's own record is parked instead of consuming the particle, so the fan can
            // bring the same particle back. Without a record nothing is captured.
            if (FluidParticle* record = fluids.touchingSolverParticle())
                _capture(*record, particle.fluidType == OFT_Cloud);
        }
        break;
    default:
        break;
    }
}

void WindGenerator::destroy()
{
    // Partners break each other, so this test together with setting the state first ends the
    // mutual calls: the second call on the same generator returns here.
    if (mState == WS_Broken)
        return;
    mState = WS_Broken;
    mJustBroken = true;
    if (Orvel::Sprite* sprite = getBackgroundSprite(0))
        sprite->playAnimation("BROKEN");
    if (Orvel::Sprite* sprite = getForegroundSprite(0))
        sprite->playAnimation("BROKEN");
    _playSound(mIsVacuum ? SOUND_VACUUM_BROKEN : SOUND_FAN_BROKEN);
    if (mStateChangeCallback)
    {
        WindGeneratorStateChangeParameters report;
        report.generator = this;
        report.state = WS_Broken;
        // The local copy keeps the callback alive during the call even if the handler replaces the
        // member.
        const Orvel::SharedPtr<Orvel::Callback> callback = mStateChangeCallback;
        callback->invoke(&report);
    }
    if (mConnectedFan != nullptr)
        mConnectedFan->destroy();
    if (mConnectedVacuum != nullptr)
        mConnectedVacuum->destroy();
}

bool WindGenerator::shouldCreateNoise() const
{
    // Without a world the visibility test is skipped and a running generator counts as audible.
    return mState == WS_Running && (mWorld == nullptr || mWorld->isAreaVisible(mBounds));
}

void WindGenerator::_makeBands()
{
    mBandTexture = Orvel::TextureManager::getManager()->getTexture(BAND_TEXTURE, Orvel::SharedPtr<Orvel::Callback>(),
                                                                   Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    for (int k = 0; k < NUM_VACUUM_PATHS; ++k)
    {
        auto band
            = std::make_unique<RibbonSprite>("RibbonSprite", 60u, mBandTexture, 2.35f, 2.35f, 0.0f, 0.5f, "IDLE", 0);
        band->loadFromXML(VACUUM_BAND_SPRITE_FILE, Orvel::SharedPtr<Orvel::Callback>());
        band->playAnimation("IDLE");
        band->setUVStartAndEndPercentage(0.0f, 1.0f);
        band->setVScale(1.0f);
        band->setUVScrollSpeed(Orvel::Vector2(0.0f, 0.2f));
        band->setAlphaPeakPercent(0.75f, RibbonSprite::FS_AfterPeak);
        band->setMaxAlpha(1.0f);
        band->setMinAlpha(0.0f);
        mVacuumBands.push_back(std::move(band));
    }
}

void WindGenerator::_drawBands(Orvel::SpriteBatch* batch)
{
    if (mVacuumBands.empty())
        _makeBands();
    // The first pass rebuilds every band and finds the longest; the second needs that length to
    // scale the texture. A band with fewer than two points counts as length 0.
    float longest = 0.0f;
    for (int k = 0; k < NUM_VACUUM_PATHS; ++k)
    {
        RibbonSprite& band = *mVacuumBands[size_t(k)];
        band.clearPointList();
        band.addPointsFromVector(mBandPoints[size_t(k)]);
        band.refreshRibbonData();
        longest = std::max(longest, band.getNumPoints() >= 2 ? band.getLength() : 0.0f);
    }
    for (const std::unique_ptr<RibbonSprite>& band : mVacuumBands)
    {
        // With lengths 40 and 20 the shares are 1 and 0.5. If all bands are empty the share is 1,
        // which avoids dividing by zero.
        const float share = longest > 0.0f ? band->getLength() / longest : 1.0f;
        // The pattern keeps its scale whatever the band's length.
        band->draw(batch, Orvel::Rect(0.0f, 0.0f, 1.0f, share));
    }
}

void WindGenerator::drawBackground(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    InteractiveObject::drawBackground(batch, layer, debug, lineWidth);
    // The layer test keeps the bands from being refreshed and drawn again for other layers; they
    // follow the base call and so lie over its sprites.
    if (mIsVacuum && mState == WS_Running && layer == DL_Default)
        _drawBands(batch);
}

void WindGenerator::draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    InteractiveObject::draw(batch, layer, debug, lineWidth);
}

} // namespace Dadez
