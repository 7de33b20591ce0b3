// What level objects report to the world: a spout's emissions and a switch's changes reach the
// level's rules under the object's name, pressed switches are listed, and achievement steps are
// counted in the player database.
#include <algorithm>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "IO/DatabaseManager.h"
#include "Objects/Collectible.h"
#include "World/LevelObjects/LevelObjectWorld.h"
#include "Objects/Spout.h"
#include "Objects/Switch.h"
#include "Objects/WindGenerator.h"
#include "Utilities/AchievementManager.h"
#include "World/World.h"

namespace Dadez
{

// The casts are tried in turn and the first match wins, so a record gets at most one callback here
// and other kinds of object get none. The callbacks point at this LevelObjectWorld, which is why
// World::_resetForLoad drops the objects before it resets this.
void LevelObjectWorld::connectObjectEvents(WorldObject& record)
{
    if (auto* spout = dynamic_cast<Spout*>(record.mObject.get()))
        spout->mEmittedCallback = Orvel::CreateMemberCallbackPtr(*this, &LevelObjectWorld::_spoutEmitted);
    else if (auto* button = dynamic_cast<Switch*>(record.mObject.get()))
        button->mStateChangeCallback = Orvel::CreateMemberCallbackPtr(*this, &LevelObjectWorld::_switchChanged);
    else if (auto* item = dynamic_cast<Collectible*>(record.mObject.get()))
        item->mCollectedCallback = Orvel::CreateMemberCallbackPtr(*this, &LevelObjectWorld::_collectibleCollected);
    else if (auto* generator = dynamic_cast<WindGenerator*>(record.mObject.get()))
        generator->mStateChangeCallback
            = Orvel::CreateMemberCallbackPtr(*this, &LevelObjectWorld::_windGeneratorChanged);
}

// Searches by address, because events carry the object while the level's rules know it by its
// record's name.
const WorldObject* LevelObjectWorld::_recordOf(const InteractiveObject* object) const
{
    for (const auto& record : mWorld.mObjects)
    {
        if (record->mObject.get() == object)
            return record.get();
    }
    return nullptr;
}

void LevelObjectWorld::_spoutEmitted(void* parameters)
{
    // Spouts that pour while the level still loads are neither heard nor counted as played.
    const auto* emitted = static_cast<const SpoutParticleParameters*>(parameters);
    if (mWorld.mPendingLoads > 0 || emitted == nullptr)
        return;
    // The world hears of the particle first; the rules are told only when there is a game state
    // and the spout has a record.
    mWorld.spoutParticleLeft(emitted->position, emitted->fluidType, emitted->mute);
    if (!mWorld.mGameState)
        return;
    if (const WorldObject* record = _recordOf(emitted->spout))
        mWorld.mGameState->_notifySpoutActivity(record->mName);
}

void LevelObjectWorld::_switchChanged(void* parameters)
{
    const auto* change = static_cast<const SwitchStateChangeParameters*>(parameters);
    Switch* changed = change->object;
    // A switch acid has broken no longer counts as worked.
    if (changed == nullptr || changed->isBroken())
        return;
    // Each switch is listed at most once: event 0 adds it if absent and event 1 removes it if
    // present, so a repeated event leaves the list as it is. The world is still told of the repeat
    // below.
    const auto listed = std::find(mPressedSwitches.begin(), mPressedSwitches.end(), changed);
    if (change->event == 0 && listed == mPressedSwitches.end())
        mPressedSwitches.push_back(changed);
    else if (change->event == 1 && listed != mPressedSwitches.end())
        mPressedSwitches.erase(listed);
    mWorld._noteSwitchChange(changed, change->event);
    if (!mWorld.mGameState)
        return;
    if (const WorldObject* record = _recordOf(changed))
        mWorld.mGameState->_switchChangeCallback(record->mName);
}

void LevelObjectWorld::_windGeneratorChanged(void* parameters)
{
    // Only a generator broken by acid shows anything.
    const auto* change = static_cast<const WindGeneratorStateChangeParameters*>(parameters);
    // Other states, such as a generator starting or stopping, end here without effect.
    if (change == nullptr || change->generator == nullptr || change->state != WindGenerator::WS_Broken)
        return;
    mWorld._fancuumDestroyed(change->generator->getWorldPosition2D());
}

// Passes the claim on to the world, which holds the answer for the whole level.
bool LevelObjectWorld::claimToadstoolCount()
{
    return mWorld.claimToadstoolCount();
}

// Raises the stored progress, then reads it back to compare. With a threshold of 10, a value read
// back as 9 reports nothing, and 10 reports the achievement.
void LevelObjectWorld::countAchievementProgress(const std::string& id, int threshold)
{
    if (GameSettings::currentLevelIsSandbox)
        return;
    const int key = DadezConstants::PLAYER_DATABASE_KEY;
    // The same bound row serves the update and the query, so both address the one achievement.
    const Orvel::SQLValues row{Orvel::SQLValue(id)};
    if (!Orvel::DatabaseManager::incrementValue(key, "Achievements", "Progress", "ID = ?", row))
        return;
    Orvel::DatabaseIterator progress
        = Orvel::DatabaseIterator::select(key, "Progress", "Achievements", "ID = ?", "", row);
    // The comparison is "at least", so a count that has already passed the threshold still
    // reports.
    if (progress.hasRow() && progress.getIntAtIndex(0) >= threshold)
        Orvel::AchievementManager::getInstancePtr()->reportAchievement(id, -1, 100.0f, true);
}

} // namespace Dadez
