#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleSet.h"
#include "IO/XMLReader.h"
#include "Math/Vector2.h"
#include "SceneGraph/Node.h"
#include "Utilities/Callback.h"

namespace Orvel
{

class SpriteBatch;
class Texture;

// A scene node that spawns particles into its own pool from zones, in direction ranges, with every
// property drawn from a range; configured from an emitter file (root "Emitter").
class ParticleEmitter : public Node
{
public:
    struct EmitterZone
    {
        Vector2 position;
        float radius = 0.0f;
        Vector2 rect;
        int32_t ringparticles = 1;
        float ringradius = 0.0f;
    };

    // Results handed (as int32_t*) to the load callback.
    enum LoadResult : int32_t
    {
        LR_LOADED = 1,
        LR_NOT_READ = 3,
        LR_NOT_AN_EMITTER = 4
    };

    explicit ParticleEmitter(unsigned capacity);
    ~ParticleEmitter() override;
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    void loadFromXML(const std::string& path, const SharedPtr<Callback>& callback);
    // Applies an emitter document already in memory; returns the load result.
    int32_t loadFromMemory(const void* data, size_t length);

    void update(float dt);
    void draw(SpriteBatch* batch);

    void setSpeedRange(float minSpeed, float maxSpeed);
    void setScreenSpeedRange(float minSpeed, float maxSpeed);
    void setMassRange(float minMass, float maxMass);
    void setAngleRange(float minAngle, float maxAngle);
    void setOmegaRange(float minOmega, float maxOmega);
    void setLifeTimeRange(float minLifeTime, float maxLifeTime);
    void setFadeTimeRange(float minFadeTime, float maxFadeTime);
    void setApexTimeSpan(float startApexTime, float endApexTime);
    void setParticlesPerSecond(float minPPS, float maxPPS);
    void addDirectionRangeDegrees(float minDir, float maxDir);

    // rnd(min, max): one of 10001 evenly spaced values from min to max, from rand().
    static float randomInRange(float minValue, float maxValue);

    std::vector<SharedPtr<Texture>> mParticleTextures;
    std::vector<EmitterZone> mZones;
    Vector2 mSizeMin{1.0f, 1.0f}, mSizeMax{1.0f, 1.0f};
    Vector2 mStartSizeMin{1.0f, 1.0f}, mStartSizeMax{1.0f, 1.0f};
    Vector2 mGrowToSizeMin{1.0f, 1.0f}, mGrowToSizeMax{1.0f, 1.0f};
    std::vector<std::pair<float, float>> mDirections; // radians
    float mMinSpeed = 0.0f, mMaxSpeed = 0.0f;
    float mMinScreenSpeed = 0.0f, mMaxScreenSpeed = 0.0f;
    float mMinPPS = 0.0f, mMaxPPS = 0.0f;
    float mMinMass = 1.0f, mMaxMass = 1.0f;
    float mMinAngle = 0.0f, mMaxAngle = 0.0f;
    float mMinOmega = 0.0f, mMaxOmega = 0.0f;
    float mMinLifeTime = 0.0f, mMaxLifeTime = 0.0f;
    float mMinFadeTime = 0.5f, mMaxFadeTime = 0.5f;
    Vector2 mGravity;
    float mStartApexTime = 0.0f, mEndApexTime = 0.0f;
    bool mSlerpStart = false, mSlerpEnd = false;
    SharedPtr<Callback> mLoadCallback;
    float mSpawnInterval = 0.0f;
    float mSpawnTimer = 0.0f;
    float mGravityScale = 1.0f;
    int32_t mEmissionsLeft = -1;
    ParticleSet mParticleSet;
    bool mUseGravity = false;
    bool mActive = false;
    bool mUseScreenSpeed = false;

    void _xmlFileLoaded(void* parameters);

private:
    void _emitOnce();
    void _drawSpawnInterval();
    int32_t _applyDocument(const void* data, size_t length);
    void _applyRangeElement(const XMLDocument::Iterator& child, const std::string& name);
};

} // namespace Orvel
