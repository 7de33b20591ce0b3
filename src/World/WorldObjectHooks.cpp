// What level objects ask of the level world beyond the goal chain: a converter that accepted or
// broke, a spout whose mouth was blocked or freed, a particlinator that blew up, whether the player
// already owns a collectible, and a collectible collected.
#include <cstdlib>
#include <string>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "Data/PlayerDatabasePlay.h"
#include "Objects/Collectible.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/Spout.h"
#include "World/World.h"
#include "World/WorldEffectRandom.h"
#include "World/WorldEffects.h"

namespace Dadez
{

namespace
{

// A spout's first particle plays group 80 + its fluid; the loop goes on while particles keep
// leaving within 0.3 s of each other.
constexpr int kSpoutPourSoundGroup = 80;
constexpr float kSpoutLoopKeepAlive = 0.3f;
// The splash shows one of the nine spray textures of the world's effect list.
constexpr int kFirstSprayTexture = 38;
constexpr int kSprayTextureCount = 9;

bool isFluidIndex(int fluid)
{
    return fluid >= 0 && fluid < WorldDefs::FT_Count;
}

// Whether the player's collection holds the collectible (its row in the collectibles table is
// unlocked); the id reaches the database only as a bound value.
bool collectibleUnlocked(const std::string& baseName)
{
    using namespace DadezConstants;
    const std::string unlocked = CollectibleInfoColumns[CI_Unlocked];
    const std::string baseNameIs = std::string(CollectibleInfoColumns[CI_BaseName]) + " = ?";
    return PlayerDatabase::readInt(unlocked, CollectibleInfoTable, baseNameIs, {baseName}).value_or(0) != 0;
}

} // namespace

// ---- the level world's side -----------------------------------------------------------------

void World::rebuildSpoutFluidTables()
{
    std::fill(std::begin(mTouchSpoutFluids), std::end(mTouchSpoutFluids), 0);
    std::fill(std::begin(mInfiniteSpoutFluids), std::end(mInfiniteSpoutFluids), 0);
    for (const auto& record : mObjects)
    {
        const auto* spout = dynamic_cast<const Spout*>(record->mObject.get());
        if (spout == nullptr || spout->isMouthBlocked())
            continue;
        // Each question belongs to one kind of spout (asking another kind is logged as a fault).
        if (spout->getSpoutType() == Spout::ST_TouchSpout)
        {
            const int fluid = spout->getTouchSpoutFluidType();
            if (isFluidIndex(fluid))
                mTouchSpoutFluids[fluid] = 1;
        }
        else if (spout->getSpoutType() == Spout::ST_OpenSpout)
        {
            const int fluid = spout->getInfiniteSpoutFluidType();
            if (isFluidIndex(fluid))
                mInfiniteSpoutFluids[fluid] = 1;
        }
    }
}

void World::spoutParticleLeft(const Orvel::Vector2& position, int fluidType, bool mute)
{
    if (fluidType != -1 && !mute && !mSpoutLoopTimers.empty())
    {
        if (!(mSpoutLoopTimers[0] > 0.0f))
            _playSound(kSpoutPourSoundGroup + fluidType);
        mSpoutLoopTimers[0] = kSpoutLoopKeepAlive;
    }
    EffectParticle splash;
    splash.position = position;
    splash.previousPosition = position + EffectRandom::drift();
    const float size = 0.75f + 0.00005f * float(std::rand() % 10001);
    splash.size = Orvel::Vector2(size, size);
    splash.lifetime = 0.75f + 0.00005f * float(std::rand() % 10001);
    splash.spin = EffectRandom::spin(30, 59);
    splash.angle = float(std::rand() % 360);
    splash.texture = kFirstSprayTexture + std::rand() % kSprayTextureCount;
    WorldEffects::addEffectParticle(*this, EffectSet::Splash, splash);
}

std::string World::levelRecordName() const
{
    // A level loaded from memory (the editor's test play, tools) has no row of its own.
    if (mLevelFilePath.empty())
        return std::string();
    const size_t dot = mImagePath.find_last_of('.');
    const size_t slash = mImagePath.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return mImagePath;
    return mImagePath.substr(0, dot);
}

// ---- the objects' view of it ----------------------------------------------------------------

void LevelObjectWorld::converterAccepted()
{
    if (GameSettings::currentStoryline == DadezConstants::ST_Vexler)
        mWorld.setJustAddedParticleToGenerator(true);
}

void LevelObjectWorld::converterBroken()
{
    if (mWorld.mConverterBrokenListener)
        mWorld.mConverterBrokenListener();
}

void LevelObjectWorld::spoutMouthChanged()
{
    mWorld.rebuildSpoutFluidTables();
}

void LevelObjectWorld::explode(const Orvel::Vector2& position, float radius, float strength)
{
    mWorld.goExplosion(position, radius, strength, true, false);
}

bool LevelObjectWorld::isCollectibleFound(const std::string& id) const
{
    if (id.empty())
        return false;
    if (collectibleUnlocked(id))
        return true;
    // Storylines that keep no collection still remember which collectible a level gave.
    const std::string level = mWorld.levelRecordName();
    return !level.empty() && PlayRecords::levelCollectibleFound(level) == id;
}

void LevelObjectWorld::_collectibleCollected(void* collectible)
{
    const auto* item = static_cast<const Collectible*>(collectible);
    if (item == nullptr)
        return;
    // The world's burst of puffs leaves the collectible's place two steps later.
    mWorld.mCollectibleEvent = 2;
    mWorld.mLastCollectiblePos = item->getWorldPosition2D();
    if (!mWorld.mCollectibleCallback)
        return;
    World::CollectiblePickup pickup;
    pickup.name = item->mCollectibleID;
    pickup.position = mWorld.mLastCollectiblePos;
    pickup.size = item->getSpriteWorldSize();
    pickup.colour = item->mColor;
    // The listener may be told to leave the level: keep the callback alive for the call.
    const Orvel::SharedPtr<Orvel::Callback> listener = mWorld.mCollectibleCallback;
    listener->invoke(&pickup);
}

bool World::claimToadstoolCount()
{
    if (!mToadstoolReady)
        return false;
    mToadstoolReady = false;
    mToadstoolRearmTimer = 0.0f;
    return true;
}

void World::_rearmToadstool(float step)
{
    // The gate opens again 5 s of step time after the count that closed it.
    if (mToadstoolReady)
        return;
    mToadstoolRearmTimer += step;
    if (mToadstoolRearmTimer >= TOADSTOOL_REARM_TIME)
        mToadstoolReady = true;
}

} // namespace Dadez
