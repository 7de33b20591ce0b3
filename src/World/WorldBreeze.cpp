// The breeze of bonus levels: a finger in open air blows a ring of short-lived fans around it. A
// tap blows at once; a moving finger blows at most once every quarter second of step time. A
// finger on rock blows from just outside the nearest surface; deep inside rock nothing blows.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Objects/ObjectRegistry.h"
#include "Objects/WindGenerator.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

constexpr float kPi = 3.14159265f;
constexpr int kBreezeSearchRadius = 12;
constexpr float kBreezeOffset = 3.0f;

// Inverse square root from the float's bit pattern and one Newton step.
float approximateInverseSqrt(float x)
{
    const int32_t bits = 0x5f3759df - (std::bit_cast<int32_t>(x) >> 1);
    const float y = std::bit_cast<float>(bits);
    return y * (1.5f - 0.5f * x * y * y);
}

} // namespace

float World::_breezeSetting(const char* key, float fallback) const
{
    const Orvel::Property* value = mLevelProperties.getValueForKey(key);
    return value != nullptr ? value->asFloat() : fallback;
}

bool World::_blowBreezeAtFinger(const Orvel::Vector2& finger)
{
    if (!mGrid || !mMaterialGrid)
        return false;
    // Fluid under the finger takes the touch: no breeze.
    if (_firstParticleInCell(finger) != nullptr)
        return false;
    const GridCell cell = mGrid->getCellForPos(finger);
    if (!mMaterialGrid->contains(cell.column, cell.row) || mMaterialGrid->at(cell).collisionStatus != CS_Solid)
        return _generateBreeze(finger);
    const GridCell edge = _getClosestGridCellFromColStatus(mMaterialGrid.get(), cell, kBreezeSearchRadius, CS_Edge);
    if (edge == cell)
        return false;
    const Orvel::Vector2 centre = mGrid->getCellPos(edge);
    const Orvel::Vector2 away = centre - finger;
    return _generateBreeze(centre + away * (kBreezeOffset * approximateInverseSqrt(away.lengthSquared())));
}

bool World::_generateBreeze(const Orvel::Vector2& position)
{
    const int rays = int(_breezeSetting("NumOfRays", float(DEFAULT_BREEZE_RAYS)));
    if (rays < 1 || !mGrid || !mObjectWorld)
        return false;
    Orvel::PropertyList properties;
    properties.setValueForKey("WindDistance", _breezeSetting("BreezeDistance", DEFAULT_BREEZE_DISTANCE));
    properties.setValueForKey("WindSpeed", _breezeSetting("BreezeSpeed", DEFAULT_BREEZE_SPEED));
    properties.setValueForKey("numStepsOnGenLine", 1);
    properties.setValueForKey("lengthOfGenLine", 0.1f);
    properties.setValueForKey("breezeOn", 1);
    const Orvel::Vector2 scale(mGrid->mAbsCellWidth, mGrid->mAbsCellHeight);
    float degrees = float(std::rand() % 361);
    for (int i = 0; i < rays; ++i)
    {
        const float angle = degrees * kPi / 180.0f;
        auto record = std::make_unique<WorldObject>(OK_WindGenerator, position, angle, scale);
        record->mName = "_breeze" + std::to_string(mBreezeCount++);
        record->mWorld = this;
        record->mObject = createInteractiveObject("windgenerator", position, angle, scale);
        record->mObject->setWorld(mObjectWorld.get());
        record->mObject->setProperties(properties);
        record->mLoaded = true;
        mObjects.push_back(std::move(record));
        degrees += 360.0f / float(rays);
    }
    _refreshWindObjects();
    return true;
}

bool World::_removeOneFinishedBreeze(const WorldObject* record)
{
    const auto* fan = dynamic_cast<const WindGenerator*>(record->mObject.get());
    if (fan == nullptr || !fan->isBreeze() || fan->mBreezeState != WindGenerator::BS_Expired)
        return false;
    for (auto& [id, owner] : mTouchOwners)
    {
        if (owner.object == record)
            owner = TouchOwner();
    }
    for (const auto& other : mObjects)
    {
        if (other.get() != record)
            other->notifyObjectDestroyed(const_cast<WorldObject*>(record));
    }
    std::erase_if(mObjects, [&](const std::unique_ptr<WorldObject>& o) { return o.get() == record; });
    _refreshWindObjects();
    return true;
}

} // namespace Dadez
