#pragma once

// The level's star seed: a secondary goal that collects one fluid. It hatches when enough particles
// of its fluid have reached its body, fails when a harmful fluid touches it, and shows a face whose
// mood follows the fluids around it. Every change goes to two listeners (the world's star callback
// and the level's goal tracker); without them the star works as a decorative actor.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ActionTimeline.h"
#include "Animation/Curve.h"
#include "Graphics/Textures/Texture.h"
#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include "Objects/InteractiveObject.h"

namespace Dadez
{

class StarSeed;

// Star states.
enum StarSeedState : int
{
    SEED_COLLECTING = 0,
    SEED_DORMANT = 1,
    SEED_TELEPORT = 3, // only ever the state of a jump report
    SEED_HATCHED = 4,
    SEED_FAILED = 5
};

// Handed to the state-change callback; lives only for the call.
struct StarSeedCallbackParameters
{
    StarSeed* star = nullptr;
    int state = SEED_COLLECTING;
    Orvel::Vector2 position;
    bool fromFluid = true;
    float cutRadius = 0.0f;
    float blastPower = 0.0f;
    bool cutsRock = false;
    Orvel::Vector2 previousPosition;
    int fluid = 2;
    int gnomeType = 0;
};

// Handed to the goal callback; lives only for the call.
struct StarSeedGoalParameters
{
    StarSeed* star = nullptr;
    bool hatched = false;
    bool failed = false;
};

class StarSeed : public InteractiveObject
{
public:
    enum StarType : int
    {
        ST_Plain = 0,
        ST_Mega = 1,
        ST_Baby = 2,
        ST_Teleport = 3
    };
    enum GnomeType : int
    {
        GT_Water = 0,
        GT_Steam = 1,
        GT_Wompel = 2
    };
    enum FluidTemperature : int
    {
        FT_Normal = 0,
        FT_Hot = 1,
        FT_Cold = 2,
        FT_Any = 3
    };
    enum FillDirection : int
    {
        FD_Up = 0,
        FD_Down = 1
    };
    enum Mood : int
    {
        MOOD_WaterArriving = 1,
        MOOD_WaterNearby = 2,
        MOOD_WaterLeaving = 3,
        MOOD_Idle = 4,
        MOOD_Afraid = 5,
        MOOD_AcidArriving = 6,
        MOOD_Abandoned = 7
    };

    struct TeleportWaypoint
    {
        Orvel::Vector2 position;
        float waitTime = 0.0f;
        float moveTime = 0.0f;
        int moveEase = 0;
        bool cutsRock = false;
    };

    // One vertex of the fill quad: position, sprite texture coordinate, fill texture coordinate and
    // colour, 28 bytes.
    struct FillVertex
    {
        float x, y;
        float u, v;
        float fillU, fillV;
        uint8_t r, g, b, a;
    };

    static const char* const BOB_CURVE;
    static const char* const PULSE_CURVE;
    static const char* const FILL_TEXTURE;

    StarSeed(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale);
    ~StarSeed() override;

    static int strToStarType(const std::string& text);
    static int strToGnomeType(const std::string& text);

    void setProperties(const Orvel::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth) override;
    // The world offers every particle inside the star's shapes here: the attention area (shape 1)
    // and the absorbing body (shape 0) are told apart by position, whatever shape was named.
    void particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int shape, bool& consumed) override;

    void particleHasCollidedWithOuterRadius(ObjectFluids& fluids, ObjectParticle& particle);
    void particleHasCollidedWithBody(ObjectFluids& fluids, ObjectParticle& particle, bool& consumed);

    void trackPlayerFinger(const Orvel::Vector2& position);
    void untrackPlayerFinger();

    // Mood operations (also used by screens that show the star without a world).
    void makeHappy();
    void makeAfraid();
    void makeSad();
    void wasAbandoned();
    // A star shown on a screen outside a level: it animates and keeps the mood it is given, and its
    // in-level behaviour (moods from nearby fluid, hatching, dormancy) does not run.
    void setDisplayOnly(bool displayOnly) { mDisplayOnly = displayOnly; }
    bool isDisplayOnly() const { return mDisplayOnly; }
    // Hides the spinning star behind the creature (foreground sprite 0): a star left behind on the
    // results shows only its creature.
    void setBodyHidden(bool hidden) { mBodyHidden = hidden; }
    bool isBodyHidden() const { return mBodyHidden; }

    void setColor(const Orvel::Color& color);
    Orvel::Vector2 getPreviousTeleportPos() const;

    void setStateChangeCallback(const Orvel::SharedPtr<Orvel::Callback>& callback) { mStateChangeCallback = callback; }
    void setGoalCallback(const Orvel::SharedPtr<Orvel::Callback>& callback) { mGoalCallback = callback; }

    int getState() const { return mState; }
    int getMood() const { return mMood; }
    int getAllowedFluid() const { return mAllowedFluid; }
    int getParticlesCollected() const { return mParticlesCollected; }
    int getParticlesToHatch() const { return mParticlesToHatch; }
    bool isVisible() const { return mVisible; }
    bool isCollectingSequenceRunning() const { return mCollecting; }
    size_t getNearParticleCount() const { return mNearParticles.size(); }
    int getSpongeStore() const { return mSpongeStore; }
    float getFillLevel() const { return mFillLevel; }
    const std::array<FillVertex, 6>& getFillQuad() const { return mFillQuad; }

    int mState = SEED_COLLECTING;
    int mStarType = ST_Plain;
    int mGnomeType = GT_Water;
    float mCutRadius;
    int mParticlesToHatch;
    int mParticlesCollected = 0;
    Orvel::SharedPtr<Orvel::Callback> mStateChangeCallback;
    Orvel::SharedPtr<Orvel::Callback> mGoalCallback;
    float mTimeSinceAbsorb = 0.0f;
    Orvel::SharedPtr<Orvel::Curve> mBobCurve;
    Orvel::SharedPtr<Orvel::Curve> mPulseCurve;
    float mSpin = 0.0f;
    Orvel::Color mTint{255, 255, 255, 255};
    float mBobPhase = 0.0f;
    Orvel::Vector2 mGnomeBaseScale{1.0f, 1.0f};
    int mAllowedFluid = OFT_Water;
    int mIgnoredFluid = OFT_CloudWater;
    float mBlastPower = 2000.0f;
    float mBlastRadius = 7.5f;
    bool mVisible = true;
    bool mDisplayOnly = false;
    bool mBodyHidden = false;
    Orvel::SharedPtr<Orvel::Texture> mFillTexture;
    int mFillDirection = FD_Up;
    std::array<FillVertex, 6> mFillQuad{};
    float mFillScroll = 0.0f;
    float mFillScrollRate = 1.0f;
    float mFillLevel = -1.0f;
    Orvel::Vector2 mGnomeBasePosition;
    int mTeleportID = 0;
    std::vector<TeleportWaypoint> mTeleportWaypoints;
    float mTeleportWaitTime = 4.0f;
    float mTeleportTimer = 0.0f;
    int mWaypointIndex = 0;
    float mLastReportedCutRadius = 0.0f;
    int mVortexSpriteIndex = -1;
    Orvel::Vector2 mVortexBaseScale{1.0f, 1.0f};
    float mTeleportMoveTime = 0.0f;
    int mTeleportMoveEase = 0;
    Orvel::Vector2 mMoveStartPosition;
    bool mCutsRock = false;
    bool mNoReportMark = false;
    bool mIsSponge = false;
    int mSpongeStore = 0;
    bool mSpongeClean = true;
    int mFluidTemperature = FT_Any;
    int mGnomeSpriteIndex = -1;
    int mSecondGnomeSpriteIndex = -1;
    bool mFingerTracked = false;
    Orvel::Vector2 mFingerPosition;
    // Timed presentation: track 0 drives mood sprite A, 1 mood sprite B, 2 the attention cycle.
    std::array<Orvel::ActionSequence, 3> mTracks;
    Orvel::Vector2 mAttentionTarget;
    bool mCollecting = false;
    bool mAttentionArmed = true;
    Orvel::Sprite* mMoodSpriteA = nullptr;
    Orvel::Sprite* mMoodSpriteB = nullptr;
    Orvel::Vector2 mSprite5BasePosition;
    Orvel::Vector2 mSprite4BasePosition;
    bool mParticleNear = false;
    int mMood = MOOD_Idle;

protected:
    // Refuses a definition without a gnome sprite or with too few sprites for the star's parts.
    bool _canFinishSetUp() const override;
    void _initFinished() override;
    // Body sprites and the vortex through the batch, which is then flushed.
    void _drawBGSprites(Orvel::SpriteBatch* batch);
    void _removeParticlesOutsideRadius();

private:
    // A particle inside the attention area, seen when it came near: whether it is a cloud particle
    // whose cloud held no water then (such particles do not catch the star's eye).
    struct NearParticle
    {
        ObjectParticle particle;
        bool dryCloud = false;
    };

    void _curveLoadCallback(void* parameters);
    float _absorbPeriod() const;
    bool _temperatureIsWrong(float temperature) const;
    void _report(int state, bool fromFluid, float cutRadius, bool cutsRock, const Orvel::Vector2& position,
                 const Orvel::Vector2& previousPosition);
    void _reportFluid(int state);
    void _reportGoal(bool hatched, bool failed);
    void _hatch();
    void _fail();
    void _collectFromCloud(ObjectFluids& fluids, const ObjectParticle& particle);
    void _startCollectingSequence();
    void _updateMood();
    void _playTransientMood();
    void _updateHatchedOrFailed(bool hatched);
    void _updateCollecting(float dt);
    void _updateTeleport(float dt);
    void _updateSponge();
    void _updateAttention();
    // Plays an animation on a mood track and waits until it stops; a sprite without that animation
    // only gets the request (waiting for an animation that will never stop would stall the track).
    void _addMoodAnimation(int track, Orvel::Sprite* sprite, const std::string& name);
    void _setMoodTracks(const std::string& nameA, const std::string& nameB);
    void _scaleGnomes(float factor);
    void _tintAll(const Orvel::Color& color, bool background);
    void _buildFillQuad(Orvel::Sprite* sprite);
    void _drawVortex(Orvel::SpriteBatch* batch);
    // Direct GL drawing of the creature with its fill and of its companions (StarFillDraw.cpp).
    static bool _frameTexture(Orvel::Sprite* sprite, Orvel::SharedPtr<Orvel::Texture>& texture);
    void _drawFillQuad(const Orvel::SharedPtr<Orvel::Texture>& spriteTexture, bool withFill);
    void _drawFilledGnome(Orvel::Sprite* gnome);

    std::map<const Orvel::Vector2*, NearParticle> mNearParticles;
};

} // namespace Dadez
