// Placeholder bodies for the effect entry points until the world's particle sets exist: every
// effect is dropped, as a full set would drop it.
#include "World/WorldEffects.h"

namespace Dadez::WorldEffects
{

void spawnAcidCrackle(World&, EffectSet, const Orvel::Vector2&, const Orvel::Vector2&)
{
}

void spawnAcidSmoke(World&, EffectSet, const Orvel::Vector2&, float, float, const Orvel::Vector2&, bool)
{
}

void spawnAcidContamination(World&, EffectSet, const Orvel::Vector2&, const Orvel::Vector2&)
{
}

void _spawnWaterSpray(World&, const Orvel::Vector2&, const Orvel::Vector2&)
{
}

bool addEffectParticle(World&, EffectSet, const EffectParticle&)
{
    return false;
}

} // namespace Dadez::WorldEffects
