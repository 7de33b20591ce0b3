#pragma once

// A level's goal: it creates its doors when it has loaded and is complete when every door is full.
// The level world loads, names, steps and owns the doors.

#include <set>
#include <vector>

#include "Objects/InteractiveObject.h"

namespace Dadez
{

class Door;

class Portal : public InteractiveObject
{
public:
    Portal(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);

    std::set<int> getAcceptableFluids() const;
    int getOverflow() const;
    bool isComplete() const { return mOn; }
    // The doors made when the portal loaded; the world takes them over (the portal keeps only
    // pointers to them).
    std::vector<std::unique_ptr<Door>> takeNewDoors();
    const std::vector<Door*>& getDoors() const { return mPortalDoors; }

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;
    void notifyObjectDestroyed(InteractiveObject* other) override;

    int mNumberDoors = 1;
    std::vector<Door*> mPortalDoors;
    int mDoorGuideSpriteIndex = -1;
    int mBeamSpriteIndex = -1;

protected:
    void _initFinished() override;

private:
    std::vector<std::unique_ptr<Door>> mNewDoors;
};

} // namespace Dadez
