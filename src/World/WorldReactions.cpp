// The fluids' chemistry, run from the solver's pair records of every fixed step: touching cloud
// particles form this step's clouds, cloud water joins its cloud, water that reaches a cloud turns
// into cloud water, acid eats clouds and their water and turns touching water into acid. Also the
// acid-marked cloud particles' removal, the raining finger's pull on its cloud's water, the fresh
// drops' no-reabsorb timers, and the puff sizes dealt to cloud particles.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "Data/GameSettings.h"
#include "Utilities/AchievementManager.h"
#include "World/World.h"
#include "World/WorldEffects.h"

namespace Dadez
{

namespace
{

// Longest distance between mOldPos and mPos that water may keep when a cloud absorbs it.
constexpr float kMaxAbsorbedMotion = 0.3f;
constexpr float kAnnihilationInterval = 0.01f;
constexpr float kWhooshDelay = 2.5f;
constexpr int kSoundAcidCorruption = 50;
const Orvel::Vector2 kAcidEffectSize(3.0f, 3.0f);
const Orvel::Vector2 kContaminationSize(3.5f, 3.5f);

// Inverse square root from the float's bit pattern and one Newton step.
float approximateInverseSqrt(float x)
{
    // Shifting and subtracting the bits halves and negates the exponent, which gives a first
    // guess; the Newton step then brings the error below 0.2 percent. For x = 4 the result is
    // about 0.499. The input must be positive, which the one caller ensures by first testing that
    // the length is over its limit.
    float y = std::bit_cast<float>(0x5f3759df - (std::bit_cast<int32_t>(x) >> 1));
    return y * (1.5f - 0.5f * x * y * y);
}

std::vector<FluidSimulation::FluidCollisionRecord>& recordsOf(void* data)
{
    // Returns the behavior's own list by reference, not a copy. The cast holds only for data
    // handed to a collision callback registered in _registerFluidReactions().
    return static_cast<FluidSimulation::CollisionBehaviorParameters*>(data)->behavior->mRecords;
}

// An earlier pair of the same walk may already have removed or consumed a particle, so the
// reactions test again at each pair instead of relying on the state at the time of contact.
bool usable(const FluidParticle* p)
{
    return p != nullptr && p->mAlive && !p->mConsumed;
}

// Puff sizes of cloud particles and their cumulative shares.
constexpr float kPuffSizes[3] = {3.0f, 4.0f, 6.0f};
// Read as differences: 40 percent of size 3, 50 percent of size 4 and 10 percent of size 6.
constexpr float kPuffCumulative[3] = {0.4f, 0.9f, 1.0f};

} // namespace

void World::_registerFluidReactions()
{
    struct Reaction
    {
        // The callbacks read mParticleA as the fluid named first and mParticleB as the second.
        // Swapping a and b in a row without changing its callback would, for example, treat the
        // cloud particle as the water.
        int a;
        int b;
        void (World::*callback)(void*);
    };
    const Reaction reactions[] = {
        {WorldDefs::FT_Cloud, WorldDefs::FT_Cloud, &World::_fluidCollisionCallback_CloudVsCloud},
        {WorldDefs::FT_CloudWater, WorldDefs::FT_Cloud, &World::_fluidCollisionCallback_CloudWaterVsCloud},
        {WorldDefs::FT_Water, WorldDefs::FT_Cloud, &World::_fluidCollisionCallback_WaterVsCloud},
        {WorldDefs::FT_AcidWater, WorldDefs::FT_Cloud, &World::_fluidCollisionCallback_AcidVsCloud},
        {WorldDefs::FT_CloudWater, WorldDefs::FT_AcidWater, &World::_fluidCollisionCallback_CloudWaterVsAcid},
        {WorldDefs::FT_Water, WorldDefs::FT_AcidWater, &World::_fluidCollisionCallback_WaterVsAcidWater},
    };
    for (const Reaction& reaction : reactions)
    {
        // recordsOf() reads the pairs back through this object, so it has to outlive this
        // function. The callback is bound to this world, so the world must exist for as long as
        // the simulation can call it.
        auto* behavior = new FluidSimulation::CollisionBehavior();
        behavior->mCallback = Orvel::CreateMemberCallbackPtr(*this, reaction.callback);
        mFluidSimulation->addCollisionBehavior(reaction.a, reaction.b, behavior);
    }
}

// These lists and maps know a particle only by its address. An entry left behind would pass its
// hit count or its no-reabsorb timer on to the next particle that uses the same address.
void World::_forgetParticle(FluidParticle& particle)
{
    std::erase(mDeleteList, &particle);
    mNoReabsorb.erase(&particle);
    mAcidHits.erase(&particle);
    // A doomed cloud particle removed by another rule is not destroyed a second time (its slot may
    // hold a new particle by then).
    std::erase(mAnnihilationList, &particle);
}

void World::_fluidCollisionCallback_CloudVsCloud(void* data)
{
    // World::update() resets the tracker just before the solver step and updates it just after, so
    // the pairs joined here belong to the current step.
    mCloudTracker.joinCloudRecords(recordsOf(data));
}

void World::_fluidCollisionCallback_CloudWaterVsCloud(void* data)
{
    for (const auto& record : recordsOf(data))
    {
        if (!usable(record.mParticleA) || !record.mParticleB->mAlive)
            continue;
        Cloud* cloud = _liveCloudOf(record.mParticleB);
        // Asked again for each pair, since water added by an earlier one may have filled the
        // cloud.
        if (cloud != nullptr && !cloud->isFull())
            cloud->addWaterToCloud(record.mParticleA);
    }
}

// Only changes the particle's type. The new cloud water becomes part of a cloud through
// _fluidCollisionCallback_CloudWaterVsCloud(), when the solver reports it as touching one.
void World::_fluidCollisionCallback_WaterVsCloud(void* data)
{
    for (const auto& record : recordsOf(data))
    {
        FluidParticle* water = record.mParticleA;
        if (!usable(water) || !record.mParticleB->mAlive)
            continue;
        Cloud* cloud = _liveCloudOf(record.mParticleB);
        if (cloud == nullptr || cloud->isFull())
            continue;
        const auto fresh = mNoReabsorb.find(water);
        // The entry blocks one cloud only: any other cloud may absorb the drop at once.
        // _updateCloudsAndDrops() erases the entry when its time is up, and then the first cloud
        // may take it back too.
        if (fresh != mNoReabsorb.end() && fresh->second.cloud == cloud)
            continue;
        const Orvel::Vector2 motion = water->mPos - water->mOldPos;
        const float lengthSquared = motion.lengthSquared();
        // Compares squares, so slow water needs no root. The direction is kept and only the length
        // is cut: a motion of (0.6, 0) has a squared length of 0.36, over the limit of 0.09, and
        // is scaled by 0.3 / 0.6 to about (0.3, 0). Moving mOldPos rather than mPos slows the
        // water without shifting it.
        if (lengthSquared > kMaxAbsorbedMotion * kMaxAbsorbedMotion)
            water->mOldPos = water->mPos - motion * (kMaxAbsorbedMotion * approximateInverseSqrt(lengthSquared));
        const Orvel::Vector2 position = water->mPos;
        mFluidSimulation->changeParticleToFluidType(*water, WorldDefs::FT_CloudWater);
        WorldEffects::_spawnWaterSpray(*this, position, Orvel::Vector2());
    }
}

// Shared by both acid reactions. The hit is counted per acid particle and for the level, and an
// acid particle is used up once its own count reaches ACID_CLOUDKILL_STRENGTH. The effects come
// before the removal because they read the acid's position.
void World::_acidHit(FluidParticle& acid, Cloud* cloud, bool drainCloud)
{
    const int hits = ++mAcidHits[&acid];
    ++mAcidHitCount;
    WorldEffects::spawnAcidCrackle(*this, EffectSet::Crackle, acid.mPos, kAcidEffectSize);
    WorldEffects::spawnAcidSmoke(*this, EffectSet::Smoke, acid.mPos, 3.0f, 4.0f, kAcidEffectSize, false);
    if (hits >= WorldDefs::ACID_CLOUDKILL_STRENGTH)
    {
        mFluidSimulation->removeParticle(acid);
        // A negative remainder means that the cloud holds more water than it has room for, as can
        // happen when it loses particles. The lowest water goes first, until the rest fits.
        while (drainCloud && cloud != nullptr && cloud->capcityRemaining() < 0)
        {
            FluidParticle* water = cloud->consumeLowestWaterParticle();
            // Without this exit the loop would never end for a cloud that has no water left to
            // give but is still below zero.
            if (water == nullptr)
                break;
            mFluidSimulation->removeParticle(*water);
        }
    }
    // Picked up and cleared once per frame by _serviceRequestedLoops(), so many hits in one frame
    // count as a single request.
    mAcidBurnRequest = true;
    // Testing for equality reports once per level: the count grows by one per hit and passes each
    // value a single time. A level loaded without cloud particles never reports, as the count is
    // at least 1 here.
    if (!GameSettings::currentLevelIsSandbox && mAcidHitCount == mCloudCountAtLoad)
        Orvel::AchievementManager::getInstancePtr()->reportAchievement("ACH_ACID_RAIN", -1, 100.0f, true);
}

void World::_fluidCollisionCallback_AcidVsCloud(void* data)
{
    // Set by the call itself, before any pair is tested. bonusFail() ends a bonus level on it.
    mAcidTouchedCloud = true;
    for (const auto& record : recordsOf(data))
    {
        FluidParticle* acid = record.mParticleA;
        FluidParticle* particle = record.mParticleB;
        // mBurning makes a cloud particle count once, however many acid particles touch it. The
        // acid must be tested as well, since _acidHit() may have removed it at an earlier pair.
        if (!acid->mAlive || !usable(particle) || particle->mBurning)
            continue;
        particle->mBurning = true;
        Cloud* cloud = _liveCloudOf(particle);
        if (cloud != nullptr)
        {
            cloud->setBurning(true);
            // The empty-list test lets only one cloud be doomed at a time and keeps later hits
            // from restarting the removal. Loss stays blocked until _endAnnihilationWhenDone()
            // sees the list empty, so the cloud can vanish before the level is judged.
            if (mIsBonusLevel && mAnnihilationList.empty() && !cloud->mParticles.empty())
            {
                mGameState->mLossAllowed = false;
                mAnnihilating = true;
                mAnnihilationList = cloud->mParticles;
                mAnnihilationTimer = 0.0f;
            }
        }
        _acidHit(*acid, cloud, true);
    }
}

void World::_fluidCollisionCallback_CloudWaterVsAcid(void* data)
{
    mAcidTouchedCloud = true;
    for (const auto& record : recordsOf(data))
    {
        FluidParticle* water = record.mParticleA;
        FluidParticle* acid = record.mParticleB;
        if (!usable(water) || water->mBurning || !acid->mAlive)
            continue;
        water->mBurning = true;
        // Passing false leaves the cloud's other water alone, even when this hit uses up the acid.
        _acidHit(*acid, _liveCloudOf(water), false);
    }
}

void World::_fluidCollisionCallback_WaterVsAcidWater(void* data)
{
    // Plays at most once per ACID_CORRUPTION_SOUND_DELAY; _advanceReactionTimers() arms it again.
    if (mAcidSoundArmed)
    {
        _playSound(kSoundAcidCorruption);
        mAcidSoundArmed = false;
    }
    for (const auto& record : recordsOf(data))
    {
        if (!usable(record.mParticleA))
            continue;
        mFluidSimulation->changeParticleToFluidType(*record.mParticleA, WorldDefs::FT_AcidWater);
        // Both effects use the midpoint stored in the record, so they do not depend on what the
        // type change does to the particle.
        WorldEffects::spawnAcidSmoke(*this, EffectSet::Smoke, record.mMidpoint, 0.75f, 1.25f, kAcidEffectSize, false);
        WorldEffects::spawnAcidContamination(*this, EffectSet::Crackle, record.mMidpoint, kContaminationSize);
    }
}

void World::_annihilateCloudCallback(void* data)
{
    (void)data;
    if (mAnnihilationList.empty())
        return;
    FluidParticle* particle = mAnnihilationList.back();
    WorldEffects::spawnAcidCrackle(*this, EffectSet::Crackle, particle->mPos, kAcidEffectSize);
    WorldEffects::spawnAcidSmoke(*this, EffectSet::Smoke, particle->mPos, 3.0f, 4.0f, kAcidEffectSize, false);
    // Taken off the list before the removal, so the list no longer names the particle while it is
    // being removed.
    mAnnihilationList.pop_back();
    if (particle->mAlive)
        mFluidSimulation->removeParticle(*particle);
    _endAnnihilationWhenDone();
}

void World::_endAnnihilationWhenDone()
{
    // The list can also run empty through _forgetParticle(), when other rules remove the last
    // doomed particles. That is why the flag is kept apart from the list and why
    // _advanceReactionTimers() calls this as well.
    if (!mAnnihilating || !mAnnihilationList.empty())
        return;
    mAnnihilating = false;
    mGameState->mLossAllowed = true;
}

void World::_advanceReactionTimers(float step)
{
    if (mAnnihilationList.empty())
    {
        mAnnihilationTimer = 0.0f;
        _endAnnihilationWhenDone();
    }
    else
    {
        // One particle of the doomed cloud every 0.01 s of step time, starting the step after the hit.
        mAnnihilationTimer += step;
        // The remainder carries over, so the pace does not depend on the step length. With steps
        // of 1/60 s the first removes one particle and keeps about 0.0067 s; the second reaches
        // 0.0233 s and removes two.
        while (mAnnihilationTimer >= kAnnihilationInterval && !mAnnihilationList.empty())
        {
            mAnnihilationTimer -= kAnnihilationInterval;
            _annihilateCloudCallback(nullptr);
        }
    }
    if (!mAcidSoundArmed)
    {
        mAcidSoundTimer -= step;
        if (!(mAcidSoundTimer > 0.0f))
        {
            // Refilled on arming, so the next time the sound is used up the wait starts from the
            // full delay.
            mAcidSoundTimer = WorldDefs::ACID_CORRUPTION_SOUND_DELAY;
            mAcidSoundArmed = true;
        }
    }
    if (!mWhooshArmed)
    {
        mWhooshTimer -= step;
        if (mWhooshTimer < 0.0f)
        {
            mWhooshTimer = kWhooshDelay;
            mWhooshArmed = true;
        }
    }
}

void World::_removeAcidMarkedCloudParticles()
{
    if (!mFluidSimulation)
        return;
    for (int i = 0; i <= mCloudTracker.mLastCloudIndex && i < mCloudTracker.slotCount(); ++i)
    {
        Cloud& cloud = mCloudTracker.mClouds[size_t(i)];
        // Burning clouds are passed over; this handles marked particles in the clouds that are not
        // burning themselves.
        if (!cloud.mActive || cloud.isBurning())
            continue;
        // A copy, because removing a particle may change the cloud's own list during the walk.
        const std::vector<FluidParticle*> members = cloud.mParticles;
        for (FluidParticle* particle : members)
        {
            if (!usable(particle) || !particle->mBurning)
                continue;
            // Removing particles changes the cell list: walk a copy.
            const FluidCellLists::List list
                = mFluidSimulation->getParticleListForFluidCell(mFluidSimulation->mGrid.getCellForPos(particle->mPos));
            const std::vector<FluidParticle*> cell(list.begin(), list.end());
            for (FluidParticle* water : cell)
            {
                // Cloud water in the marked particle's cell goes with it, except water that acid
                // has already marked.
                if (water->mFluidType == WorldDefs::FT_CloudWater && usable(water) && !water->mBurning)
                    mFluidSimulation->removeParticle(*water);
            }
            mFluidSimulation->removeParticle(*particle);
        }
    }
}

void World::_updateCloudWaterMagnet(float step, const Orvel::Vector2& position, float radius)
{
    (void)step;
    // The cloud is found through the first particle in the finger's cell, so a finger over an
    // empty cell pulls nothing.
    if (Cloud* cloud = _liveCloudOf(_firstParticleInCell(position)))
        cloud->magnetFluidsToPosition(position, radius);
}

void World::_updateCloudsAndDrops(float step)
{
    // The list is rebuilt once per frame by preUpdate() and the touch handling, and applied again
    // at each fixed step of that frame.
    for (const MagnetInfo& magnet : mCloudWaterMagnets)
        _updateCloudWaterMagnet(step, magnet.position, magnet.radius);
    for (auto it = mNoReabsorb.begin(); it != mNoReabsorb.end();)
    {
        it->second.timer -= step;
        // erase() returns the next entry; stepping on from an erased one would be invalid.
        it = it->second.timer < 0.0f ? mNoReabsorb.erase(it) : std::next(it);
    }
}

void World::redistributeCloudPoolSizes(bool force)
{
    // Clamped to the existing slots. With no clouds, a last index of -1 and a count of 0 give -1,
    // and the loop does not run.
    const int last = std::min(std::max(mCloudTracker.mLastCloudIndex, mCloudTracker.mCloudCount - 1),
                              mCloudTracker.slotCount() - 1);
    for (int i = 0; i <= last; ++i)
    {
        Cloud& cloud = mCloudTracker.mClouds[size_t(i)];
        const int n = int(cloud.mParticles.size());
        // Clouds of up to 9 particles are dealt sizes only when forced, as at level load; the
        // per-frame call leaves them as they are.
        if (n == 0 || (n <= 9 && !force))
            continue;
        if (!force && _puffSizesStillFit(cloud))
            continue;
        // Deal the sizes anew: particles that already have a size still wanted keep it.
        const float m = float(n + 1);
        std::vector<std::pair<float, int>> available;
        float previous = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            // Rounds down. For 14 particles m is 15, and the shares give 6 of size 3, 7 of size 4
            // and 1 of size 6. A lone particle gets no share at all and keeps its size.
            const int count = int(m * (kPuffCumulative[k] - previous));
            previous = kPuffCumulative[k];
            if (count > 0)
                available.emplace_back(kPuffSizes[k], count);
        }
        auto take = [&](size_t index)
        {
            // A used-up size leaves the list, so a random pick can only hit sizes still wanted.
            // Indices shift after that, so callers must read the size before they call this.
            if (--available[index].second <= 0)
                available.erase(available.begin() + long(index));
        };
        std::vector<FluidParticle*> reassign;
        for (FluidParticle* particle : cloud.mParticles)
        {
            size_t match = available.size();
            for (size_t k = 0; k < available.size(); ++k)
            {
                // Exact comparison works because the sizes dealt below are copies of the same
                // table values.
                if (particle->mTargetSize.x == available[k].first && particle->mTargetSize.y == available[k].first)
                {
                    match = k;
                    break;
                }
            }
            if (match < available.size())
                take(match);
            else
                reassign.push_back(particle);
        }
        // Shuffles by swapping each entry with a random one at or before it, so the order in the
        // cloud does not decide who gets a new size.
        for (size_t k = 1; k < reassign.size(); ++k)
            std::swap(reassign[k], reassign[size_t(std::rand()) % (k + 1)]);
        // Ends when either side runs out; particles left over by the rounding keep their present
        // size.
        while (!reassign.empty() && !available.empty())
        {
            FluidParticle* particle = reassign.back();
            reassign.pop_back();
            const size_t j = size_t(std::rand()) % available.size();
            const float size = available[j].first;
            take(j);
            particle->mTargetSize = Orvel::Vector2(size, size);
            particle->mTargetRadius = 0.8f * size;
        }
    }
}

bool World::_puffSizesStillFit(const Cloud& cloud) const
{
    const float n = float(cloud.mParticles.size());
    int counts[3] = {};
    for (const FluidParticle* particle : cloud.mParticles)
    {
        int k = 0;
        while (k < 3 && !(particle->mTargetSize.x == kPuffSizes[k] && particle->mTargetSize.y == kPuffSizes[k]))
            ++k;
        // One particle with a size outside the table is enough to have the whole cloud dealt anew.
        if (k == 3)
            return false;
        ++counts[k];
    }
    // The largest size never fails the check: its share is only held to at most the table's.
    for (int k = 0; k < 2; ++k)
    {
        const float tableShare = kPuffCumulative[k] - (k > 0 ? kPuffCumulative[k - 1] : 0.0f);
        // A size may fall short of its share by up to 0.2. With 20 particles, 5 of size 3 pass
        // (0.25 + 0.2 against 0.4), while 3 fail (0.15 + 0.2). The caller has skipped empty
        // clouds, so n is not zero.
        if (float(counts[k]) / n + 0.2f < tableShare)
            return false;
    }
    return true;
}

void World::_readyReactionsForLevel()
{
    mAcidHitCount = 0;
    mAcidTouchedCloud = false;
    mAcidBurnRequest = false;
    mAcidSoundArmed = true;
    mAcidSoundTimer = WorldDefs::ACID_CORRUPTION_SOUND_DELAY;
    mWhooshArmed = true;
    mWhooshTimer = kWhooshDelay;
    mAnnihilationList.clear();
    mAnnihilationTimer = 0.0f;
    mAnnihilating = false;
    _forgetLevelParticles();
    mTapSequences.clear();
    // Must run once the level's particles exist: this is the number of hits that _acidHit()
    // compares against.
    mCloudCountAtLoad = liveParticleCount(WorldDefs::FT_Cloud);
    const Orvel::Property* timeout = mLevelProperties.getValueForKey("NoReabsorbTimeout");
    mNoReabsorbTimeout = timeout != nullptr ? timeout->asFloat() : 2.0f;
    // Forced, so that small clouds get their sizes too.
    redistributeCloudPoolSizes(true);
}

} // namespace Dadez
