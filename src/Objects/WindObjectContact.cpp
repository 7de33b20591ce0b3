// The wind's meeting with level objects: a wind particle against the objects of the level (bent,
// reversed, ended or brushing leaves) and a cloud-attraction field from a vacuum's shapes. These
// parts of the wind simulation ask the objects' shapes, so they live with the objects, above the
// wind itself.
#include <algorithm>
#include <cmath>

#include "Fluids/WindMath.h"
#include "Fluids/WindSimulation.h"
#include "Fluids/WindWorld.h"
#include "Objects/InteractiveObject.h"

namespace Dadez
{

namespace
{

// Life after an object reverses a particle: 4.0 s for fast wind up to 4.5 s for slow wind.
float lifeAfterObjectHit(float speed)
{
    // The slope spreads the 0.5 s difference over speeds 0.05 to 0.6 and meets 4.5 at the lower
    // end without a jump. A speed of 0.325 gives 4.5 - 0.909 * 0.275 = 4.25 s; speeds above 0.6
    // are held at 4.0 s.
    return speed > 0.05f ? 4.5f - (10.0f / 11.0f) * (std::min(0.6f, speed) - 0.05f) : 4.5f;
}

void expireNow(WindParticle& p)
{
    p.lifeLeft = WindParticle::EXPIRE_NOW;
    p.mCurling = false;
    p.mDying = true;
}

} // namespace

// Tests two points against each object: where the particle is and a point ahead on its course. The
// first can end or reverse it, the second can end, curl or bend it. Both points are fixed before
// the loop, so a change made to the particle by one object does not move the points tested against
// the next.
void WindSimulation::resolveWindParticleVsObjects(WindParticle& p, const std::vector<InteractiveObject*>& objects,
                                                  bool killOnContact)
{
    const Orvel::Vector2 u = WindMath::normalisedOrRaw(p.step());
    // The sight is drawn once per call, so it varies between calls but is the same for all objects
    // of one call.
    const float sight = mSightMin + (mSightMax - mSightMin) * windRandomFraction(0.0001f);
    const Orvel::Vector2 at = p.position;
    const Orvel::Vector2 lookAhead = at + u * sight;
    for (InteractiveObject* object : objects)
    {
        if (object == nullptr)
            continue;
        const int kind = object->getInteractiveType();
        // Plants pass even without the collision flag, because the leaf step at the end of the
        // loop must still reach them.
        if (kind == IT_WindGenerator || (!object->mWindCollision && kind != IT_Plant))
            continue;
        int shape = -1;
        // The bounds are asked first, so the shape test runs only for points inside them.
        if (object->getBounds().contains(at) && object->contains(at, shape))
        {
            if (killOnContact)
            {
                expireNow(p);
            }
            else
            {
                p.lifeLeft = lifeAfterObjectHit(WindMath::estimatedLength(p.step()));
                p.mTurnTrigger = true;
                p.mDying = true;
                // Mirroring the old position through the current one turns the motion round at
                // equal speed: position 5 with old position 4 gives old position 6, so a
                // difference of +1 becomes -1.
                p.oldPosition = p.position * 2.0f - p.oldPosition;
            }
        }
        if (object->getBounds().contains(lookAhead) && object->contains(lookAhead, shape))
        {
            if (kind == IT_WindDecayZone)
            {
                if (killOnContact)
                {
                    expireNow(p);
                }
                else
                {
                    // A decay zone does not bend the particle: it leaves it one second of life,
                    // curling.
                    p.lifeLeft = 1.0f;
                    p.mTurnTrigger = true;
                    p.mCurling = true;
                    p.mDying = true;
                }
            }
            else
            {
                Orvel::Vector2 closest;
                Orvel::Vector2 inward;
                object->getClosestPointOnShape(lookAhead, shape, closest, inward);
                // Object edges are wound counter-clockwise, so their perpendiculars point inward.
                applyWindCorrection(p, -inward, closest, at, lookAhead);
            }
        }
        if (kind == IT_Plant)
        {
            // Leaves are told of the wind whether or not either point lies inside the plant; only
            // acceptsWind holds them back.
            auto* leaves = dynamic_cast<WindLeafTarget*>(object);
            if (leaves != nullptr && leaves->acceptsWind())
                leaves->windPassesNear(lookAhead, WindMath::normalisedOrRaw(lookAhead - at));
        }
    }
}

// Rebuilds the field from scratch. Only cells whose position lies in one of shapes 1 to 5 get an
// entry, so a cell missing from the map has no attraction.
void WindSimulation::calculateCloudAttractionField(const InteractiveObject& fieldObject,
                                                   const Orvel::Vector2& vacuumPosition,
                                                   std::map<GridCell, Orvel::Vector2>& field) const
{
    field.clear();
    if (isEmpty())
        return;
    InteractiveObject& object = const_cast<InteractiveObject&>(fieldObject);
    const float a = object.getWorldAngleZ();
    // The two vectors are perpendicular and turn with the object: at angle 0, across is (0, -36)
    // and along is (48, 0).
    const Orvel::Vector2 across(36.0f * std::sin(a), -36.0f * std::cos(a));
    const Orvel::Vector2 along(48.0f * std::cos(a), 48.0f * std::sin(a));
    const Orvel::AABB& bounds = object.getBounds();
    for (int column = 0; column < mGrid->mColumns; ++column)
    {
        for (int row = 0; row < mGrid->mRows; ++row)
        {
            const GridCell cell(column, row);
            const Orvel::Vector2 b = mGrid->getCellPos(cell);
            if (!bounds.contains(b))
                continue;
            // The order decides where shapes overlap: shape 3, which pulls towards the vacuum
            // itself, wins over 2, then 4, then 1 and 5. Shapes 2 and 4 push in opposite
            // directions.
            if (object.shapeContains(b, 3))
                field[cell] = WindMath::normalisedOrRaw(vacuumPosition - b) * 12.0f;
            else if (object.shapeContains(b, 2))
                field[cell] = across;
            else if (object.shapeContains(b, 4))
                field[cell] = -across;
            else if (object.shapeContains(b, 1) || object.shapeContains(b, 5))
                field[cell] = along;
        }
    }
}

} // namespace Dadez
