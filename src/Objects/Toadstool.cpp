#include "Objects/Toadstool.h"

#include "Data/DadezConstants.h"

namespace Dadez
{

Toadstool::Toadstool(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, true, false)
{
    mInteractiveType = IT_Toadstool;
}

void Toadstool::particleHasCollided(ObjectFluids& /*fluids*/, ObjectParticle& particle, int /*shape*/, bool& consumed)
{
    // Fluid passes through the mushroom; only water is marked, to be poisoned at the next step
    // (the world is walking its particles now).
    consumed = false;
    if (particle.fluidType != DadezConstants::FT_Water || !particle.isAlive())
        return;
    mWaterToPoison.push_back(Touch{particle, *particle.position});
    mTouched = true;
    mSplash = true;
    if (mWorld && mWorld->claimToadstoolCount())
        mWorld->countAchievementProgress(kSoupAchievement, kSoupThreshold);
}

bool Toadstool::_stillHolds(const Touch& touch) const
{
    // Between the collision pass and this step no particle moves: a slot whose particle is alive
    // but stands elsewhere was freed and handed to another particle.
    return touch.particle.isAlive() && *touch.particle.position == touch.position;
}

void Toadstool::update(float dt)
{
    InteractiveObject::update(dt);
    if (mWaterToPoison.empty())
        return;
    ObjectFluids* fluids = mWorld ? mWorld->getObjectFluids() : nullptr;
    for (const Touch& touch : mWaterToPoison)
    {
        if (fluids && _stillHolds(touch))
            fluids->changeParticleFluid(touch.particle, DadezConstants::FT_Water, DadezConstants::FT_AcidWater);
    }
    mWaterToPoison.clear();
}

} // namespace Dadez
