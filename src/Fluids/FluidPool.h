// A group of fluid particles with its bounding box; clouds derive from it.
#pragma once

#include <vector>

#include "Math/AABB.h"

namespace Dadez
{

class FluidParticle;

class FluidPool
{
public:
    virtual ~FluidPool() = default;

    std::vector<FluidParticle*> mParticles; // not owned
    Orvel::AABB mBounds;                    // zero and invalid when built
};

} // namespace Dadez
