#pragma once

// Where fluid enters and leaves a level: an open spout pours by itself, a touch spout while held,
// a drain swallows what reaches it, a connected drain passes each particle on to linked spouts and
// converters, and a particlinator is a fed machine that explodes when its break animation ends.

#include <array>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Objects/InteractiveObject.h"

namespace Orvel
{
class ParticleEmitter;
}

namespace Dadez
{

class Generator;
class Spout;

// Handed to a spout's emitted callback for every particle it emits or passes on.
struct SpoutParticleParameters
{
    Spout* spout = nullptr;
    int count = 1;
    Orvel::Vector2 position;
    int fluidType = -1;
    float temperature = 0.0f;
    bool mute = false;
};

// Handed to a spout's before-add callback, which may change the count (0 refuses).
struct SpoutBeforeAddParameters
{
    Spout* spout = nullptr;
    int fluidType = -1;
    int count = 0;
};

class Spout : public InteractiveObject
{
public:
    enum SpoutType : int
    {
        ST_OpenSpout = 0,
        ST_TouchSpout = 1,
        ST_Drain = 2,
        ST_ConnectedDrain = 3,
        ST_Particlinator = 4
    };

    struct ParticlinatorPiece
    {
        int spriteIndex = -1;
        std::string idleAnimation;
        std::string shootAnimation;
        std::string breakAnimation;
    };

    struct QueueEntry
    {
        int fluidType = OFT_Water;
        float temperature = 0.0f;
    };

    Spout(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);
    ~Spout() override;

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;
    void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed) override;
    bool handleTouchDown(const Orvel::Vector2& worldPoint) override;
    void handleTouchMoved(const Orvel::Vector2& worldPoint, const Orvel::Vector2& previous) override;
    bool handleTouchUp(const Orvel::Vector2& worldPoint) override;
    bool handleLostTouch() override;
    void notifyObjectDestroyed(InteractiveObject* other) override;

    // Queues particles to emit; false when refused.
    bool addParticles(int fluidType, int count, float temperature);
    void setInfiniteParticles(int fluidType, bool on, float temperature);
    void addConnectedSpout(Spout* spout, float probability);
    void addGenerator(Generator* generator, bool link);
    bool hasGenerator(Generator* generator) const;
    bool removeGenerator(Generator* generator);
    Orvel::Vector2 getWorldMouthPosition(float distance) const;
    int getInfiniteSpoutFluidType() const;
    int getTouchSpoutFluidType() const;

    int getSpoutType() const { return mSpoutType; }
    size_t getQueueLength() const { return mQueue.size(); }
    bool isMouthBlocked() const { return mMouthBlocked; }

    Orvel::Vector2 mMouthOffset;
    std::array<ObjectParticle, 3> mRecentParticles;
    float mOffsetVariation = 0.0f;
    int mSpoutType = ST_OpenSpout;
    float mExpulsionAngle = 0.0f;
    float mExpulsionAngleVariation = 0.0f;
    float mParticleSpeed = 1.0f;
    float mSprinklerWidth = 0.0f;
    int mSprinklerSteps = 5;
    int mSprinklerIndex = 0;
    bool mLegacySprinkler = false;
    bool mMouthBlocked = false;
    int mTemperatureKind = 0;
    int mFluidType = -1;
    std::deque<QueueEntry> mQueue;
    int mQueueThreshold = 1000000;
    int mParticlesLeft = 0;
    int mParticlesPerSecond = 1;
    float mEmitAccumulator = 0.0f;
    Orvel::SharedPtr<Orvel::Callback> mEmittedCallback;
    Orvel::SharedPtr<Orvel::Callback> mBeforeAddCallback;
    std::vector<Spout*> mConnectedSpouts;
    std::vector<std::pair<int, int>> mConnectedRanges;
    int mValveIndex = -1;
    std::vector<Generator*> mGenerators;
    bool mInfinite = false;
    bool mCutHole = true;
    bool mGoal = false;
    std::string mGoalPreset;
    int mDrainSprite = -1;
    std::unique_ptr<Orvel::ParticleEmitter> mEmitter;
    std::vector<ParticlinatorPiece> mParticlinatorPieces;
    std::set<int> mAllowedFluids;
    std::set<int> mBlockedFluids;
    bool mShootSoundPlayed = false;
    float mShootTimer = 0.0f;

private:
    void _updateMouthBlocked();
    void _emit(float dt);
    bool _emitOne(const QueueEntry& entry, float dt);
    float _sideOffset();
    void _clearSpawnPoint(const Orvel::Vector2& point);
    void _updateParticlinator(float dt);
    void _turnValve(float dt);
    void _reportParticle(const Orvel::Vector2& position, int fluidType, float temperature);
    void _passOn(ObjectParticle& particle, bool& consumed);
    void _spriteEvent(void* parameters);
    void _setUpQueue(const Orvel::PropertyList& properties);
    void _setUpParticlinator(const Orvel::PropertyList& properties);
    void _setUpEmitter(const Orvel::PropertyList& properties);
    Orvel::Vector2 _rotatedMouthOffset() const;
    // Logs that the spout was asked for the fluid of a kind it is not.
    void _warnNotOfKind(const char* role, int expected) const;
};

} // namespace Dadez
