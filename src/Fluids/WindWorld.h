// What the wind needs of the level it blows through: the material of a position, the terrain test
// of a wind particle, the objects wind can meet and whether the level is a bonus level. The level
// world answers it; tests and benchmarks use small stand-ins.
#pragma once

#include <vector>

#include "Math/Vector2.h"

namespace Dadez
{

class InteractiveObject;
class WindParticle;

class WindWorld
{
public:
    virtual ~WindWorld() = default;

    // The material kind of the cell holding a position; 0 for empty.
    virtual int windMaterialAt(const Orvel::Vector2& position) const = 0;
    // Rock and ice reverse or bend the particle; `kill` ends it at once instead (path finding).
    virtual void resolveWindParticleVsGrid(WindParticle& particle, bool kill, bool breeze) = 0;
    // The level's objects in level order.
    virtual const std::vector<InteractiveObject*>& windObjects() = 0;
    // Bonus levels have no flocking.
    virtual bool isBonusLevel() const = 0;
};

// Something that wind can brush (a plant's leaves): told of each look-ahead point that comes near.
class WindLeafTarget
{
public:
    virtual ~WindLeafTarget() = default;

    // False once the target can no longer be moved by wind (a dead plant).
    virtual bool acceptsWind() const = 0;
    // A wind particle looks ahead to `lookAhead`, heading along the unit `direction`.
    virtual void windPassesNear(const Orvel::Vector2& lookAhead, const Orvel::Vector2& direction) = 0;
};

} // namespace Dadez
