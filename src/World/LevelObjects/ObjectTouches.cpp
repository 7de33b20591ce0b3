// The objects' side of the level's fingers: which object a finger belongs to. The world routes the
// down, move and up calls to the object it holds.
#include <algorithm>

#include "Objects/Collectible.h"
#include "Data/DadezConstants.h"
#include "Objects/InteractiveObject.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/Switch.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

// Farther than any finger can be from an object.
constexpr float kNoDistance = 9999.9f;

Orvel::AABB grown(const Orvel::AABB& box, float by)
{
    if (!box.isValid())
        return box;
    return Orvel::AABB(box.mMin - Orvel::Vector2(by, by), box.mMax + Orvel::Vector2(by, by));
}

// Collectibles are touched once fully uncovered; other objects when they are touch-enabled.
bool mayTakeTouches(const InteractiveObject& object)
{
    if (const auto* collectible = dynamic_cast<const Collectible*>(&object))
        return collectible->mExposedState == Collectible::ES_Exposed;
    return object.isInteractive();
}

} // namespace

LevelObjectWorld::TouchHit LevelObjectWorld::findTouchOwner(const Orvel::Vector2& point) const
{
    float slop = DadezConstants::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS;
    float bestDistance = kNoDistance;
    InteractiveObject* best = nullptr;
    // The last objects of the level lie on top: they are asked first.
    for (auto it = mWorld.mObjects.rbegin(); it != mWorld.mObjects.rend(); ++it)
    {
        InteractiveObject* object = (*it)->mObject.get();
        if (object == nullptr || (*it)->mDestroyed || object->isLoading() || !mayTakeTouches(*object))
            continue;
        if (!grown(object->getBounds(), slop).contains(point))
            continue;
        int shape = -1;
        if (object->isInteractive() && object->contains(point, shape))
            return TouchHit{object, true, false};
        Orvel::Vector2 closest;
        Orvel::Vector2 perpendicular;
        const float distance = object->getClosestPoint(point, closest, perpendicular);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = object;
            slop = object->getTouchRadiusSlop();
        }
    }
    // A cloud wins over an object the finger is only near.
    if (mWorld.mFluidSimulation && mWorld.mFluidSimulation->positionInFluid(point))
        return TouchHit{nullptr, false, true};
    if (best == nullptr || bestDistance > slop)
        return TouchHit{};
    return TouchHit{best, false, false};
}

void LevelObjectWorld::objectDestroyed(InteractiveObject* object)
{
    if (object == nullptr)
        return;
    object->detachChildObjects();
    // A switch that goes is no longer pressed.
    mPressedSwitches.erase(std::remove_if(mPressedSwitches.begin(), mPressedSwitches.end(),
                                          [object](const Switch* pressed) { return pressed == object; }),
                           mPressedSwitches.end());
}

} // namespace Dadez
