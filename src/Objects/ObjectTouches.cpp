// The objects' side of the level's fingers: which object a finger belongs to, and the down, move
// and up calls of the fingers objects hold.
#include <algorithm>

#include "Objects/Collectible.h"
#include "Data/DadezConstants.h"
#include "Objects/InteractiveObject.h"
#include "Objects/LevelObjectWorld.h"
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

bool LevelObjectWorld::takeTouchDown(int touchId, const Orvel::Vector2& point)
{
    // A finger still held went down again: its up was missed.
    takeTouchUp(touchId, point);
    const TouchHit hit = findTouchOwner(point);
    if (hit.object == nullptr)
        return false;
    // An object that takes no touches still keeps this tap from cutting beside it.
    if (hit.object->isInteractive())
    {
        mTouchedObjects[touchId] = hit.object;
        hit.object->handleTouchDown(point);
    }
    return true;
}

bool LevelObjectWorld::takeTouchMoved(int touchId, const Orvel::Vector2& point, const Orvel::Vector2& previous)
{
    const auto held = mTouchedObjects.find(touchId);
    if (held == mTouchedObjects.end())
        return false;
    InteractiveObject* object = held->second;
    object->handleTouchMoved(point, previous);
    const TouchHit hit = findTouchOwner(point);
    if (hit.object == object || object->handleLostTouch())
        return true;
    // The object let the finger go: it passes on without a down call, or to nobody.
    if (hit.object != nullptr && hit.object->isInteractive())
        held->second = hit.object;
    else
        mTouchedObjects.erase(held);
    return true;
}

bool LevelObjectWorld::takeTouchUp(int touchId, const Orvel::Vector2& point)
{
    const auto held = mTouchedObjects.find(touchId);
    if (held == mTouchedObjects.end())
        return false;
    InteractiveObject* object = held->second;
    mTouchedObjects.erase(held);
    object->handleTouchUp(point);
    return true;
}

InteractiveObject* LevelObjectWorld::getTouchedObject(int touchId) const
{
    const auto held = mTouchedObjects.find(touchId);
    return held == mTouchedObjects.end() ? nullptr : held->second;
}

void LevelObjectWorld::objectDestroyed(InteractiveObject* object)
{
    for (auto it = mTouchedObjects.begin(); it != mTouchedObjects.end();)
        it = it->second == object ? mTouchedObjects.erase(it) : std::next(it);
    if (object != nullptr)
        object->detachChildObjects();
}

} // namespace Dadez
