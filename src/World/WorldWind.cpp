// The level's wind in the world: the wind simulation made with the level's grids, its fixed step,
// the wind's push on clouds and their water, drains pushing clouds away, expired breezes, the
// per-frame trail update, the terrain test of a wind particle, and the fan links made at load
// (a vacuum's connected fan and its cloud attraction field).
#include <algorithm>
#include <cmath>

#include "Data/GameSettings.h"
#include "Fluids/WindMath.h"
#include "Objects/InteractiveObject.h"
#include "Objects/ObjectRegistry.h"
#include "Objects/Spout.h"
#include "Objects/WindGenerator.h"
#include "Utilities/Logger.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

const char* const kAttractionFieldDefinition = "/Dadez/Objects/cloud_attraction_field.hs";
// The cloud whoosh: a cloud is swept when few of its particles are already fast, most have moved
// along their trails and the wind pushes one of them hard; a vacuum's wind has its own sound.
constexpr float kWhooshFastSpeedSquared = 9.0f;
constexpr float kWhooshForceSquared = 11.0f;
constexpr float kWhooshTrailMovedSquared = 0.1f;
constexpr int kWhooshTrailPoints = 5;
constexpr int kWhooshSoundGroup = 607;
constexpr int kVacuumWhooshSoundGroup = 608;
// Life left to a particle stopped by terrain on a path-finding flight.
constexpr float kKilledByTerrain = 0.000001f;
// Look-ahead of a path-finding particle into terrain.
constexpr float kKillSight = 3.0f;

bool isHardMaterial(int material)
{
    return material == WorldDefs::MT_Rock || material == WorldDefs::MT_Ice;
}

// The wind's view of a level world.
class LevelWindWorld : public WindWorld
{
public:
    explicit LevelWindWorld(World& world)
        : mWorld(world)
    {
    }

    int windMaterialAt(const Orvel::Vector2& position) const override
    {
        return mWorld.mMaterialGrid ? mWorld.getMaterialForPosition(mWorld.mMaterialGrid.get(), position) : 0;
    }
    void resolveWindParticleVsGrid(WindParticle& particle, bool kill, bool breeze) override
    {
        mWorld.resolveWindParticleVsGrid(particle, kill, breeze);
    }
    const std::vector<InteractiveObject*>& windObjects() override { return mWorld.mWindObjects; }
    bool isBonusLevel() const override { return mWorld.mIsBonusLevel || GameSettings::currentLevelIsBonus; }

private:
    World& mWorld;
};

// Records the result of one synchronous definition load.
struct LoadResult
{
    int result = 0;
    void loaded(void* data) { result = static_cast<ObjectLoadedData*>(data)->result; }
};

} // namespace

void World::_makeWindSimulation()
{
    mWindObjects.clear();
    if (!mWindWorld)
        mWindWorld = std::make_unique<LevelWindWorld>(*this);
    // Over the game bounds: wind may leave the level rectangle by the border the fluids also have.
    mWindSimulation = std::make_unique<WindSimulation>(mGameBounds, mWindWorld.get());
}

void World::_refreshWindObjects()
{
    mWindObjects.clear();
    for (const auto& record : mObjects)
    {
        if (record->mObject && !record->mDestroyed)
            mWindObjects.push_back(record->mObject.get());
    }
}

void World::_stepWind(float step)
{
    if (!mWindSimulation)
        return;
    _refreshWindObjects();
    mWindSimulation->update(step);
}

// Plays the whoosh of the first cloud the wind sweeps along (at most one every 2.5 s, re-armed by
// the reactions' step).
void World::_listenForCloudWhoosh()
{
    if (!mWhooshArmed || !mWindSimulation)
        return;
    const int clouds
        = std::min(std::max(mCloudTracker.mLastCloudIndex + 1, mCloudTracker.mCloudCount), mCloudTracker.slotCount());
    for (int i = 0; i < clouds; ++i)
    {
        const Cloud& cloud = mCloudTracker.mClouds[size_t(i)];
        if (!cloud.mActive && cloud.mParticles.empty())
            continue;
        int fast = 0;
        int movedTrailPoints = 0;
        bool pushedHard = false;
        bool byVacuum = false;
        for (const FluidParticle* p : cloud.mParticles)
        {
            if (p == nullptr || !p->mAlive)
                continue;
            fast += p->mVelocity.lengthSquared() > kWhooshFastSpeedSquared ? 1 : 0;
            pushedHard = pushedHard || p->mForce.lengthSquared() > kWhooshForceSquared;
            for (int k = 0; k < kWhooshTrailPoints; ++k)
                movedTrailPoints += (p->mTrail[k] - p->mPos).lengthSquared() > kWhooshTrailMovedSquared ? 1 : 0;
            byVacuum = mWindSimulation->isWindAtPositionGeneratedByVacuum(p->mPos);
        }
        const int half = static_cast<int>(cloud.mParticles.size()) / 2;
        if (fast <= half && movedTrailPoints > half && pushedHard)
        {
            _playSound(byVacuum ? kVacuumWhooshSoundGroup : kWhooshSoundGroup);
            mWhooshArmed = false;
            return;
        }
    }
}

void World::_applyWindAfterObjectCollisions()
{
    if (!mWindSimulation || !mFluidSimulation)
        return;
    WindSimulation& wind = *mWindSimulation;
    // Clouds and their water ride the wind (a cloud in a vacuum's hold does not).
    for (int fluid : {int(WorldDefs::FT_Cloud), int(WorldDefs::FT_CloudWater)})
    {
        FluidParticleSet& pool = mFluidSimulation->getParticlesForFluid(fluid);
        for (unsigned int i = 0; pool.mLiveCount > 0 && i <= pool.mHighestIndex && i < pool.mParticles.size(); ++i)
        {
            FluidParticle& p = pool.mParticles[i];
            if (!p.mAlive || p.mFrozen || (fluid == WorldDefs::FT_Cloud && p.mVacuumed))
                continue;
            p.mForce += wind.getWindVelocityAtPosition(p.mPos) * p.mMass;
        }
    }
    _listenForCloudWhoosh();
    // Connected drains push clouds up and away from their mouths.
    for (WorldObject* record : mSpouts)
    {
        auto* spout = dynamic_cast<Spout*>(record->mObject.get());
        if (spout != nullptr && spout->getSpoutType() == Spout::ST_ConnectedDrain)
            wind.createCloudRepulsionField(spout->getWorldPosition2D());
    }
}

void World::_windFrameTail(float dt)
{
    if (!mWindSimulation || mWindSimulation->isEmpty())
        return;
    for (const auto& record : mObjects)
    {
        if (auto* fan = dynamic_cast<WindGenerator*>(record->mObject.get()))
            fan->postUpdate(dt);
    }
    mWindSimulation->mParticleSet->updateWindParticles(dt);
}

void World::resolveWindParticleVsGrid(WindParticle& p, bool kill, bool /*breeze*/)
{
    if (!mMaterialGrid || !mGrid || !mWindSimulation)
        return;
    // Beyond the level rectangle there is no terrain (the grid lookup would clamp to its border).
    if (!mLevelBounds.contains(p.position))
        return;
    const Orvel::Vector2 step = p.step();
    const MaterialInfo& own = mMaterialGrid->at(mGrid->getCellForPos(p.position));
    if (isHardMaterial(own.material) && p.mOwner == nullptr)
    {
        p.mDying = true;
        if (kill)
        {
            p.lifeLeft = kKilledByTerrain;
            return;
        }
        const float speed = WindMath::estimatedLength(step);
        p.lifeLeft = speed > 0.05f ? 5.0f - (100.0f / 22.0f) * (std::min(0.6f, speed) - 0.05f) : 5.0f;
        p.mTurnTrigger = true;
        p.oldPosition = p.position * 2.0f - p.oldPosition;
        return;
    }
    const float sight = kill ? kKillSight : WindSimulation::WIND_SIGHT_MIN;
    const Orvel::Vector2 lookAhead = p.position + WindMath::normalisedOrRaw(step) * sight;
    if (!mLevelBounds.contains(lookAhead))
        return;
    const MaterialInfo& ahead = mMaterialGrid->at(mGrid->getCellForPos(lookAhead));
    if (!isHardMaterial(ahead.material))
        return;
    // The surface met: the cell's own collision segment, or that of the edge cell it links to.
    const MaterialInfo* edge = &ahead;
    if (ahead.collisionStatus != CS_Edge)
    {
        if (ahead.nearestEdge < 0 || ahead.nearestEdge >= mMaterialGrid->mCount)
            return;
        edge = &mMaterialGrid->mData[ahead.nearestEdge];
    }
    const Orvel::Vector2 along = edge->pointB - edge->pointA;
    if (!(along.lengthSquared() > 0.0f))
        return;
    const Orvel::Vector2 d = WindMath::normalisedOrRaw(along);
    // Segments leave solid cells on their left: the perpendicular points out of the terrain.
    mWindSimulation->applyWindCorrection(p, Orvel::Vector2(-d.y, d.x), edge->pointA, p.position, lookAhead);
}

void World::_linkWindGenerators()
{
    if (!mWindSimulation)
        return;
    WindSimulation& wind = *mWindSimulation;
    auto levelFloat = [&](const char* key, float& value)
    {
        if (const Orvel::Property* p = mLevelProperties.getValueForKey(key))
            value = p->asFloat();
    };
    levelFloat("WindSightMin", wind.mSightMin);
    levelFloat("WindSightMax", wind.mSightMax);
    levelFloat("WindTurnRestraintMin", wind.mTurnRestraintMin);
    levelFloat("WindTurnRestraintMax", wind.mTurnRestraintMax);

    std::vector<WorldObject*> vacuums;
    for (const auto& record : mObjects)
    {
        auto* vacuum = dynamic_cast<WindGenerator*>(record->mObject.get());
        if (vacuum == nullptr || !vacuum->isVacuum())
            continue;
        vacuums.push_back(record.get());
        const Orvel::Property* fanName = record->mProperties.getValueForKey("ConnectedFan");
        if (fanName == nullptr)
            continue;
        WorldObject* fanRecord = _findObject(fanName->asString());
        auto* fan = fanRecord ? dynamic_cast<WindGenerator*>(fanRecord->mObject.get()) : nullptr;
        if (fan == nullptr || fan == vacuum)
        {
            Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR, "vacuum %s: no fan named \"%s\" to connect\n",
                                  record->mName.c_str(), fanName->asString().c_str());
            continue;
        }
        WindGenerator::connect(*vacuum, *fan);
    }
    const Orvel::Vector2 cellSize(mGrid->mAbsCellWidth, mGrid->mAbsCellHeight);
    for (WorldObject* vacuumRecord : vacuums)
    {
        auto* vacuum = static_cast<WindGenerator*>(vacuumRecord->mObject.get());
        const Orvel::Vector2 position = vacuum->getWorldPosition2D();
        const float angle = vacuum->getWorldAngleZ();
        auto field = std::make_unique<WorldObject>(OK_Base, position, angle, cellSize);
        field->mName = "_cloudAttractionField" + std::to_string(mAttractionFieldCount++);
        field->mWorld = this;
        field->mObject = createInteractiveObject("object", position, angle, Orvel::Vector2::One);
        field->mObject->setWorld(mObjectWorld.get());
        Orvel::PropertyList properties;
        properties.setValueForKey("ReferenceObject", vacuumRecord->mName);
        LoadResult load;
        field->init(kAttractionFieldDefinition, properties, Orvel::CreateMemberCallbackPtr(load, &LoadResult::loaded));
        if (load.result != 1)
        {
            Orvel::Logger::printf("KQV", Orvel::Logger::LS_ERROR, "vacuum %s: its attraction field did not load\n",
                                  vacuumRecord->mName.c_str());
            continue;
        }
        vacuum->setAttractionFieldObject(field->mObject.get());
        wind.calculateCloudAttractionField(*field->mObject, position, vacuum->mAttractionField);
        mObjects.push_back(std::move(field));
    }
    _refreshWindObjects();
}

} // namespace Dadez
