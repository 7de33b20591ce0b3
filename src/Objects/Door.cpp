/*
 * Adds up the particles brought by each linked generator and reports the goal once when a link has
 * its share. Every update first collects the new arrivals of all links, then raises the meter,
 * then tests the totals, so a particle counts in the update that fetched it. addGenerator and
 * removeGenerator change both ends of a link, while notifyObjectDestroyed drops just the door's
 * end.
 */
#include "Objects/Door.h"
#include "Data/DadezConstants.h"

#include <algorithm>

#include "Objects/Generator.h"
#include "Objects/ObjectTuning.h"

namespace Dadez
{

Door::Door(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, false, false)
{
    mInteractiveType = IT_Door;
}

void Door::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("DoorFrameIndex"))
        mDoorFrameIndex = p->asInt();
}

void Door::addGenerator(Generator* generator)
{
    if (!generator)
        return;
    InputData input;
    input.generator = generator;
    input.timer = 2.0f * DadezConstants::MOMENTARY_DOOR_DURATION;
    mInputs.push_back(input);
    generator->addDoor(this);
    // The new link is already in the list, so the divisor is at least 1. Division rounds down and
    // older links are lowered too: a total of 100 over 3 links gives 33 each.
    const int needed = ObjectTuning::kDoorParticlesNeeded / static_cast<int>(mInputs.size());
    for (InputData& each : mInputs)
        each.needed = needed;
}

bool Door::removeGenerator(Generator* generator)
{
    auto it = std::find_if(mInputs.begin(), mInputs.end(),
                           [generator](const InputData& input) { return input.generator == generator; });
    // An unknown or null pointer leaves here, before it would be dereferenced below.
    if (it == mInputs.end())
        return false;
    mInputs.erase(it);
    generator->removeDoor(this);
    return true;
}

bool Door::hasGenerator(Generator* generator) const
{
    return std::any_of(mInputs.begin(), mInputs.end(),
                       [generator](const InputData& input) { return input.generator == generator; });
}

std::vector<Generator*> Door::getGenerators() const
{
    std::vector<Generator*> generators;
    for (const InputData& input : mInputs)
        generators.push_back(input.generator);
    return generators;
}

std::set<int> Door::getAcceptableFluids() const
{
    std::set<int> fluids;
    for (const InputData& input : mInputs)
        fluids.insert(input.generator->mAllowedFluids.begin(), input.generator->mAllowedFluids.end());
    return fluids;
}

int Door::getOverflow() const
{
    int overflow = 0;
    // A link that is short does not cancel another's excess: with 50 needed each, counts of 60 and
    // 20 give 10.
    for (const InputData& input : mInputs)
        overflow += std::max(0, input.delivered - input.needed);
    return overflow;
}

void Door::notifyObjectDestroyed(InteractiveObject* other)
{
    // A destroyed converter no longer feeds the door; its count so far is dropped with it.
    mInputs.erase(std::remove_if(mInputs.begin(), mInputs.end(),
                                 [other](const InputData& input) { return input.generator == other; }),
                  mInputs.end());
}

void Door::update(float dt)
{
    InteractiveObject::update(dt);
    for (InputData& input : mInputs)
    {
        const int arrived = input.generator->getParticleData();
        if (arrived > 0)
            input.timer = 0.0f;
        input.delivered += arrived;
    }
    // The meter shows as many drops as the largest count of a single link.
    for (const InputData& input : mInputs)
    {
        // Links with 5 and 3 particles make 5 drops, not 8. mMeterCount never goes down here, so
        // dropping a link does not add drops twice.
        while (mMeterCount < input.delivered)
        {
            if (mWorld)
                mWorld->addGoalDrop();
            ++mMeterCount;
        }
    }
    // Starts false, so a door without links is never reached.
    bool reached = false;
    for (const InputData& input : mInputs)
        reached = reached || input.delivered >= input.needed;
    if (reached)
        mOn = true;
    if (mOn && reached && !mGameEndSent)
    {
        // Set before the call, so a nested update could not report the goal again.
        mGameEndSent = true;
        if (mWorld)
            mWorld->reportGoalReached();
    }
}

} // namespace Dadez
