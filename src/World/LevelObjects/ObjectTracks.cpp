// Tracks laid under objects that run along motor paths: a pipe along the object's path, so that
// the player sees where a gate or platform will go.
#include "Objects/InteractiveObject.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/ObjectRegistry.h"
#include "Objects/Pipe.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

// Numbers the tracks of every level of the run, so that no two tracks share a name.
int sTrackCounter = 0;

const char* const kReferenceKey = "ReferenceObject";

} // namespace

std::unique_ptr<WorldObject> LevelObjectWorld::makeTrackFor(const WorldObject& record) const
{
    const InteractiveObject* object = record.mObject.get();
    std::vector<Orvel::Vector2> path;
    bool closed = false;
    if (object == nullptr || dynamic_cast<const Pipe*>(object) != nullptr || !object->getMotorPath(path, closed))
        return nullptr;
    const Orvel::Vector2 cellSize = getCellSize();
    auto track
        = std::make_unique<WorldObject>(OK_Pipe, object->getLocalPosition2D(), object->getLocalAngleZ(), cellSize);
    track->mName = "_autotrack" + std::to_string(sTrackCounter++);
    track->mWorld = &mWorld;
    track->mObject = createInteractiveObject("pipe", object->getLocalPosition2D(), object->getLocalAngleZ(), cellSize);
    track->mObject->setWorld(const_cast<LevelObjectWorld*>(this));
    return track;
}

std::string LevelObjectWorld::trackDefinition(const WorldObject& record)
{
    // Objects that fall when let go ride smooth tracks.
    const bool falls = record.mObject && record.mObject->mGravityScale > 0.0f;
    return falls ? "/Dadez/Objects/obj_tracks_smooth.hs" : "/Dadez/Objects/obj_tracks.hs";
}

Orvel::PropertyList LevelObjectWorld::trackProperties(const WorldObject& record)
{
    Orvel::PropertyList properties;
    properties.setValueForKey(kReferenceKey, record.mName);
    return properties;
}

void LevelObjectWorld::followReferencePath(WorldObject& track) const
{
    auto* pipe = dynamic_cast<Pipe*>(track.mObject.get());
    const Orvel::Property* reference = track.mProperties.getValueForKey(kReferenceKey);
    if (pipe == nullptr || reference == nullptr)
        return;
    const std::string name = reference->asString();
    for (const auto& record : mWorld.mObjects)
    {
        std::vector<Orvel::Vector2> path;
        bool closed = false;
        if (record->mName != name || !record->mObject || !record->mObject->getMotorPath(path, closed))
            continue;
        if (closed && !path.empty())
            path.push_back(path.front());
        for (Orvel::Vector2& point : path)
            point = pipe->inverseTransformPoint(point);
        pipe->updateCollisionByPath(path);
        pipe->updateVisualsByPath(path);
    }
}

} // namespace Dadez
