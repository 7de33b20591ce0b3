// The world's side of star seeds and plants: a star reports its changes to the world (effects,
// sounds, the star list) and to the goal tracker (hatched or failed); plants take the level-wide
// plant settings once the level file has been read.
#include <algorithm>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "IO/DatabaseManager.h"
#include "Objects/Plant.h"
#include "Objects/Star.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

// Sound groups of star events, by storyline: {hatched, startled, collected}.
constexpr int kStarSoundsMain[] = {10, 11, 12};
constexpr int kStarSoundsSecond[] = {13, 14, 15};
constexpr int kStartledAchievementThreshold = 50;

// World defaults of the plant keys of a level.
struct PlantKey
{
    const char* key;
    float fallback;
};
constexpr PlantKey kPlantKeys[]
    = {{"PlantMaxWidth", 5.85f},         {"PlantMinWidth", 3.8f},      {"PlantSegmentGrowthTime", 0.12f},
       {"PlantSegmentDeathTime", 0.04f}, {"PlantSegmentLength", 1.5f}, {"PlantStartSegmentLength", 5.0f}};

} // namespace

void World::_connectLivingObject(WorldObject& record)
{
    auto* star = dynamic_cast<StarSeed*>(record.mObject.get());
    if (!star)
        return;
    star->setStateChangeCallback(Orvel::CreateMemberCallbackPtr(*this, &World::_starSeedStateChangeCallback));
    star->setGoalCallback(Orvel::CreateMemberCallbackPtr(*this, &World::_starSeedGoalCallback));
}

void World::_finishLivingObjects()
{
    float values[std::size(kPlantKeys)];
    for (size_t i = 0; i < std::size(kPlantKeys); ++i)
    {
        const Orvel::Property* value = mLevelProperties.getValueForKey(kPlantKeys[i].key);
        values[i] = value ? value->asFloat() : kPlantKeys[i].fallback;
    }
    for (const auto& record : mObjects)
    {
        if (!record->mLoaded)
            continue;
        // A star's fluid may come from its definition's defaults (the steam star's), not only from
        // the level's properties: its goal is typed by what the loaded star takes.
        if (const auto* star = dynamic_cast<const StarSeed*>(record->mObject.get()))
            record->mAllowedFluid = star->getAllowedFluid();
        if (auto* plant = dynamic_cast<Plant*>(record->mObject.get()))
            plant->setLevelProperties(values[0], values[1], values[2], values[3], values[4], values[5]);
    }
}

void World::_starSeedGoalCallback(void* data)
{
    const auto* report = static_cast<const StarSeedGoalParameters*>(data);
    const auto found
        = std::find_if(mObjects.begin(), mObjects.end(),
                       [&](const std::unique_ptr<WorldObject>& o) { return o->mObject.get() == report->star; });
    if (found == mObjects.end() || !mGameState)
        return;
    GameState::StarChange change{found->get(), static_cast<unsigned char>(report->hatched ? 1 : 0),
                                 static_cast<unsigned char>(report->failed ? 1 : 0)};
    mGameState->_starChangeCallback(&change);
}

void World::_starSeedStateChangeCallback(void* data)
{
    const auto* report = static_cast<const StarSeedCallbackParameters*>(data);
    const int* sounds = nullptr;
    if (GameSettings::currentStoryline == 1000)
        sounds = kStarSoundsMain;
    else if (GameSettings::currentStoryline == 1001)
        sounds = kStarSoundsSecond;
    const bool finished = report->state == SEED_HATCHED || report->state == SEED_FAILED;
    if (finished)
    {
        mStarSeeds.erase(std::remove_if(mStarSeeds.begin(), mStarSeeds.end(),
                                        [&](const WorldObject* o) { return o->mObject.get() == report->star; }),
                         mStarSeeds.end());
    }
    if (report->state == SEED_FAILED)
    {
        mStarSeedDead = true;
        if (mObjectWorld)
            mObjectWorld->countAchievementProgress("ACH_STARTLED", kStartledAchievementThreshold);
    }
    if (!sounds || !mObjectWorld)
        return;
    if (report->state == SEED_HATCHED)
        mObjectWorld->playSound(sounds[0]);
    else if (report->state == SEED_FAILED)
        mObjectWorld->playSound(sounds[1]);
    else if (report->fromFluid)
        mObjectWorld->playSound(sounds[2]);
}

int World::getBonusTriSeedTimeReq()
{
    using namespace DadezConstants;
    Orvel::DatabaseIterator row = Orvel::DatabaseIterator::select(
        PLAYER_DATABASE_KEY, LevelInfoColumns[LI_ParTime], LevelInfoTable,
        std::string(LevelInfoColumns[LI_Name]) + " = ?", "",
        Orvel::SQLValues{Orvel::SQLValue(GameSettings::currentLevelName)});
    if (row.next())
        mBonusTimeRequirement = static_cast<int>(row.getFloatAtIndex(0));
    return mBonusTimeRequirement;
}

} // namespace Dadez
