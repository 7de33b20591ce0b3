// Particles against objects: once per fixed step every particle inside an object's bounding box is
// handed to that object, which may bounce it off its shape or consume it; consumed particles are
// parked far outside the level at once and removed from the solver at the end of the pass.
#include <cstdlib>

#include "Objects/InteractiveObject.h"
#include "Objects/Star.h"
#include "Objects/Switch.h"
#include "Objects/Toadstool.h"
#include "World/World.h"
#include "World/WorldEffects.h"

namespace Dadez
{

namespace
{

const Orvel::Vector2 kParkedPosition(1000.0f, 1000.0f);
const Orvel::Vector2 kAcidEffectSize(3.0f, 3.0f);
const Orvel::Vector2 kToadstoolBubbleSize(3.5f, 3.5f);
constexpr int kSoundSwitchCorrupted = 102;
constexpr int kSoundAcidCorruption = 50;

// An offset of up to 3 units on each axis.
Orvel::Vector2 randomOffset()
{
    // The remainder runs from 0 to 10000, which scales to 0 to 6 and shifts to -3 to 3; 5000 gives
    // 0.
    const float x = 0.0006f * float(std::rand() % 10001) - 3.0f;
    const float y = 0.0006f * float(std::rand() % 10001) - 3.0f;
    return {x, y};
}

} // namespace

// Marks a particle as consumed and queues it, while the solver keeps it until
// `deleteAllParticlesInDeleteList`. That way a pass over the particles can consume some without
// pulling them out of the cells it is walking.
void World::addParticleToDeleteList(FluidParticle* particle)
{
    if (particle == nullptr || !particle->mAlive)
        return;
    // The flag is tested first, so the list is searched only for particles already marked. One
    // that was marked elsewhere but never queued is still added.
    if (particle->mConsumed && std::find(mDeleteList.begin(), mDeleteList.end(), particle) != mDeleteList.end())
        return;
    particle->mConsumed = true;
    particle->mPos = kParkedPosition;
    // The trail moves along with the particle, or its points would stay behind where it was
    // consumed.
    for (Orvel::Vector2& point : particle->mTrail)
        point = kParkedPosition;
    mDeleteList.push_back(particle);
}

void World::deleteAllParticlesInDeleteList()
{
    if (!mFluidSimulation)
    {
        mDeleteList.clear();
        return;
    }
    // Removing a particle drops it from the list through the solver's hook: take the list first.
    const std::vector<FluidParticle*> doomed = std::move(mDeleteList);
    mDeleteList.clear();
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
    {
        // A particle that died after it was queued is skipped, so it is not removed a second time.
        if ((*it)->mAlive)
            mFluidSimulation->removeParticle(**it);
    }
}

// Narrows down in steps: objects that can collide, the fluid cells under their bounds, particles
// inside the bounds, and finally the exact shape test. Only a particle that passes them all
// reaches `particleHasCollided`, whose answer picks the effects and decides whether it is queued
// for deletion.
void World::_resolveObjectCollisions()
{
    if (!mFluidSimulation || !mObjectFluids)
        return;
    // One buffer serves all cells, so its memory is reused instead of being allocated for each.
    std::vector<FluidParticle*> cell;
    for (const auto& record : mObjects)
    {
        InteractiveObject* object = record->mObject.get();
        if (object == nullptr || record->mDestroyed || !object->fluidsCollide() || object->getShapes().empty())
            continue;
        const int kind = object->getInteractiveType();
        // Doors and portals take their fluid through their own openings, not by contact.
        if (kind == IT_Door || kind == IT_Portal)
            continue;
        const Orvel::AABB box = object->getBounds();
        if (!box.isValid())
            continue;
        FluidGridCell first, last;
        mFluidSimulation->getBoundaryFluidCellsForAABB(box, first, last);
        // Both end cells are included, so bounds lying within one cell still visit that cell.
        for (int row = first.row; row <= last.row; ++row)
        {
            for (int column = first.column; column <= last.column; ++column)
            {
                FluidGridCell here;
                here.column = column;
                here.row = row;
                const FluidCellLists::List list = mFluidSimulation->getParticleListForFluidCell(here);
                // The pointers are copied, so the loop does not depend on the solver's list
                // staying unchanged while objects handle their particles.
                cell.assign(list.begin(), list.end());
                for (FluidParticle* p : cell)
                {
                    // A consumed particle stays in its cell until the pass ends, so this test
                    // keeps an overlapping object from taking it again. The position is tested
                    // too, because a cell can reach beyond the bounds.
                    if (!p->mAlive || p->mConsumed || p->mFrozen || !box.contains(p->mPos))
                        continue;
                    int shape = -1;
                    if (!object->contains(p->mPos, shape))
                        continue;
                    // Saved before the object handles the particle, so the effects below appear
                    // where it hit and go by the fluid it was then.
                    const Orvel::Vector2 position = p->mPos;
                    const int fluid = p->mFluidType;
                    mObjectFluids->setTouchingParticle(p);
                    ObjectParticle view = objectParticleOf(*p);
                    bool consumed = false;
                    object->particleHasCollided(*mObjectFluids, view, shape, consumed);
                    if (consumed && kind == IT_Switch)
                        _switchTookParticle(*object, position, fluid);
                    if (consumed && (kind == IT_Star || kind == IT_Plant))
                        _livingObjectTookParticle(*object, position, fluid, p);
                    // Runs for a mere touch as well, unlike the switch, star and plant effects
                    // above, which need the particle to be consumed.
                    if (kind == IT_Toadstool)
                        _toadstoolTouched(*object, position);
                    if (kind == IT_WindGenerator)
                        _windGeneratorTookParticle(*object, position, fluid, consumed);
                    // Comes last because it moves the particle to the parked position, and the
                    // handlers above still receive it or its old place.
                    if (consumed)
                        addParticleToDeleteList(p);
                }
            }
        }
    }
    // Cleared before the deletion below, so no pointer to a removed particle is left behind.
    mObjectFluids->setTouchingParticle(nullptr);
    deleteAllParticlesInDeleteList();
}

void World::_livingObjectTookParticle(InteractiveObject& object, const Orvel::Vector2& position, int fluid,
                                      const FluidParticle* particle)
{
    if (auto* star = dynamic_cast<StarSeed*>(&object))
    {
        // A star that swallowed what it cannot drink dies of it: smoke and sparks where it was hit.
        const bool accepted = fluid == star->mAllowedFluid || fluid == star->mIgnoredFluid;
        // The cloud is looked up from the particle, since the fluid type alone does not tell
        // whether the cloud carries water.
        const Cloud* cloud = fluid == WorldDefs::FT_Cloud ? _liveCloudOf(particle) : nullptr;
        const bool acidCloudWater
            = cloud != nullptr && cloud->hasWater() && star->mAllowedFluid == WorldDefs::FT_AcidWater;
        // An accepted fluid ends here without effects, with one exception: a cloud carrying water
        // still kills a star whose allowed fluid is acid water.
        if (accepted && !acidCloudWater)
            return;
        ++mStarAcidDeaths;
        for (int k = 0; k < WorldDefs::ACID_STARKILL_PARTICLES; ++k)
        {
            const Orvel::Vector2 at = position + randomOffset();
            WorldEffects::spawnAcidSmoke(*this, EffectSet::Crackle, at, 3.0f, 4.0f, kAcidEffectSize, false);
            // Sparks come with every second puff of smoke: rounds 0, 2 and 4 out of five would
            // give three.
            if (k % 2 == 0)
                WorldEffects::spawnAcidCrackle(*this, EffectSet::Crackle, at, kAcidEffectSize);
        }
        return;
    }
    // A plant drinking water splashes; acid burns it with a crackle and a puff of smoke.
    if (fluid == WorldDefs::FT_Water)
    {
        WorldEffects::_spawnWaterSpray(*this, position, Orvel::Vector2());
    }
    else if (fluid == WorldDefs::FT_AcidWater)
    {
        // Fluids other than water and acid water leave no effect on a plant.
        WorldEffects::spawnAcidCrackle(*this, EffectSet::Crackle, position, kAcidEffectSize);
        WorldEffects::spawnAcidSmoke(*this, EffectSet::Smoke, position, 3.0f, 4.0f, kAcidEffectSize, false);
    }
}

void World::_toadstoolTouched(InteractiveObject& object, const Orvel::Vector2& position)
{
    // Water poisoned by the mushroom bubbles where it touched.
    auto* toadstool = dynamic_cast<Toadstool*>(&object);
    if (toadstool == nullptr || !toadstool->mSplash)
        return;
    // The flag is taken down once answered, so one splash gives one burst of bubbles instead of
    // one for each later touch.
    toadstool->mSplash = false;
    WorldEffects::spawnAcidContamination(*this, EffectSet::Crackle, position, kToadstoolBubbleSize);
}

// Shows what a consumed particle did to a switch: water sprays around the hit point, while acid
// water smokes and crackles there and at the connected objects too. Other fluids pass without
// effect.
void World::_switchTookParticle(InteractiveObject& object, const Orvel::Vector2& position, int fluid)
{
    if (fluid == WorldDefs::FT_Water)
    {
        for (int i = 0; i < WorldDefs::WATER_SWITCH_PARTICLES; ++i)
            WorldEffects::_spawnWaterSpray(*this, position + randomOffset(), Orvel::Vector2());
        return;
    }
    if (fluid != WorldDefs::FT_AcidWater)
        return;
    auto* wired = dynamic_cast<Switch*>(&object);
    for (int k = 0; k < WorldDefs::ACID_SWITCHKILL_PARTICLES; ++k)
    {
        // One offset serves the whole round, so the puff at the switch and those at its connected
        // objects are shifted alike.
        const Orvel::Vector2 o = randomOffset();
        WorldEffects::spawnAcidSmoke(*this, EffectSet::Smoke, position + o, 3.0f, 4.0f, kAcidEffectSize, false);
        if (wired != nullptr)
        {
            for (InteractiveObject* connected : wired->mConnectedObjects)
            {
                if (connected != nullptr)
                    WorldEffects::spawnAcidSmoke(*this, EffectSet::Smoke, connected->getWorldPosition2D() + o, 3.0f,
                                                 4.0f, kAcidEffectSize, false);
            }
        }
        // Odd rounds stop after the smoke, so crackles appear in rounds 0, 2, 4 and so on, half as
        // often.
        if (k % 2 != 0)
            continue;
        if (wired != nullptr)
        {
            for (InteractiveObject* connected : wired->mConnectedObjects)
            {
                if (connected != nullptr)
                    WorldEffects::spawnAcidCrackle(*this, EffectSet::Crackle, connected->getWorldPosition2D() + o,
                                                   kAcidEffectSize);
            }
        }
        WorldEffects::spawnAcidCrackle(*this, EffectSet::Crackle, position + o, kAcidEffectSize);
    }
    // Outside the loop, so each consumed acid particle asks for the two sounds once, however many
    // puffs it made.
    _playSound(kSoundSwitchCorrupted);
    _playSound(kSoundAcidCorruption);
}

} // namespace Dadez
