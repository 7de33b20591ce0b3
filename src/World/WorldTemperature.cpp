// Pool temperature changes: water resting on ice freezes, water on hot coal boils into steam, steam
// cooled on ice condenses into water. A change applies to the whole pool: the particle and every
// particle of its fluid connected to it through neighbours with no terrain between them.
#include <cstdlib>

#include "World/World.h"
#include "World/WorldEffects.h"

namespace Dadez
{

namespace
{

// a + (b - a) x a random fraction in 0..1 (10001 steps).
float between(float a, float b)
{
    return a + (b - a) * 0.0001f * float(std::rand() % 10001);
}

// A vector of almost no length comes back unchanged, which avoids a division by zero. Callers then
// get a displacement of practically nothing instead of a direction.
Orvel::Vector2 unit(const Orvel::Vector2& v)
{
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

constexpr int kFrostFirst = 62;
constexpr int kFrostLast = 66;
constexpr int kWhiteSmoke = 36;
// Cosine and sine of 120 degrees, used to rotate the outward direction for the swirl movements.
constexpr float kSwirlCos = -0.5f;
constexpr float kSwirlSin = 0.8660254f;

} // namespace

// Tests run from cheap to costly: alive, distance, then terrain. Only `b` is checked for being
// alive, so the caller has to check `a` itself.
bool World::isParticleNeighboring(IndexGrid<MaterialInfo>* grid, const FluidParticle& a, const FluidParticle& b,
                                  float maxDistanceSquared) const
{
    if (!b.mAlive)
        return false;
    const float d2 = (a.mPos - b.mPos).lengthSquared();
    if (d2 >= maxDistanceSquared)
        return false;
    // Within two cell widths the pair counts as connected without looking at the terrain.
    const float near = 2.0f * mCellSize;
    if (d2 <= near * near)
        return true;
    // For wider gaps a single sample decides: the cell under the midpoint must be empty.
    const Orvel::Vector2 midpoint = (a.mPos + b.mPos) * 0.5f;
    return grid->at(mGrid->getCellForPos(midpoint)).material == WorldDefs::MT_Empty;
}

// Flood fill in which `pool` is both the result and the work queue. Each member taken from it is
// compared with every used slot of the set, so the cost grows with pool size times slot count.
void World::_addParticleAndNeighbors(FluidParticle& particle, float hScale, std::vector<FluidParticle*>& pool,
                                     FluidParticleSet& set, IndexGrid<MaterialInfo>* grid)
{
    // The reach comes from the starting particle's radius and stays the same for every later
    // member.
    const float r = hScale * particle.mRadius;
    const float r2 = r * r;
    // One mark per slot keeps a particle from entering the pool twice, which also guarantees that
    // the loop ends.
    std::vector<uint8_t> joined(set.mParticles.size(), 0);
    pool.assign(1, &particle);
    const int start = set.slotOf(particle);
    if (start >= 0)
        joined[size_t(start)] = 1;
    const unsigned int highest = set.mParticles.empty() ? 0 : set.mHighestIndex;
    // `pool` grows inside this loop, so it is walked by index; push_back may reallocate and would
    // invalidate iterators.
    for (size_t k = 0; k < pool.size(); ++k)
    {
        const FluidParticle& member = *pool[k];
        for (unsigned int i = 0; i <= highest && i < set.mParticles.size(); ++i)
        {
            FluidParticle& slot = set.mParticles[i];
            // Free slots never join: only live particles make up a pool.
            if (&slot == &member || joined[i] || !slot.mAlive)
                continue;
            if (!isParticleNeighboring(grid, slot, member, r2))
                continue;
            joined[i] = 1;
            pool.push_back(&slot);
        }
    }
}

// Spawns at most one effect particle per pool member. The movement mode only decides where
// `previousPosition` lies relative to `position`, and so the direction of the implied step.
void World::_addParticlesOverPool(FluidParticle& particle, const std::vector<FluidParticle*>& pool, int firstTexture,
                                  int lastTexture, float chance, PoolParticleMovement movement, float speed,
                                  float lifeMin, float lifeMax, float spinMin, float spinMax, float sizeMin,
                                  float sizeMax, float endMin, float endMax)
{
    (void)particle;
    Orvel::Vector2 centre;
    // Only the modes from PPM_Outward to PPM_SwirlRight need the centre. The range test depends on
    // the order of the enumerators, and the empty test prevents a division by zero.
    if (movement >= PPM_Outward && movement <= PPM_SwirlRight && !pool.empty())
    {
        for (const FluidParticle* q : pool)
            centre += q->mPos;
        centre /= float(pool.size());
    }
    for (const FluidParticle* q : pool)
    {
        const float u = 0.0001f * float(std::rand() % 10001);
        // With a chance of 0.3, about three in ten members get past this test.
        if (u > chance)
            continue;
        EffectParticle effect;
        effect.position = q->mPos;
        effect.previousPosition = q->mPos;
        switch (movement)
        {
        case PPM_Random:
        {
            const float x = 0.0002f * float(std::rand() % 10001) - 1.0f;
            const float y = 0.0002f * float(std::rand() % 10001) - 1.0f;
            effect.previousPosition = q->mPos - unit(Orvel::Vector2(x, y)) * speed;
            break;
        }
        case PPM_Outward:
            // The previous position lies nearer the centre, so the step points outward. A particle
            // at the centre itself gets no step.
            effect.previousPosition = q->mPos - unit(q->mPos - centre) * speed;
            break;
        case PPM_Inward:
            effect.previousPosition = q->mPos - unit(centre - q->mPos) * speed;
            break;
        case PPM_SwirlLeft:
        case PPM_SwirlRight:
        {
            const Orvel::Vector2 out = unit(q->mPos - centre);
            const float sine = movement == PPM_SwirlLeft ? kSwirlSin : -kSwirlSin;
            const Orvel::Vector2 turned(out.x * kSwirlCos - out.y * sine, out.x * sine + out.y * kSwirlCos);
            // The negated speed turns the step round. For an outward direction of (1, 0) and
            // PPM_SwirlLeft, `turned` is (-0.5, 0.866) and the step is (0.5, -0.866) times speed:
            // sideways, with half the speed still going outward.
            effect.previousPosition = q->mPos - turned * -speed;
            break;
        }
        case PPM_Inherit:
            // This mode takes the particle's own last step and ignores `speed`.
            effect.previousPosition = q->mOldPos;
            break;
        }
        effect.size = q->mSize * between(sizeMin, sizeMax);
        effect.lifetime = between(lifeMin, lifeMax);
        effect.spin = between(spinMin, spinMax);
        // Both ends are included: 62 to 66 gives 62 + rand % 5. `lastTexture` must not be below
        // `firstTexture`, as a difference of -1 would make the divisor zero.
        effect.texture = firstTexture + std::rand() % (lastTexture - firstTexture + 1);
        effect.mass = 1.0f;
        effect.angle = 0.0f;
        effect.gravity = false;
        effect.hasEndSize = true;
        effect.endSize = q->mSize * between(endMin, endMax);
        WorldEffects::addEffectParticle(*this, EffectSet::Splash, effect);
    }
}

// Gathers the pool first, then picks one outcome from the change and the fluid. Combinations other
// than reset, cooled water, cooled steam and heated water leave the pool as it is.
void World::changePoolTemperature(FluidParticle& particle, TempChange change, float hScale, bool unused)
{
    (void)unused;
    if (!mFluidSimulation || !mMaterialGrid || !particle.mAlive)
        return;
    const int fluid = particle.mFluidType;
    std::vector<FluidParticle*> pool;
    _addParticleAndNeighbors(particle, hScale, pool, mFluidSimulation->getParticlesForFluid(fluid),
                             mMaterialGrid.get());
    if (change == TC_Reset)
    {
        for (FluidParticle* q : pool)
            q->mTemperature = 0.0f;
        return;
    }
    if (change == TC_Cool && fluid == WorldDefs::FT_Water)
    {
        // Effects are spawned before the particles are removed because they read each member's
        // position and size.
        _addParticlesOverPool(particle, pool, kFrostFirst, kFrostLast, 0.3f, PPM_Random, 0.02f, 1.2f, 1.4f, -1.0f, 1.0f,
                              1.0f, 1.3f, 0.0f, 0.4f);
        for (FluidParticle* q : pool)
        {
            const GridCell c = mGrid->getCellForPos(q->mPos);
            // Each particle freezes the 3 x 3 block of cells around it, so neighbouring particles
            // overlap into solid ice. Only empty cells change; existing terrain keeps its
            // material.
            for (int row = c.row - 1; row <= c.row + 1; ++row)
            {
                for (int column = c.column - 1; column <= c.column + 1; ++column)
                {
                    if (column < 0 || row < 0 || column >= mMaterialGrid->mWidth || row >= mMaterialGrid->mHeight)
                        continue;
                    MaterialInfo& info = mMaterialGrid->at(column, row);
                    if (info.material != WorldDefs::MT_Empty)
                        continue;
                    info.material = WorldDefs::MT_Ice;
                    _flagCellForRedraw(GridCell(column, row));
                }
            }
            if (q->mAlive)
                mFluidSimulation->removeParticle(*q);
            // Counts how many particles froze in this cell. `_clearCell` drops the entry when the
            // ice there is cleared.
            ++mIceSparkleCells[c];
        }
        // Notified once per pool, however many particles froze.
        if (mGameState)
            mGameState->_notifyMadeIce();
        return;
    }
    const bool condense = change == TC_Cool && fluid == WorldDefs::FT_Steam;
    const bool boil = change == TC_Heat && fluid == WorldDefs::FT_Water;
    if (!condense && !boil)
        return;
    if (condense)
        _addParticlesOverPool(particle, pool, kFrostFirst, kFrostLast, 0.4f, PPM_Inherit, 0.1f, 0.4f, 0.6f, -3.0f, 3.0f,
                              1.8f, 2.1f, 0.0f, 0.5f);
    else
        _addParticlesOverPool(particle, pool, kWhiteSmoke, kWhiteSmoke, 0.2f, PPM_Outward, 0.15f, 0.8f, 1.1f, -3.0f,
                              3.0f, 0.8f, 1.0f, 0.0f, 0.5f);
    for (FluidParticle* q : pool)
    {
        if (!q->mAlive)
            continue;
        q->mTemperature = 0.0f;
        mFluidSimulation->changeParticleToFluidType(*q, condense ? WorldDefs::FT_Water : WorldDefs::FT_Steam);
    }
}

} // namespace Dadez
