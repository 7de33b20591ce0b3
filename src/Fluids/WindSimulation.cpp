/*
 * Couples moving wind particles to a grid of wind velocities that can be queried by position. Each
 * update fades the grid, resolves particles against bounds, terrain and objects, integrates them,
 * and lets those still fast enough write their velocity into the cell they are in. Particles leave
 * through their lifeLeft, which the bounds and distance checks set and the particle set counts
 * down, or at once when they become too slow. The velocity grid and the vacuum flags share one
 * cell layout, and mWindActive tells the decay whether there is anything to fade.
 */
#include "Fluids/WindSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "Data/DadezConstants.h"
#include "Fluids/RibbonSprite.h"
#include "Fluids/WindMath.h"
#include "Fluids/WindWorld.h"
#include "Graphics/Textures/TextureManager.h"

namespace Dadez
{

namespace
{

// Wind cells per world unit (cells are 2.5 units square).
constexpr float kCellsPerUnit = 0.4f;
// Wind slower than this (squared, units per second) writes nothing and the particle is dropped.
constexpr float kMinDepositSpeedSquared = 4.0f;
// Cells whose squared velocity falls to this are cleared by the decay.
constexpr float kCalmSpeedSquared = 0.25f;
// Fraction of a cell's velocity lost per second, applied linearly: a step of 0.02 s keeps 0.995 of
// it.
constexpr float kDecayPerSecond = 0.25f;
// Hits within this angle (radians) of the surface normal are not bent.
constexpr float kMinHeadOnAngle = 0.15f;

// Seconds (0..60) of the local time: the phase seed of a particle's sideways wander.
float localSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return float(parts.tm_sec);
}

} // namespace

WindSimulation::WindSimulation(const Orvel::AABB& bounds, WindWorld* world)
    : mWorld(world)
    , mBounds(bounds)
{
    // Without a world, neither the grids nor the particle pool are created.
    if (mWorld == nullptr)
        return;
    _createWindGridsWithBounds(bounds);
    // Deferred: no GL call here; the first draw asks again and the texture loads then.
    mTexture = Orvel::TextureManager::getManager()->getTexture(RIBBON_TEXTURE, Orvel::SharedPtr<Orvel::Callback>(),
                                                               Orvel::PP_TRY_PLATFORM_VARIANTS, true);
    mParticleSet = std::make_unique<WindParticleSet>(PARTICLE_CAPACITY, mWorld);
}

WindSimulation::~WindSimulation() = default;

void WindSimulation::_createWindGridsWithBounds(const Orvel::AABB& bounds)
{
    const Orvel::Vector2 origin(bounds.mMin.x, bounds.mMax.y);
    const float width = bounds.mMax.x - bounds.mMin.x;
    // Zero or negative, because the origin is the corner with the largest y; the cell counts
    // therefore use its absolute value.
    const float height = bounds.mMin.y - bounds.mMax.y;
    // A rectangle narrower than one cell still gets one, so that every position has a cell.
    const int columns = std::max(1, int(std::floor(std::fabs(width) * kCellsPerUnit)));
    // Rounded down: a height of 52 gives 20.8 and so 20 rows. All three grids get the same counts,
    // so a cell found through mGrid indexes the other two.
    const int rows = std::max(1, int(std::floor(std::fabs(height) * kCellsPerUnit)));
    mGrid = std::make_unique<Grid>(origin, width, height, columns, rows);
    mVelocities = std::make_unique<IndexGrid<Orvel::Vector2>>(columns, rows);
    mVacuumFlags = std::make_unique<IndexGrid<uint8_t>>(columns, rows);
}

void WindSimulation::update(float dt)
{
    if (isEmpty())
        return;
    // The order matters: the decay comes first so that wind deposited in this step is not faded at
    // once, and collisions come before the integration because they bend a particle by changing
    // the oldPosition it moves from. The deposit needs the velocity that the integration computes.
    _decayGridOverTime(dt);
    _resolveWindAgainstWorld(dt);
    mParticleSet->updateParticles(dt);
    _depositWind();
}

void WindSimulation::_depositWind()
{
    WindParticleSet& set = *mParticleSet;
    for (int i = 0; i <= set.mHighestIndex; ++i)
    {
        WindParticle& p = set.mParticles[size_t(i)];
        if (!p.alive || p.mDying)
            continue;
        // Exactly 2 units per second still deposits. Dying particles were skipped above, so they
        // may slow down and curl out without being removed here.
        if (!WindMath::tolerantlyBelow(p.velocity.lengthSquared(), kMinDepositSpeedSquared))
            addWindVelocityAtPosition(p.position, p.velocity, false);
        else
            set.removeParticle(i);
    }
}

void WindSimulation::_decayGridOverTime(float dt)
{
    // Saves the scan of the whole grid while no wind is marked active.
    if (!mWindActive)
        return;
    bool windRemains = false;
    const float keep = 1.0f - kDecayPerSecond * dt;
    Orvel::Vector2* cells = mVelocities->mData;
    for (int i = 0; i < mVelocities->mCount; ++i)
    {
        if (cells[i].lengthSquared() > kCalmSpeedSquared)
        {
            cells[i] *= keep;
            windRemains = true;
        }
        else
        {
            cells[i] = Orvel::Vector2::Zero;
        }
    }
    // Goes false after a pass in which no cell was above the calm threshold; the next deposit sets
    // it again.
    mWindActive = windRemains;
}

void WindSimulation::_resolveWindAgainstWorld(float /*dt*/)
{
    const std::vector<InteractiveObject*>& objects = mWorld->windObjects();
    for (WindParticle& p : mParticleSet->mParticles)
    {
        if (!p.alive || (p.mDying && !mBreezeMode))
            continue;
        checkBounds(p);
        _checkMaxDistance(p);
        // Refreshed ahead of the collision calls, because applyWindCorrection weighs its bend with
        // this value.
        _updateTurnRestraintForParticle(p);
        mWorld->resolveWindParticleVsGrid(p, false, mBreezeMode);
        resolveWindParticleVsObjects(p, objects, false);
    }
}

void WindSimulation::checkBounds(WindParticle& p) const
{
    const Orvel::Vector2 at = p.position;
    // The edges differ: a position exactly on a maximum counts as outside, one exactly on a
    // minimum as inside.
    const bool outside = WindMath::tolerantlyAbove(at.x, mBounds.mMax.x)
        || WindMath::tolerantlyBelow(at.x, mBounds.mMin.x) || WindMath::tolerantlyBelow(at.y, mBounds.mMin.y)
        || WindMath::tolerantlyAbove(at.y, mBounds.mMax.y);
    if (!outside)
        return;
    // Zero would mean an unlimited life to updateParticles, hence a tiny positive value that its
    // next countdown uses up.
    p.lifeLeft = WindParticle::EXPIRE_NOW;
    p.mDying = true;
}

// Starts the end of a particle that has flown its full distance. The mDying test keeps a later
// call from setting the life anew.
void WindSimulation::_checkMaxDistance(WindParticle& p) const
{
    if (p.mDistanceTravelled < p.mMaxDistance || p.mDying)
        return;
    if (mBreezeMode)
    {
        // Set once only; otherwise the 1.5 seconds would start over on each step and the particle
        // would not expire.
        if (!p.mBreezeExpirySet)
        {
            p.lifeLeft = 1.5f;
            p.mBreezeExpirySet = true;
        }
        return;
    }
    const float speed = WindMath::estimatedLength(p.step());
    // Slow wind lingers longer while it curls out.
    p.lifeLeft = speed > 0.0f ? std::clamp(0.45f / speed, 2.5f, 10.0f) : 10.0f;
    p.mTurnTrigger = true;
    p.mCurling = true;
    // From here on it deposits no wind and neighbours ignore it when flocking, but it still moves,
    // curls and fades. A step of 0.1 gave it 4.5 seconds.
    p.mDying = true;
}

void WindSimulation::_updateTurnRestraintForParticle(WindParticle& p) const
{
    const float speed = WindMath::estimatedLength(p.step());
    // The weight of the old direction against the surface normal: a step of 0.2 gives 6, and
    // slower particles get more, up to 15, so they are bent less per correction.
    p.mTurnRestraint = speed > 0.0f ? std::clamp(1.2f / speed, 2.8f, 15.0f) : 15.0f;
}

void WindSimulation::applyWindCorrection(WindParticle& p, Orvel::Vector2 n, Orvel::Vector2 /*surfacePoint*/,
                                         Orvel::Vector2 position, Orvel::Vector2 /*lookAhead*/) const
{
    const Orvel::Vector2 step = p.step();
    const float speed = step.length();
    Orvel::Vector2 u = speed > 1e-8f ? step / speed : step;
    // Already moving away from the surface, so there is nothing to correct.
    if (step.dot(n) > 0.0f)
        return;
    const float lengths = u.length() * n.length();
    // Catches a resting particle or a zero normal before the division below.
    if (!(lengths > 0.0f))
        return;
    // Cosine of the angle between the reversed flight direction and the normal: 1 is head-on, 0 is
    // grazing. The clamp keeps rounding errors out of the domain where acos fails.
    const float c = std::clamp(-u.dot(n) / lengths, -1.0f, 1.0f);
    // A nearly head-on hit is not bent: the particle flies in and is reversed once inside.
    if (std::fabs(std::acos(c)) <= kMinHeadOnAngle)
        return;
    u = WindMath::normalisedOrRaw(u);
    n = WindMath::normalisedOrRaw(n);
    // With u = (1, 0), n = (0, 1) and a restraint of 3, the sum (3, 1) normalises to about (0.95,
    // 0.32), a turn of some 18 degrees.
    const Orvel::Vector2 w = WindMath::normalisedOrRaw(n + u * p.mTurnRestraint);
    // Scaling by the old speed makes this a pure change of direction. p.position is not written
    // here.
    p.oldPosition = position - w * speed;
    // Lets the next flocking pass pull the neighbours into the new direction.
    p.mAlignTrigger = true;
}

// Returns null when the pool is full. The pointer refers to a pool slot, which is reused for
// another particle after this one is removed.
WindParticle* WindSimulation::addParticle(const Orvel::Vector2& position, const Orvel::Vector2& previousPosition,
                                          float maxDistance)
{
    if (isEmpty())
        return nullptr;
    int index = -1;
    // The life of -1 means no countdown until a bounds or distance check sets one.
    if (!mParticleSet->addParticle(1.0f, position, previousPosition, Orvel::Vector2::One, Orvel::Vector2::Zero,
                                   Orvel::Vector2::Zero, -1.0f, index, maxDistance))
        return nullptr;
    WindParticle& p = mParticleSet->mParticles[size_t(index)];
    // Faster starts get longer trails: a first step of 0.3 gives 42.
    p.mTrailLength = std::clamp(140.0f * WindMath::estimatedLength(position - previousPosition), 35.0f, 65.0f);
    p.setNumOldFramePositions(WindParticle::MAX_NUM_OLD_POSITIONS);
    p.mAlpha = 0.25f + windRandomFraction(0.00006f);
    p.mWanderFrequency = 0.5f + windRandomFraction(0.0001f);
    p.mWanderAmplitude = 0.5f + windRandomFraction(0.0001f);
    // Particles born in the same second share this phase; their random frequency and amplitude set
    // them apart.
    p.mWanderPhase = localSeconds();
    return &p;
}

void WindSimulation::addWindVelocityAtPosition(const Orvel::Vector2& position, const Orvel::Vector2& velocity,
                                               bool fromVacuum)
{
    if (isEmpty())
        return;
    const GridCell cell = mGrid->getCellForPos(position);
    Orvel::Vector2& v = mVelocities->at(cell);
    // Averaging makes a cell approach a steady wind: from calm, repeated deposits of 10 give 5,
    // 7.5, 8.75.
    v = (v + velocity) * 0.5f;
    // The latest deposit decides the flag, whatever share of the velocity came from earlier ones.
    mVacuumFlags->at(cell) = fromVacuum ? 1 : 0;
    mWindActive = true;
}

Orvel::Vector2 WindSimulation::getWindVelocityAtPosition(const Orvel::Vector2& position) const
{
    return isEmpty() ? Orvel::Vector2::Zero : mVelocities->at(mGrid->getCellForPos(position));
}

bool WindSimulation::isWindAtPositionGeneratedByVacuum(const Orvel::Vector2& position) const
{
    return !isEmpty() && mVacuumFlags->at(mGrid->getCellForPos(position)) != 0;
}

// Blends the drain's repulsion into five columns and four rows: the row of the position and the
// three numbered below it. Cells beyond the grid are skipped, so a position near an edge affects
// fewer.
void WindSimulation::createCloudRepulsionField(const Orvel::Vector2& position)
{
    if (isEmpty())
        return;
    const GridCell centre = mGrid->getCellForPos(position);
    for (int column = centre.column - 2; column <= centre.column + 2; ++column)
    {
        for (int row = centre.row - 3; row <= centre.row; ++row)
        {
            if (!mVelocities->contains(column, row))
                continue;
            Orvel::Vector2& v = mVelocities->at(column, row);
            v = (v + DadezConstants::DRAIN_REPULSION_FORCE) * 0.5f;
        }
    }
}

// Blends precomputed velocities in by the same halving as a deposit, so repeated calls approach
// the field instead of adding up. The vacuum flags stay as they are.
void WindSimulation::bakeCloudAttractionField(const std::map<GridCell, Orvel::Vector2>& field)
{
    if (isEmpty())
        return;
    for (const auto& [cell, velocity] : field)
    {
        if (!mVelocities->contains(cell.column, cell.row))
            continue;
        Orvel::Vector2& v = mVelocities->at(cell);
        v = (v + velocity) * 0.5f;
        mWindActive = true;
    }
}

} // namespace Dadez
