#pragma once

// What level objects need of the level world and of the fluid solver, kept behind two small
// interfaces so that objects can be built, loaded and stepped on their own (tests, the editor's
// preview) and joined to the real world through a thin adapter.

#include <set>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"

namespace Orvel
{
class Texture;
} // namespace Orvel

namespace Dadez
{

class FluidParticle;

class WindSimulation;

// The fluid types, indexed 0..4 everywhere objects name a fluid.
enum ObjectFluidType : int
{
    OFT_Steam = 0,
    OFT_CloudWater = 1,
    OFT_Water = 2,
    OFT_AcidWater = 3,
    OFT_Cloud = 4,
    OFT_Count = 5
};

// One fluid particle as an object sees it: its position and previous position (the velocity of a
// step is their difference) in the solver's record, which stays in place for the solver's life,
// and what the particle is. `alive` points at the record's live flag so that a holder can tell
// when the slot has been freed.
struct ObjectParticle
{
    Orvel::Vector2* position = nullptr;
    Orvel::Vector2* previousPosition = nullptr;
    const bool* alive = nullptr;
    int fluidType = OFT_Water;
    float temperature = 0.0f;
    // The solver's record, for the solver adapter (null in stand-alone worlds).
    FluidParticle* record = nullptr;

    bool isAlive() const { return position != nullptr && (alive == nullptr || *alive); }
};

// What objects use of the level's fluid solver.
class ObjectFluids
{
public:
    virtual ~ObjectFluids() = default;

    // Adds a particle of the fluid (with its fluid's mass); an empty result (no position) when the
    // fluid has no free slot.
    virtual ObjectParticle addParticle(int fluidType, const Orvel::Vector2& position,
                                       const Orvel::Vector2& previousPosition, float temperature)
        = 0;
    // The squared interaction radius of a fluid: freshly emitted particles are kept this far apart.
    virtual float interactionRadiusSquared(int fluidType) const = 0;

    // The cloud of the cloud particle being handled now (the one passed to particleHasCollided):
    // whether it holds water, pulling that water toward a point, and handing its lowest water
    // particle over for deletion (false when it had none).
    virtual bool touchingCloudHasWater() { return false; }
    virtual void magnetTouchingCloudWater(const Orvel::Vector2& /*point*/, float /*radius*/) { }
    virtual bool consumeTouchingCloudLowestWater() { return false; }

    // Turns a live particle of fluid `from` into fluid `to` at the same place and with the same
    // motion; false (nothing changes) when the particle is gone or is no longer of fluid `from`.
    virtual bool changeParticleFluid(const ObjectParticle& /*particle*/, int /*from*/, int /*to*/) { return false; }

    // Wind: the solver's record of the particle being handled now (a vacuum parks it), or null.
    virtual FluidParticle* touchingSolverParticle() { return nullptr; }
};

// What objects use of the level world.
class ObjectWorld
{
public:
    virtual ~ObjectWorld() = default;

    // The level's fluid solver, or null while there is none.
    virtual ObjectFluids* getObjectFluids() = 0;
    // The material kind of the grid cell holding a world position; 0 for empty.
    virtual int getMaterialForPosition(const Orvel::Vector2& position) const = 0;
    // Width and height of one grid cell in world units.
    virtual Orvel::Vector2 getCellSize() const = 0;

    // Plays one sound of a numbered sound group at volume 1 and pitch 1.
    virtual void playSound(int group);

    // The level's goal chain: a door shows one accepted particle in the results meter, and reports
    // the level's success once.
    virtual void addGoalDrop() { }
    virtual void reportGoalReached() { }
    // A converter accepted particles, or broke on a wrong fluid (the play screen then locks pause
    // and reset).
    virtual void converterAccepted() { }
    virtual void converterBroken() { }

    // A spout's mouth became blocked or free: the tables of fluids that spouts can deliver change.
    virtual void spoutMouthChanged() { }
    // An explosion at a point (a broken particlinator).
    virtual void explode(const Orvel::Vector2& /*position*/, float /*radius*/, float /*strength*/) { }

    // Whether the player already found the collectible of that id in an earlier play.
    virtual bool isCollectibleFound(const std::string& /*id*/) const { return false; }
    // Counts one step of an achievement's progress (nothing on sandbox levels).
    virtual void countAchievementProgress(const std::string& /*id*/, int /*threshold*/) { }

    // Objects outline their vacuum polygon while set (a debug view).
    virtual bool isVacuumViewOn() const { return false; }

    // True the first time it is asked for a key in this level (a level counts some things once,
    // however many objects see them).
    bool firstTimeThisLevel(const std::string& key) { return mOncePerLevel.insert(key).second; }

    // A toadstool touched by water asks whether it may count the touch for the soup achievement;
    // true closes the gate. Here a level counts once; the level world opens it again later.
    virtual bool claimToadstoolCount() { return firstTimeThisLevel("toadstool soup"); }

    // Wind: the level's wind simulation (null without one), and whether a box is on screen (fans
    // are heard only then).
    virtual WindSimulation* getWindSimulation() { return nullptr; }
    virtual bool isAreaVisible(const Orvel::AABB& /*box*/) const { return true; }

    // Plant effects: the level's effect-particle textures (null, or empty, while there are none).
    virtual const std::vector<Orvel::SharedPtr<Orvel::Texture>>* getEffectTextures() const { return nullptr; }

private:
    std::set<std::string> mOncePerLevel;
};

} // namespace Dadez
