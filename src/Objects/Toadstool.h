#pragma once

// A mushroom that poisons water: water that touches it turns into acid water at the mushroom's next
// step; no fluid bounces off it. The first water that touches a mushroom in a level counts one
// step of the mushroom-soup achievement.

#include <vector>

#include "Objects/InteractiveObject.h"

namespace Dadez
{

class Toadstool : public InteractiveObject
{
public:
    static constexpr const char* kSoupAchievement = "ACH_MUSHROOM_SOUP";
    static constexpr int kSoupThreshold = 20;

    Toadstool(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);

    void update(float dt) override;
    void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed) override;

    // Water has touched this mushroom at least once.
    bool wasTouched() const { return mTouched; }
    // Water particles waiting for the next step to turn into acid.
    size_t waitingWater() const { return mWaterToPoison.size(); }

    // Water touched the mushroom since the world last showed the poisoning (the world clears it).
    bool mSplash = false;

private:
    // A water particle that touched, with where it was then: its slot may be freed and taken by
    // another particle before the step, and only the particle that touched is poisoned.
    struct Touch
    {
        ObjectParticle particle;
        Orvel::Vector2 position;
    };

    bool _stillHolds(const Touch& touch) const;

    std::vector<Touch> mWaterToPoison;
    bool mTouched = false;
};

} // namespace Dadez
