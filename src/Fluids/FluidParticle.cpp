/*
 * Looks up a particle's display colour by its fluid type, with black for types outside the table.
 */
#include "Fluids/FluidParticle.h"

#include "Data/DadezConstants.h"

namespace Dadez
{

Orvel::Color FluidParticle::getColor() const
{
    if (mFluidType < 0 || mFluidType >= DadezConstants::NUM_FLUID_TYPES)
        return Orvel::Color::Black;
    return DadezConstants::FluidDescriptions[mFluidType].particleColor;
}

} // namespace Dadez
