// A fingerprint of what moves in a level at one moment, for comparing two plays of a level frame by
// frame.
#pragma once

#include <cstdint>
#include <cstring>

#include "Data/DadezConstants.h"
#include "Fluids/FluidSimulation.h"
#include "World/World.h"
#include "World/WorldObject.h"

namespace TestSupport
{

// FNV-1a over the bits of what moves in a level: every live particle's place, fluid by fluid and
// slot by slot, and every object's place, angle and state.
class MotionFingerprint
{
public:
    explicit MotionFingerprint(Dadez::World& world)
    {
        for (int fluid = 0; world.mFluidSimulation && fluid < DadezConstants::NUM_FLUID_TYPES; ++fluid)
        {
            const Dadez::FluidParticleSet& pool = world.mFluidSimulation->getParticlesForFluid(fluid);
            add(pool.mLiveCount);
            for (const Dadez::FluidParticle& particle : pool.mParticles)
                if (particle.mAlive)
                    add(particle.mPos);
        }
        for (const auto& object : world.mObjects)
        {
            add(object->mPosition);
            add(object->mAngle);
            add(object->mState);
            add(object->mComplete);
            add(object->mDestroyed);
        }
    }
    uint64_t value() const { return mHash; }

private:
    template <class T>
    void add(const T& item)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &item, sizeof(T));
        for (unsigned char byte : bytes)
            mHash = (mHash ^ byte) * 1099511628211ull;
    }
    uint64_t mHash = 14695981039346656037ull;
};

} // namespace TestSupport
