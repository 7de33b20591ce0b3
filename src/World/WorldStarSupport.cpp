// The world's side of star seeds and plants: a star reports its changes to the world (effects,
// sounds, the star list) and to the goal tracker (hatched or failed); plants take the level-wide
// plant settings once the level file has been read.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "IO/DatabaseManager.h"
#include "Objects/Plant.h"
#include "Objects/Star.h"
#include "World/World.h"
#include "World/WorldEffectRandom.h"

namespace Dadez
{

namespace
{

// Sound groups of star events, by storyline: {hatched, startled, collected}.
constexpr int kStarSoundsMain[] = {10, 11, 12};
constexpr int kStarSoundsSecond[] = {13, 14, 15};
constexpr int kStartledAchievementThreshold = 50;

// Effect textures of a star's puffs and death (indices in the world's effect texture list).
constexpr int kPuffTexture = 36;       // white smoke
constexpr int kDeathTexture = 51;      // the star's ghost
constexpr int kWompelDeathTexture = 52; // the wompel star's ghost
constexpr int kDeathSpiralTexture = 53;
constexpr int kHatchPuffs = 10;
constexpr int kChangePuffs = 3;
constexpr float kHatchPuffSpeed = 0.8f;
constexpr float kChangePuffSpeed = 0.5f;
constexpr int kDeathSpirals = 5;

// rand() % 10001 times k: a value from 0 to 10000 k.
float rnd(float k)
{
    return float(std::rand() % 10001) * k;
}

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
    if (report->state == SEED_HATCHED)
        _spawnStarPuffRing(report->position, kHatchPuffs, kHatchPuffSpeed);
    else if (report->state == SEED_FAILED)
    {
        mStarSeedDead = true;
        if (mStarDeathListener)
            mStarDeathListener();
        _spawnStarDeath(report->position, report->gnomeType);
        if (mObjectWorld)
            mObjectWorld->countAchievementProgress("ACH_STARTLED", kStartledAchievementThreshold);
        Orvel::DatabaseManager::incrementValue(DadezConstants::PLAYER_DATABASE_KEY, "PlayerData", "EventValue",
                                               "EventName = ?", Orvel::SQLValues{Orvel::SQLValue("StarSeedsKilled")});
    }
    else
        _spawnStarPuffRing(report->position, kChangePuffs, kChangePuffSpeed);
    if (!sounds || !mObjectWorld)
        return;
    if (report->state == SEED_HATCHED)
        mObjectWorld->playSound(sounds[0]);
    else if (report->state == SEED_FAILED)
        mObjectWorld->playSound(sounds[1]);
    else
        mObjectWorld->playSound(sounds[2]);
}

void World::_spawnStarPuffRing(const Orvel::Vector2& at, int count, float speed)
{
    if (!mSplashParticles)
        return;
    for (int i = 0; i < count; ++i)
    {
        const float theta = 2.0f * EffectRandom::kPi * float(i) / float(count);
        const Orvel::Vector2 previous = at - Orvel::Vector2(std::cos(theta), std::sin(theta)) * speed;
        EffectRandom::add(*mSplashParticles, at, previous, 180.0f, Orvel::Vector2(2.5f, 2.5f), Orvel::Vector2(), 0.6f,
                          0.0f, kPuffTexture);
    }
}

void World::_spawnStarDeath(const Orvel::Vector2& at, int gnomeType)
{
    if (!mSplashParticles)
        return;
    // The ghost rises slowly without gravity, growing to 2.5 times its size as it fades.
    const int ghost = gnomeType == StarSeed::GT_Wompel ? kWompelDeathTexture : kDeathTexture;
    const Orvel::Vector2 rise(0.0f, rnd(0.0000025f) - 0.075f);
    const float s = 3.0f + rnd(0.0001f);
    const float life = 1.15f + rnd(0.00001f);
    if (Orvel::Particle* p = EffectRandom::add(*mSplashParticles, at, at + rise, 180.0f, Orvel::Vector2(s, s),
                                               Orvel::Vector2(), life, 0.0f, ghost))
    {
        p->useGravity = false;
        p->fadeOutTime = 0.25f;
        p->endSize = Orvel::Vector2(2.5f * s, 2.5f * s);
    }
    for (int i = 0; i < kDeathSpirals; ++i)
    {
        const float x = rnd(0.00003f) - 0.15f;
        const float y = rnd(0.0000375f) - 0.25f;
        const float size = 1.0f + rnd(0.0001f);
        const float spiralLife = 0.5f + rnd(0.00001f);
        EffectRandom::add(*mSplashParticles, at, at + Orvel::Vector2(x, y), 180.0f, Orvel::Vector2(size, size),
                          Orvel::Vector2(), spiralLife, 0.0f, kDeathSpiralTexture);
    }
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
