#pragma once

// Joins level objects to the level world: its material grid and cell size behind ObjectWorld, with
// the fluids the caller hands in (the level's solver through SolverObjectFluids). It also routes
// the fingers that objects take (ObjectTouches.cpp): which object a finger at a point belongs to,
// and the down, move and up calls of the fingers objects hold.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Math/Vector2.h"
#include "Objects/ObjectWorld.h"

namespace Orvel
{
class SpriteBatch;
}

namespace Dadez
{

class InteractiveObject;
class Switch;
class World;
class WorldObject;

class LevelObjectWorld : public ObjectWorld
{
public:
    LevelObjectWorld(World& world, ObjectFluids* fluids);

    ObjectFluids* getObjectFluids() override { return mFluids; }
    int getMaterialForPosition(const Orvel::Vector2& position) const override;
    Orvel::Vector2 getCellSize() const override;
    WindSimulation* getWindSimulation() override;
    // Plant effects: the world's effect-particle textures (loaded at its first draw).
    const std::vector<Orvel::SharedPtr<Orvel::Texture>>* getEffectTextures() const override;

    // ---- object touches ----
    // Who a finger at a point belongs to among the objects: `object` is the touch-enabled object
    // whose shapes hold the point (`inside`), else the nearest candidate within its slop; `onCloud`
    // when no object holds the point and a cloud does (the finger then belongs to the cloud).
    struct TouchHit
    {
        InteractiveObject* object = nullptr;
        bool inside = false;
        bool onCloud = false;
    };
    TouchHit findTouchOwner(const Orvel::Vector2& point) const;
    // An object is about to be deleted: the objects attached under it stay where they are on
    // screen as top-level objects, and a switch leaves the pressed switches.
    void objectDestroyed(InteractiveObject* object);

    // ---- object events (ObjectEvents.cpp) ----
    // Listens to a level object's reports: a spout's emissions and a switch's changes reach the
    // level's rules under the object's name; pressed switches are listed.
    void connectObjectEvents(WorldObject& record);
    // Switches that are on or have a button pressed, in the order they were pressed.
    const std::vector<Switch*>& getPressedSwitches() const { return mPressedSwitches; }
    // Counts one step of an achievement in the player database and reports the achievement when
    // the count reaches the threshold; nothing on sandbox levels.
    void countAchievementProgress(const std::string& id, int threshold) override;
    // The world's toadstool gate (open again 5 s of step time after a count).
    bool claimToadstoolCount() override;

    // ---- automatic tracks (ObjectTracks.cpp) ----
    // A track (a pipe) to lay under a loaded object that runs along a motor path, placed where the
    // object stands and named "_autotrack" with a running number; null for an object without a
    // path. The caller adds it to the level and loads it with `trackDefinition` and `trackProperties`.
    std::unique_ptr<WorldObject> makeTrackFor(const WorldObject& record) const;
    static std::string trackDefinition(const WorldObject& record);
    static Orvel::PropertyList trackProperties(const WorldObject& record);
    // A loaded track takes the path of the object it was laid for (a closed path closes the track);
    // anything else is left alone.
    void followReferencePath(WorldObject& track) const;

    // ---- drawing (ObjectDrawing.cpp) ----
    // Draws the level's objects on one layer, in level order: their background sprites, or their
    // foreground sprites (with the debug outlines on the front layer).
    void drawObjects(Orvel::SpriteBatch* batch, int layer, bool background, bool debug, float lineWidth) const;

    // ---- goal chain (ObjectGoalChain.cpp) ----
    // A goal door's accepted drop and its success, passed to the world's goal listeners.
    void addGoalDrop() override;
    void reportGoalReached() override;

    // ---- object hooks (World/WorldObjectHooks.cpp) ----
    // Converters, spouts, particlinators and collectibles asking the level world.
    void converterAccepted() override;
    void converterBroken() override;
    void spoutMouthChanged() override;
    void explode(const Orvel::Vector2& position, float radius, float strength) override;
    bool isCollectibleFound(const std::string& id) const override;
    // A collectible the finger uncovered was collected: the world's burst and the play screen's
    // pick-up (its argument is the Collectible).
    void _collectibleCollected(void* collectible);

private:
    void _spoutEmitted(void* parameters);
    void _switchChanged(void* parameters);
    void _windGeneratorChanged(void* parameters);
    const WorldObject* _recordOf(const InteractiveObject* object) const;

    World& mWorld;
    ObjectFluids* mFluids;
    std::vector<Switch*> mPressedSwitches;
};

} // namespace Dadez
