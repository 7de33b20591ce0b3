// One puff of wind and the fixed pool that holds them. A wind particle flies straight unless
// something turns it; it keeps a trail of its recent positions for drawing, wanders sideways in
// the drawing only, aligns with and keeps its distance from its neighbours, and once a turn is
// triggered curls and fades until its life runs out.
#pragma once

#include <list>
#include <vector>

#include "Graphics/Particles/ParticleSet.h"
#include "Math/Vector2.h"

namespace Dadez
{

class WindGenerator;
class WindWorld;

class WindParticle : public Orvel::BaseParticle
{
public:
    static constexpr int MAX_NUM_OLD_POSITIONS = 80;
    static constexpr int RIBBON_POINT_COUNT = 25;
    // A life that ends at the next integration.
    static constexpr float EXPIRE_NOW = 0.00001f;

    // One trail entry: where the particle was, and where its drawn head was (with the wander).
    struct PrevPosition
    {
        Orvel::Vector2 mPosition;
        Orvel::Vector2 mDrawPosition;
    };

    enum TurnDirection : int
    {
        TD_Clockwise = 0,
        TD_Straight = 1,
        TD_CounterClockwise = 2,
    };

    WindParticle();
    ~WindParticle() override = default;

    // Resizes the trail to n entries (at least 1); new entries copy the last one.
    void setNumOldFramePositions(int count);
    // The particle's step: position minus previous position.
    Orvel::Vector2 step() const { return position - oldPosition; }
    // The base's third flag: false hides the trail.
    bool isVisible() const { return extraFlag; }
    void setVisible(bool visible) { extraFlag = visible; }

    int mNumOldPositions = MAX_NUM_OLD_POSITIONS;
    std::vector<PrevPosition> mOldPositions;
    float mTurnRate = 0.0f;
    Orvel::Vector2 mHeadPosition;
    int mTurnDirection = TD_Straight;
    bool mAlignTrigger = false;
    bool mTurnTrigger = false;
    bool mTurning = false;
    bool mDying = false;
    bool mBreezeExpirySet = false;
    bool mCurling = false;
    float mDistanceTravelled = 0.0f;
    float mMaxDistance = 80.0f;
    float mTrailLength = 35.0f;
    float mTurnRestraint = 5.0f;
    float mAlpha = 0.0f;
    float mWanderFrequency = 1.0f;
    float mWanderAmplitude = 1.0f;
    float mWanderPhase = 0.0f;
    int mPathIndex = -1;
    WindGenerator* mOwner = nullptr;
};

// A random fraction f x (rand() mod 10001), the wind code's one source of randomness.
float windRandomFraction(float factor);

// Damped position-Verlet step of one particle: velocity from the move, force cleared.
void integrateWindParticle(WindParticle& particle, float damping, float dt);

class WindParticleSet
{
public:
    WindParticleSet(unsigned int capacity, WindWorld* world);

    WindParticleSet(const WindParticleSet&) = delete;
    WindParticleSet& operator=(const WindParticleSet&) = delete;

    // Takes the first free slot; false (outIndex -1) when the pool is full.
    bool addParticle(float mass, const Orvel::Vector2& position, const Orvel::Vector2& previousPosition,
                     const Orvel::Vector2& scale, const Orvel::Vector2& velocity, const Orvel::Vector2& force,
                     float life, int& outIndex, float maxDistance);
    void removeParticle(int index);
    // Life, flocking and integration: every fixed step, and once more per frame.
    void updateParticles(float dt);
    // The per-frame tail: one more integration, then trails, sideways wander and turning.
    void updateWindParticles(float frameDt);

    std::vector<WindParticle> mParticles;
    std::list<int> mFreeSlots;
    int mHighestIndex = -1;
    int mLiveCount = 0;
    int mCapacity = 0;
    Orvel::VerletIntegrator mIntegrator;
    WindWorld* mWorld = nullptr;

private:
    void _flock(WindParticle& p);
    void _updateTrailAndTurn(WindParticle& p);
};

} // namespace Dadez
