/*
 * Gives the zone its kind and reads one optional property; apart from the base class's work, its
 * only action on touching fluid is to leave it unconsumed.
 */
#include "Objects/WindDecayZone.h"

namespace Dadez
{

WindDecayZone::WindDecayZone(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, true, false)
{
    mInteractiveType = IT_WindDecayZone;
}

void WindDecayZone::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    // A missing key leaves the default 0 in place.
    if (const Orvel::Property* p = properties.getValueForKey("DecayZoneShapeIndex"))
        mDecayZoneShapeIndex = p->asInt();
}

void WindDecayZone::particleHasCollided(ObjectFluids& /*fluids*/, ObjectParticle& /*particle*/, int /*shape*/,
                                        bool& consumed)
{
    consumed = false;
}

void WindDecayZone::_initFinished()
{
}

} // namespace Dadez
