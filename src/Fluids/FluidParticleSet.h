// The fixed pool of one fluid's particles: slots made once, a free list that hands the most recently
// freed slot out first, the damped Verlet step of the pool, and the vertex fill of its particles.
#pragma once

#include <cstdint>

#include <vector>

#include "Containers/SharedPtr.h"
#include "Fluids/FluidParticle.h"
#include "Fluids/FluidVertex.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Dadez
{

class FluidParticleSet;

// Handed to a pool's update callback.
struct FluidParticleSetUpdateParameters
{
    FluidParticleSet* set = nullptr;
};

// What a vertex fill needs besides the particles.
struct FluidVertexFill
{
    int trailIndex = 3;
    int step = 1;
    int drawGroup = 0;
    Orvel::Color firstColor;
    Orvel::Color secondColor;
    Orvel::Color thirdColor{0, 0, 0, 255};
    float drawFactorA = 0.0f;
    float drawFactorB = 1.0f;
    float outline = 0.0f;
};

class FluidParticleSet
{
public:
    static const Orvel::Vector2 mTeardropOffsets[8];
    static const Orvel::Vector2 mTeardropUVs[8];

    FluidParticleSet() = default;
    FluidParticleSet(const FluidParticleSet&) = default;
    FluidParticleSet& operator=(const FluidParticleSet&) = default;

    // n default records and a free list 0, 1, ..., n-1 (front first).
    void initParticles(unsigned int n);

    // Takes the slot at the front of the free list; null (and a log line) when the pool is full.
    FluidParticle* addParticle(int type, float mass, const Orvel::Vector2& pos, const Orvel::Vector2& size);
    FluidParticle* addParticle(int type, float mass, const Orvel::Vector2& pos, const Orvel::Vector2& oldPos,
                               const Orvel::Vector2& size, const Orvel::Vector2& velocity, const Orvel::Vector2& force);

    // Frees the particle's slot. A particle of another pool or one that is not alive changes
    // nothing (logged); the answer says whether a slot was freed.
    bool removeParticle(FluidParticle& particle);

    // One integration step of every live, unfrozen particle, then the update callback.
    void updateParticles(float dt);
    // The damped Verlet step of one live, unfrozen particle, after its radius and size easing:
    // keep is 1 - damping. Inline, as the solver's integration runs it for every particle. The
    // answer: whether the new position, last position and velocity are all finite (tested on the
    // values just computed, not read back from the record).
    static bool integrateParticle(FluidParticle& p, float dt, float keep, float dtSquared, float invDt)
    {
        p.update(dt);
        return verletStep(p, keep, dtSquared, invDt);
    }
    // The Verlet step alone (the easing is the caller's); the answer as above.
    static bool verletStep(FluidParticle& p, float keep, float dtSquared, float invDt)
    {
        return verletStep(p, p.mForce, keep, dtSquared, invDt);
    }
    // The same with the force given (the record's own is cleared all the same).
    static bool verletStep(FluidParticle& p, Orvel::Vector2 force, float keep, float dtSquared, float invDt)
    {
        const Orvel::Vector2 acceleration = force * p.mInvMass;
        const Orvel::Vector2 previous = p.mPos;
        const Orvel::Vector2 next = previous + (previous - p.mOldPos) * keep + acceleration * dtSquared;
        p.mOldPos = previous;
        p.mPos = next;
        const Orvel::Vector2 velocity = (next - previous) * invDt;
        p.mVelocity = velocity;
        p.mForce = Orvel::Vector2::Zero;
        return FluidParticle::allFinite(next.x, next.y, previous.x, previous.y, velocity.x, velocity.y);
    }

    // Write the pool's drawable particles into vertices from index `first` on; ten vertices each.
    // The answer is the number of vertices written. Tear drops stretch along the recent trail.
    int drawIntoVertBuffer(PositionTextureColorVert2D* vertices, int capacity, int first,
                           const FluidVertexFill& fill) const;
    int drawIntoVertBufferNoTearDrop(PositionTextureColorVert2D* vertices, int capacity, int first,
                                     const FluidVertexFill& fill) const;

    // The slot index of a record of this pool, or -1.
    int slotOf(const FluidParticle& particle) const;
    bool isDrawable(const FluidParticle& particle, int drawGroup) const;
    int freeSlotCount() const { return static_cast<int>(mFreeSlots.size()); }
    // The free slots, front first.
    std::vector<int> freeSlotsInOrder() const;

    std::vector<FluidParticle> mParticles;
    // The free list, its front at the back of the vector so that taking and returning are O(1).
    std::vector<int> mFreeSlots;
    unsigned int mHighestIndex = 0;
    int mLiveCount = 0;
    // Slots taken so far; lets the solver tell that no record changed its fluid, mass or radius.
    uint64_t mSlotsTaken = 0;
    int mCapacity = 0;
    Orvel::VerletIntegrator mIntegrator;
    Orvel::SharedPtr<Orvel::Callback> mUpdateCallback;

private:
    FluidParticle* _takeSlot(int type, float mass, const Orvel::Vector2& pos, const Orvel::Vector2& oldPos,
                             const Orvel::Vector2& size, const Orvel::Vector2& velocity, const Orvel::Vector2& force);
};

} // namespace Dadez
