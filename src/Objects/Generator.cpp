/*
 * Judges each batch of fluid that arrives and either takes it or breaks for good on it. An
 * accepted batch feeds two outputs: a running count that getParticleData hands out and clears,
 * and, when a spawn offset was given, a queue that update drains into the fluid simulation through
 * _emit. Breaking stops further acceptance, but particles already queued are still emitted. Linked
 * doors are held as plain pointers, so a destroyed one must be reported through
 * notifyObjectDestroyed.
 */
#include "Objects/Generator.h"
#include "Data/DadezConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Graphics/Sprites/Sprite.h"
#include "Text/StringHelper.h"

#include "Objects/Door.h"
#include "Objects/ObjectMath.h"

namespace Dadez
{

Generator::Generator(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, false, false)
{
    mInteractiveType = IT_Generator;
}

// A missing key leaves its field as it was, so one list can be applied over another. AllowedFluids
// replaces the whole set, while GeneratorSprites adds to the indices already there.
void Generator::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("GearSpriteIndex"))
        mGearSpriteIndex = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("AllowedFluids"))
        mAllowedFluids = readFluidTypes(p->asString());
    if (const Orvel::Property* p = properties.getValueForKey("SpawnOffset"))
    {
        mSpawnOffset = p->asVector2();
        // The presence of the key turns emission on, not its value: an offset of zero still emits,
        // from the object's own position.
        mHasSpawnOffset = true;
    }
    if (const Orvel::Property* p = properties.getValueForKey("ParticleSpeed"))
        mParticleSpeed = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("ParticlesPerSecond"))
    {
        // Truncated; kept within what a step can emit, so that no value overflows the count.
        const float rate = p->asFloat();
        mParticlesPerSecond = rate >= 0.0f ? static_cast<int>(std::min(rate, 100000.0f)) : 0;
    }
    if (const Orvel::Property* p = properties.getValueForKey("SpawnDirection"))
        mSpawnDirection = p->asVector2();
    if (const Orvel::Property* p = properties.getValueForKey("GeneratorSprites"))
    {
        for (const std::string& word : Orvel::StringHelper::split(p->asString(), ' '))
        {
            int index = 0;
            // Words that do not start with a number are skipped. %i takes the base from the
            // prefix, so "010" is read as 8 and "0x10" as 16.
            if (!word.empty() && std::sscanf(word.c_str(), "%i", &index) == 1)
                mGeneratorSprites.insert(index);
        }
    }
}

bool Generator::_temperatureSuits(int fluidType, float temperature) const
{
    // Water is exempt from the temperature requirement.
    if (fluidType == OFT_Water)
        return true;
    switch (mTemperatureRequirement)
    {
    case 0:
        // Neutral means exactly zero; 0.1 already counts as hot.
        return temperature == 0.0f;
    case 1:
        return temperature > 0.0f;
    case 2:
        return temperature < 0.0f;
    default:
        return true;
    }
}

bool Generator::addParticles(int fluidType, int count, float temperature)
{
    // Tested first, so a blocked fluid is turned away without breaking anything, even if it is
    // also allowed.
    if (mBlockedFluids.count(fluidType))
        return false;
    const bool accepted = mAllowedFluids.count(fluidType) > 0 && _temperatureSuits(fluidType, temperature);
    if (accepted)
    {
        if (mGeneratorBroken)
            return false;
        // Twice the duration update divides by, so the gear turns at full speed for the first half
        // and slows down over the second.
        mPulseTimer = 2.0f * DadezConstants::MOMENTARY_DOOR_DURATION;
        mReceivedCount += count;
        mOn = true;
        // One queue entry per particle. The clamp matters because a negative count cast to size_t
        // would ask for a huge insertion.
        if (mHasSpawnOffset)
            mQueue.insert(mQueue.end(), static_cast<size_t>(std::max(0, count)), fluidType);
        if (mWorld)
            mWorld->converterAccepted();
        return true;
    }
    // Later wrong batches are still swallowed, but the animation and the world's notification
    // happen once.
    if (!mGeneratorBroken)
        _break(temperature);
    return true;
}

// The kind of damage follows the sign of the temperature alone, not the fluid: 0.5 gives HEAT_KILL
// and kind 1, exactly 0 gives GOO_KILL and kind 0.
void Generator::_break(float temperature)
{
    mGeneratorBroken = true;
    const char* animation = "GOO_KILL";
    mKillKind = 0;
    if (temperature > 0.0f)
    {
        animation = "HEAT_KILL";
        mKillKind = 1;
    }
    else if (temperature < 0.0f)
    {
        animation = "COLD_KILL";
        mKillKind = -1;
    }
    for (int index : mGeneratorSprites)
    {
        if (Orvel::Sprite* sprite = getForegroundSprite(index))
            sprite->playAnimation(animation);
    }
    if (mWorld)
        mWorld->converterBroken();
}

int Generator::getParticleData()
{
    const int count = mReceivedCount;
    mReceivedCount = 0;
    return count;
}

// Duplicates are not filtered: a door added twice needs two removeDoor calls.
bool Generator::addDoor(Door* door)
{
    mDoors.push_back(door);
    return true;
}

bool Generator::removeDoor(Door* door)
{
    auto it = std::find(mDoors.begin(), mDoors.end(), door);
    if (it == mDoors.end())
        return false;
    mDoors.erase(it);
    return true;
}

// Compares addresses only and reads nothing from the object, which need not be a door. Every entry
// for it goes, duplicates included.
void Generator::notifyObjectDestroyed(InteractiveObject* other)
{
    mDoors.erase(std::remove(mDoors.begin(), mDoors.end(), other), mDoors.end());
}

int Generator::nextFluidInQueue() const
{
    return mQueue.empty() ? -1 : mQueue.front();
}

void Generator::update(float dt)
{
    InteractiveObject::update(dt);
    if (mOn)
    {
        mPulseTimer -= dt;
        if (mPulseTimer <= 0.0f)
            mOn = false;
    }
    if ((mPulseTimer > 0.0f || mOn) && mGearSpriteIndex != -1)
    {
        const float f = mPulseTimer / DadezConstants::MOMENTARY_DOOR_DURATION;
        // In radians per second: f starts near 2 and gives 5 until it drops below 1, then falls
        // evenly, so f = 0.5 gives 2.5.
        const float spin = f <= 0.0f ? 0.0f : (f < 1.0f ? 5.0f * f : 5.0f);
        if (Orvel::Sprite* gear = getForegroundSprite(mGearSpriteIndex))
            gear->setLocalAngleZ(gear->getLocalAngleZ() + spin * dt);
    }
    _emit(dt);
}

void Generator::_emit(float dt)
{
    // Carries the fraction between steps: 30 per second at a step of 1/60 adds 0.5, so one
    // particle leaves every second step. Whole counts are spent even when the queue is empty, so
    // an idle converter saves up no burst.
    mEmitAccumulator += static_cast<float>(mParticlesPerSecond) * dt;
    const int n = static_cast<int>(mEmitAccumulator);
    mEmitAccumulator -= static_cast<float>(n);
    for (int emitted = 0; emitted < n && !mQueue.empty(); ++emitted)
    {
        if (!mSimulation)
        {
            // The first emission only finds the level's fluids.
            mSimulation = mWorld ? mWorld->getObjectFluids() : nullptr;
            // Nothing has been popped yet, so the queued particles wait for a later step.
            return;
        }
        const float angle = getWorldAngleZ();
        const Orvel::Vector2 position = getWorldPosition2D() + rotateVector(mSpawnOffset * getWorldScale2D(), angle);
        // The direction is not normalised, so its length scales the speed: (1, 1) at speed 1 gives
        // about 1.41.
        const Orvel::Vector2 velocity = rotateVector(mSpawnDirection, angle) * mParticleSpeed;
        // The motion is passed as a second point one step behind the first: a velocity of 6 with a
        // step of 0.5 puts it 3 units back.
        mSimulation->addParticle(mQueue.front(), position, position - velocity * dt, 0.0f);
        mQueue.pop_front();
    }
}

} // namespace Dadez
