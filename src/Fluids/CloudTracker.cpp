/*
 * Sorts cloud particles into clouds, with membership held on both sides: the particle's mPool
 * points at its slot and the slot's mParticles lists the particle. For each step, reset() archives
 * the old boxes and clears the pool pointers, joinCloudRecords() rebuilds the clouds from
 * collision records through _openCloud(), and update() then advances their bounce.
 * detectCloudPools() is the other way in: it needs no records and grows each cloud from a seed
 * with _fillCloud(). Particles hold raw addresses into mClouds, so the vector must not be resized
 * while any pool pointer is set.
 */
#include "Fluids/CloudTracker.h"

#include <algorithm>
#include <cstdint>

#include "Data/DadezConstants.h"
#include "Utilities/Logger.h"

namespace Dadez
{

int CloudTracker::MAXIMUM_CLOUD_POOLS = DadezConstants::NUM_PARTICLES;

namespace
{

// Treats mPos as the centre and mSize as the full extent: a particle at (10, 5) of size (4, 2)
// covers (8, 4) to (12, 6).
Orvel::AABB boxOf(const FluidParticle& particle)
{
    const Orvel::Vector2 half = particle.mSize * 0.5f;
    return Orvel::AABB(particle.mPos - half, particle.mPos + half);
}

} // namespace

// The curve is requested once for a prototype cloud, and every slot is copied from it. A zero or
// negative count gives a tracker without slots.
CloudTracker::CloudTracker(int slots)
    : mClouds(static_cast<size_t>(slots > 0 ? slots : 0), Cloud(Cloud::requestBounceCurve()))
{
    // reset() stores at most one box per slot, so this reserve keeps it from allocating during a
    // step.
    mPreviousBounds.reserve(mClouds.size());
}

Cloud* CloudTracker::cloudOf(const FluidParticle& particle)
{
    if (!particle.mPool || mClouds.empty())
        return nullptr;
    const auto* pool = particle.mPool;
    const Cloud* first = mClouds.data();
    const Cloud* last = first + mClouds.size();
    // Compare addresses as integers: the pool may be any object.
    const auto address = reinterpret_cast<std::uintptr_t>(pool);
    // The range is half open. A pool outside it is some other kind of pool, and casting that to
    // Cloud would be wrong.
    if (address < reinterpret_cast<std::uintptr_t>(first) || address >= reinterpret_cast<std::uintptr_t>(last))
        return nullptr;
    return static_cast<Cloud*>(particle.mPool);
}

void CloudTracker::reset()
{
    if (!mSimulation)
        return;
    // The boxes must be archived before mLastCloudIndex is rewound below, because that index
    // bounds the loop. Slots emptied by a merge are inactive and leave no box.
    mPreviousBounds.clear();
    for (int i = 0; i <= mLastCloudIndex && i < slotCount(); ++i)
        if (mClouds[static_cast<size_t>(i)].mActive)
            mPreviousBounds.push_back(mClouds[static_cast<size_t>(i)].mBounds);
    // mHighestIndex is inclusive, so without the empty test the loop would read element 0 of an
    // empty pool.
    FluidParticleSet& clouds = mSimulation->getParticlesForFluid(DadezConstants::FT_Cloud);
    if (!clouds.mParticles.empty())
        for (unsigned int i = 0; i <= clouds.mHighestIndex; ++i)
        {
            // Last step's membership has to be saved before the pointer is cleared on the next
            // line.
            clouds.mParticles[i].mLastStepPool = clouds.mParticles[i].mPool;
            clouds.mParticles[i].mPool = nullptr;
        }
    mCloudCount = 0;
    // With -1 here the next _openCloud() takes slot 0.
    mLastCloudIndex = -1;
    mFullLogged = false;
}

void CloudTracker::update(float dt)
{
    // Only the slots opened this step hold this step's clouds (a cloud merged into another is
    // reset and inactive). A slot past them still lists the particles of an older step, which
    // are in this step's clouds now: updating it too would advance their bounce twice.
    const int last = std::min(mLastCloudIndex, slotCount() - 1);
    for (int i = 0; i <= last; ++i)
    {
        Cloud& cloud = mClouds[static_cast<size_t>(i)];
        if (cloud.mActive)
            cloud.update(dt);
    }
}

// A particle that already has a pool is skipped, so each seed is one that no earlier fill reached.
// Particles still holding a pool from before are therefore not detected again.
void CloudTracker::detectCloudPools()
{
    if (!mSimulation)
        return;
    FluidParticleSet& clouds = mSimulation->getParticlesForFluid(DadezConstants::FT_Cloud);
    int n = 0;
    if (!clouds.mParticles.empty())
    {
        for (unsigned int i = 0; i <= clouds.mHighestIndex; ++i)
        {
            FluidParticle& particle = clouds.mParticles[i];
            if (!particle.mAlive || particle.mPool)
                continue;
            if (n >= slotCount())
            {
                Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                                      "CloudTracker::detectCloudPools() - more clouds than the %d slots; the rest "
                                      "stay without a cloud\n",
                                      slotCount());
                break;
            }
            Cloud& cloud = mClouds[static_cast<size_t>(n)];
            cloud.reset();
            _fillCloud(cloud, particle);
            ++n;
        }
    }
    mCloudCount = n;
}

// Breadth-first fill in which the cloud's own particle list is the queue. If the seed A reaches B
// and only B reaches C, the list grows A, B, C and all three share one cloud although A and C are
// too far apart.
void CloudTracker::_fillCloud(Cloud& cloud, FluidParticle& seed)
{
    const float radiusSquared = DadezConstants::FluidDescriptions[seed.mFluidType].interactionRadiusSquared;
    cloud.mParticles.push_back(&seed);
    seed.mPool = &cloud;
    cloud.mBounds = boxOf(seed);
    // Indexed, with the size read again each round, because the push_back below lengthens the list
    // and may move its storage. The reference q names the particle itself, so it survives that.
    for (size_t k = 0; k < cloud.mParticles.size(); ++k)
    {
        FluidParticle& q = *cloud.mParticles[k];
        const FluidSimulation::NeighborEntry& entry
            = mSimulation->getNeighborListForFluidCellIndex(static_cast<unsigned int>(q.mCellIndex));
        for (int j = 0; j < entry.count; ++j)
        {
            for (FluidParticle* c :
                 mSimulation->getParticleListForFluidCellIndex(static_cast<unsigned int>(entry.cells[j])))
            {
                // Setting mPool on joining makes this test reject particles already taken, so none
                // is listed twice and the fill ends.
                if (c->mFluidType != DadezConstants::FT_Cloud || c->mPool || c->mFrozen)
                    continue;
                // A set mNeighborTest replaces the distance check altogether, so it has to apply
                // the squared radius itself.
                const bool neighbouring = mNeighborTest ? mNeighborTest(*c, q, radiusSquared)
                                                        : (c->mPos - q.mPos).lengthSquared() <= radiusSquared;
                if (!neighbouring)
                    continue;
                cloud.mParticles.push_back(c);
                c->mPool = &cloud;
                cloud.mBounds.expandToInclude(boxOf(*c));
            }
        }
    }
    cloud.mBounds.mValid = 1;
}

// Slots are handed out strictly upward until reset(). After slots 0 to 2 are opened and 1 is
// merged into 0, the next cloud still gets slot 3.
Cloud* CloudTracker::_openCloud()
{
    const int index = mLastCloudIndex + 1;
    if (index >= slotCount())
    {
        // The new cloud is dropped for this step (its particles stay without a cloud); said once a step.
        if (!mFullLogged)
            Orvel::Logger::printf("Fluids", Orvel::Logger::LS_WARN,
                                  "CloudTracker::joinCloudRecords() - all %d cloud slots in use; further clouds "
                                  "of this step are dropped\n",
                                  slotCount());
        mFullLogged = true;
        // Counts each refused opening, whereas the warning is held back until reset() clears
        // mFullLogged.
        ++mDroppedClouds;
        return nullptr;
    }
    mLastCloudIndex = index;
    Cloud& cloud = mClouds[static_cast<size_t>(index)];
    // The reset drops the particles of an older step and also clears mActive, so the flag is set
    // after it.
    cloud.reset();
    cloud.mActive = true;
    ++mCloudCount;
    return &cloud;
}

// Works like a union of sets: each record puts its two particles into one cloud. With records (A,
// B), (C, D), (B, C), two clouds are opened and the third record merges them, leaving mCloudCount
// at 1.
void CloudTracker::joinCloudRecords(const std::vector<FluidSimulation::FluidCollisionRecord>& records)
{
    // The slots' addresses as integers in locals (no slot is added or removed here): cloudOf would
    // read them again after every store to a cloud or a particle.
    const auto first = reinterpret_cast<std::uintptr_t>(mClouds.data());
    const auto last = reinterpret_cast<std::uintptr_t>(mClouds.data() + mClouds.size());
    auto cloudOfParticle = [first, last](const FluidParticle& particle) -> Cloud*
    {
        const auto address = reinterpret_cast<std::uintptr_t>(particle.mPool);
        return address >= first && address < last ? static_cast<Cloud*>(particle.mPool) : nullptr;
    };
    for (const FluidSimulation::FluidCollisionRecord& record : records)
    {
        FluidParticle* a = record.mParticleA;
        FluidParticle* b = record.mParticleB;
        // Most records join two particles already in one cloud: nothing to do, whether or not
        // they are alive.
        if (a->mPool != nullptr && a->mPool == b->mPool && cloudOfParticle(*a) != nullptr)
            continue;
        if (!a->mAlive || !b->mAlive)
            continue;
        // A pool that is not one of the slots counts as no cloud here, and addCloudParticle() then
        // overwrites it.
        Cloud* cloudA = cloudOfParticle(*a);
        Cloud* cloudB = cloudOfParticle(*b);
        if (!cloudA)
        {
            if (cloudB)
            {
                cloudB->addCloudParticle(a);
                continue;
            }
            Cloud* opened = _openCloud();
            if (!opened)
                continue;
            opened->addCloudParticle(a);
            // A record naming one particle twice must not list it twice.
            if (b != a)
                opened->addCloudParticle(b);
            continue;
        }
        if (!cloudB)
        {
            cloudA->addCloudParticle(b);
            continue;
        }
        if (cloudA == cloudB)
            continue;
        // Keeping the larger cloud means fewer particles get a new pool pointer. On equal sizes
        // cloudB is kept.
        Cloud* larger = cloudA->mParticles.size() > cloudB->mParticles.size() ? cloudA : cloudB;
        Cloud* smaller = larger == cloudA ? cloudB : cloudA;
        larger->takeParticlesOf(*smaller);
        // Only the count drops. The emptied slot stays below mLastCloudIndex, inactive, because
        // takeParticlesOf() resets it.
        --mCloudCount;
    }
}

bool CloudTracker::cloudOnScreen(int index, const Orvel::AABB& box) const
{
    if (index < 0 || index >= slotCount())
        return false;
    return box.intersects(mClouds[static_cast<size_t>(index)].mBounds);
}

// An index outside the slots gives the zero vector, which a caller cannot tell from a cloud
// centred there.
Orvel::Vector2 CloudTracker::getCloudPos(int index) const
{
    if (index < 0 || index >= slotCount())
        return Orvel::Vector2::Zero;
    return mClouds[static_cast<size_t>(index)].mBounds.getCenter();
}

} // namespace Dadez
