#pragma once

// An invisible region in which wind dies out. It has no behaviour of its own: the wind simulation
// recognises it by its kind when a wind particle looks ahead into one of its shapes (its definition
// must set "WindCollision" to 1), and fluids pass through it untouched. The level editor shows it.

#include "Objects/InteractiveObject.h"

namespace Dadez
{

class WindDecayZone : public InteractiveObject
{
public:
    WindDecayZone(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);

    void setProperties(const Orvel::PropertyList& properties) override;
    // Fluids pass: nothing is consumed and nothing bounces.
    void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed) override;

    // Read from "DecayZoneShapeIndex"; every shape of the zone acts whatever it says.
    int mDecayZoneShapeIndex = 0;

protected:
    void _initFinished() override;
};

} // namespace Dadez
