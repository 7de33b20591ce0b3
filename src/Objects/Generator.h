#pragma once

// A converter: takes fluid from the drains linked to it, counts what it accepts for the doors of
// a goal portal and, with a spawn point, emits the accepted particles again. A wrong fluid breaks
// it for good.

#include <deque>
#include <set>
#include <vector>

#include "Objects/InteractiveObject.h"

namespace Dadez
{

class Door;

class Generator : public InteractiveObject
{
public:
    Generator(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);

    // Called by a linked drain; true when the particles were taken (accepted, or swallowed by a
    // broken converter).
    bool addParticles(int fluidType, int count, float temperature);
    // The particles accepted since the doors last asked; resets the count.
    int getParticleData();
    bool addDoor(Door* door);
    bool removeDoor(Door* door);
    // The fluid at the head of the emission queue, or -1.
    int nextFluidInQueue() const;

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    void notifyObjectDestroyed(InteractiveObject* other) override;

    bool isBroken() const { return mGeneratorBroken; }

    bool mGeneratorBroken = false;
    std::set<int> mAllowedFluids;
    std::set<int> mBlockedFluids;
    int mTemperatureRequirement = 3; // 0 neutral, 1 hot, 2 cold, 3 any
    std::vector<Door*> mDoors;
    int mGearSpriteIndex = -1;
    float mPulseTimer = 0.0f;
    int mReceivedCount = 0;
    bool mHasSpawnOffset = false;
    ObjectFluids* mSimulation = nullptr;
    std::deque<int> mQueue;
    float mEmitAccumulator = 0.0f;
    Orvel::Vector2 mSpawnOffset;
    float mParticleSpeed = 1.0f;
    int mParticlesPerSecond = 1;
    Orvel::Vector2 mSpawnDirection{1.0f, 1.0f};
    std::set<int> mGeneratorSprites;
    int mKillKind = 0; // 0 goo, 1 heat, -1 cold

private:
    bool _temperatureSuits(int fluidType, float temperature) const;
    void _break(float temperature);
    void _emit(float dt);
};

} // namespace Dadez
