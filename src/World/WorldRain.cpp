// Rain from a touched cloud: the lowest cloud water near the finger leaves the cloud as a falling
// water drop with a white puff. A tap rains three drops in a random left-centre-right order over
// three frames, a held finger one drop every 0.04 s, a finger swept sideways a row of drops.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "Objects/Switch.h"
#include "World/World.h"
#include "World/WorldEffects.h"

namespace Dadez
{

namespace
{

constexpr float kRainColumnFactor = 0.85f;
constexpr float kSweepSpacingFactor = 0.75f;
// Applied to a squared distance, so drops keep about 0.87 of the interaction radius apart.
constexpr float kDropSpacingFactor = 0.75f;
constexpr int kPuffTexture = 36;

float fraction()
{
    return 0.0001f * float(std::rand() % 10001);
}

} // namespace

// Fills rainColumns with 0, 1 and 2 in random order by drawing again until each value differs from
// the earlier ones. After 2 and 0, for instance, the last draw repeats until it gives 1.
void World::_generateRandomTapSequenceForRain(TouchEvent& event)
{
    const int first = std::rand() % 3;
    int second = std::rand() % 3;
    while (second == first)
        second = std::rand() % 3;
    int third = std::rand() % 3;
    while (third == first || third == second)
        third = std::rand() % 3;
    event.rainColumns[0] = first;
    event.rainColumns[1] = second;
    event.rainColumns[2] = third;
}

// Returns the smallest y among the pool's particles within threshold of x, both edges included.
// The search starts from the first particle's height, which is also the answer when the column
// holds none; a null or empty pool gives 0.
float World::_findLowestParticleWithinThresholdOfTouchX(FluidPool* pool, unsigned unused, float x, float threshold)
{
    (void)unused;
    if (pool == nullptr || pool->mParticles.empty())
        return 0.0f;
    float lowest = pool->mParticles.front()->mPos.y;
    for (const FluidParticle* p : pool->mParticles)
    {
        if (p->mPos.x >= x - threshold && p->mPos.x <= x + threshold && p->mPos.y < lowest)
            lowest = p->mPos.y;
    }
    return lowest;
}

void World::_advanceRainTimers(float dt)
{
    if (mThrowOutLock)
    {
        mThrowOutTimer += dt;
        if (mThrowOutTimer >= WorldDefs::RAIN_THROW_OUT_MOVE_TIME)
        {
            mThrowOutLock = false;
            mThrowOutTimer = 0.0f;
        }
    }
    for (auto& [event, count] : mTapSequences)
    {
        if (count < 1)
            continue;
        // A count of 2 rains the second column and the following call, at 1, the third; at 0 the
        // entry is skipped. The result is ignored, so a turn is used up even when no drop falls.
        _rainAtTouchX(event, dt, false, count == 2 ? event.rainColumns[1] : event.rainColumns[2]);
        --count;
    }
    if (mTapLock)
    {
        mTapTimer += dt;
        if (mTapTimer >= WorldDefs::TAP_TO_RAIN_DELAY)
        {
            mTapLock = false;
            mTapTimer = 0.0f;
        }
    }
    // One timer serves the whole list: spent entries stay in it until a second of dt has gathered.
    mTapSequenceTimer += dt;
    if (mTapSequenceTimer >= 1.0f)
    {
        mTapSequences.clear();
        mTapSequenceTimer = 0.0f;
    }
}

// Turns cloud water at the touch into falling drops: finds the cloud, takes its lowest water, then
// either replaces that particle with a water drop or gives it back. True does not promise a drop,
// since it is also returned while the throttle waits and when the place was refused. False means
// there was no usable cloud particle, no live cloud or no water to take.
bool World::_rainAtTouchX(TouchEvent event, float dt, bool moving, int column)
{
    if (!mFluidSimulation || !mMaterialGrid)
        return false;
    // Only sideways travel makes a sweep; a finger moving straight up or down is treated as held.
    const bool sweep
        = moving && std::fabs(event.previousPosition.x - event.position.x) > WorldDefs::RAIN_HOLD_THRESHOLD;
    if (moving && !sweep)
    {
        // The throttle gathers dt over the waiting calls; the call that finds it past the limit
        // resets it and goes on to rain.
        if (mRainThrottle > WorldDefs::TOUCH_TO_RAIN_TIMER)
        {
            mRainThrottle = 0.0f;
        }
        else
        {
            mRainThrottle += dt;
            mRained = false;
            return true;
        }
    }

    FluidParticle* particle = nullptr;
    // In this mode the rain continues from the particle remembered by an earlier touch, wherever
    // the finger is now, as long as that particle is alive.
    if (mRainFromStoredParticle)
    {
        particle = mRainParticle;
        if (particle == nullptr || !particle->mAlive)
            return false;
    }
    else
    {
        particle = _firstParticleInCell(event.position);
        if (particle == nullptr)
            return false;
        if (particle->mFluidType != WorldDefs::FT_CloudWater && particle->mFluidType != WorldDefs::FT_Cloud)
        {
            mRained = false;
            return false;
        }
        mRainParticle = particle;
    }
    Cloud* cloud = _liveCloudOf(particle);
    if (cloud == nullptr)
        return false;

    const float r = kRainColumnFactor * WorldDefs::TOUCH_RADIUS;
    // A sweep is walked backwards, from the current position to the previous one: a finger that
    // went from x = 10 to 14 gives s = -1 and a cursor that falls from 14.
    const float s = event.previousPosition.x <= event.position.x ? -1.0f : 1.0f;
    float cursor = event.position.x;
    bool firstPass = true;
    for (;;)
    {
        FluidParticle* taken = nullptr;
        // A null result alone does not end the search; only a particle or a cloud without water
        // does.
        while (taken == nullptr && cloud->hasWater())
            taken = cloud->consumeLowestWaterParticle();
        if (taken == nullptr)
            return !firstPass;
        firstPass = false;
        mRained = true;

        if (moving)
        {
            // A moving touch ignores the column passed in and draws one that differs from the
            // last, so drops under a held finger do not fall twice running in the same column.
            do
                column = std::rand() % 3;
            while (column == mRainColumn);
        }
        float x = event.position.x + (column == 0 ? -r : (column == 2 ? r : 0.0f));
        mRainColumn = column;
        float nextCursor = cursor;
        if (sweep)
        {
            x = cursor;
            const float k = DadezConstants::FluidDescriptions[taken->mFluidType].interactionRadiusSquared;
            // Without a spacing the row could not advance: rain this one drop only.
            nextCursor = k > 0.0f ? cursor + s * kSweepSpacingFactor * k : event.previousPosition.x + s;
        }
        // The drop starts at the height of the cloud's lowest particle in its column, so it leaves
        // from the underside.
        const float y = _findLowestParticleWithinThresholdOfTouchX(cloud, 0, x, r);
        const Orvel::Vector2 drop(x, y);

        // Each test below can only refuse the place, so their order does not matter.
        bool allowed = true;
        for (FluidParticle* recent : mRecentDrops)
        {
            if (recent == nullptr)
                continue;
            const float k = DadezConstants::FluidDescriptions[recent->mFluidType].interactionRadiusSquared;
            if ((drop - recent->mPos).lengthSquared() < kDropSpacingFactor * k)
                allowed = false;
        }
        if (cloud->mBounds.isValid() && (x < cloud->mBounds.mMin.x || x > cloud->mBounds.mMax.x))
            allowed = false;
        if (mMaterialGrid->at(mGrid->getCellForPos(drop)).collisionStatus == CS_Solid)
            allowed = false;
        for (WorldObject* record : mSwitches)
        {
            auto* wired = record->mObject ? dynamic_cast<Switch*>(record->mObject.get()) : nullptr;
            if (wired == nullptr)
                continue;
            for (InteractiveObject* object : wired->mConnectedObjects)
            {
                if (object != nullptr && object->shapeContains(drop, 0))
                    allowed = false;
            }
        }

        if (!allowed)
        {
            // Given back: the particle never left the cloud's list, only its taken mark.
            taken->mConsumed = false;
            // The list is searched first so that the particle is not entered twice.
            if (std::find(cloud->mWaterParticles.begin(), cloud->mWaterParticles.end(), taken)
                == cloud->mWaterParticles.end())
                cloud->addWaterToCloud(taken);
            cloud->mHasWater = true;
        }
        else
        {
            // The cloud particle must not be used after this; the sweep's spacing was read from it
            // earlier for that reason.
            mFluidSimulation->removeParticle(*taken);
            FluidParticle* water = mFluidSimulation->addParticle(
                WorldDefs::FT_Water, WorldDefs::particleMass(WorldDefs::FT_Water), drop, 0.0f);
            if (water != nullptr)
            {
                // The recent drops form a ring: once it is full, the newest overwrites the oldest,
                // and the spacing test sees just the last RECENT_DROPS of them.
                mRecentDrops[mRecentDropNext] = water;
                mRecentDropNext = (mRecentDropNext + 1) % RECENT_DROPS;
                mNoReabsorb[water] = {mNoReabsorbTimeout, cloud};
                const Orvel::Vector2 k = WorldDefs::RAIN_KICKSTART_VELOCITY;
                // Placing the old position one kick behind makes the difference between the two
                // positions the starting motion. The tiny cross terms turn it slightly: a kick of
                // (0, -1) becomes (0.00001, -1).
                water->mOldPos = water->mPos - Orvel::Vector2(k.x - 0.00001f * k.y, k.y + 0.00001f * k.x);
                EffectParticle puff;
                puff.mass = 0.0f;
                // The puff sits 1 unit above the drop and up to 1 unit to either side.
                puff.position = Orvel::Vector2(x + 0.0002f * float(std::rand() % 10001) - 1.0f, y + 1.0f);
                puff.previousPosition = puff.position;
                const float p = 2.0f + fraction();
                puff.size = Orvel::Vector2(p, p);
                puff.angle = float(std::rand() % 360);
                puff.lifetime = 0.75f + 0.000075f * float(std::rand() % 10001);
                puff.spin = float(30 + std::rand() % 30) * std::numbers::pi_v<float> / 180.0f;
                if (std::rand() % 2 == 0)
                    puff.spin = -puff.spin;
                puff.texture = kPuffTexture;
                puff.opacity = 0.15f;
                puff.hasStartSize = true;
                puff.startSize = puff.size;
                // The puff grows from 2 to 3 units across to between 8 and 12.
                const float e = 8.0f + 0.0004f * float(std::rand() % 10001);
                puff.hasEndSize = true;
                puff.endSize = Orvel::Vector2(e, e);
                WorldEffects::addEffectParticle(*this, EffectSet::RainPuff, puff);
            }
        }

        if (!sweep)
            return true;
        cursor = nextCursor;
        // The row ends once the cursor passes the previous position. From 14 back to 10 with a
        // spacing of 0.75, places are tried at 14, 13.25 and so on to 10.25, six in all, and 9.5
        // stops it. Refused places advance the cursor too, so the loop cannot stall on them.
        if ((s < 0.0f && cursor < event.previousPosition.x) || (s > 0.0f && cursor > event.previousPosition.x))
            return true;
    }
}

} // namespace Dadez
