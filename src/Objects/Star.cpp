/*
 * Runs a star that takes in fluid particles until it hatches, or fails when a harmful one touches
 * it. Contacts change the count, state and nearby set at once and go out through callbacks; update
 * then works out moods, teleport moves and the sponge store. One timer, the time since the last
 * intake, spaces out intakes, drives the pulse and times the closing fade. setProperties has to
 * run before _initFinished, which reads the gnome index, star type, fill direction and teleport
 * times, and drawing relies on the sprites and fill level prepared there.
 */
#include "Objects/Star.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Animation/Curve.h"
#include "Animation/CurveManager.h"
#include "BasicActions.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Sprites/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

#include "Data/DadezConstants.h"
#include "Objects/GameActions.h"
#include "Objects/ObjectMath.h"

namespace Dadez
{

namespace
{

const char* const kLogTag = "STAR";
// Mood changes clear and refill the first two tracks together but leave the attention track alone,
// so the action that re-arms attention survives a change of mood.
constexpr int kTrackMoodA = 0;
constexpr int kTrackMoodB = 1;
constexpr int kTrackAttention = 2;
// Tied to the factor 4 in _updateHatchedOrFailed: 4 * 0.25 = 1, so the fade is complete just when
// destruction is requested. Change both together.
constexpr float kFadeTime = 0.25f;
constexpr float kMoodWait = 2.0f;
constexpr float kAttentionStep = 0.45f;
// The foreground sprites the star reads: body, gnome, second gnome, mood sprite B (4) and A (5).
constexpr size_t kMoodSpriteB = 4;
constexpr size_t kMoodSpriteA = 5;

// Steps of 0.0001 from 0 up to about 1, both ends included, because the remainder runs from 0 to
// 10000.
float randomFraction()
{
    return static_cast<float>(std::rand() % 10001) * 0.0001f;
}

// Cuts the fraction off before clamping, so 127.5 gives 127, -3 gives 0 and 300 gives 255. The
// value must fit an int, since the conversion comes first.
uint8_t truncatedByte(float value)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
}

} // namespace

const char* const StarSeed::BOB_CURVE = "/Dadez/Curves/test_curve_1.xml";
const char* const StarSeed::PULSE_CURVE = "/Dadez/Curves/StarScaleCurve.xml";
const char* const StarSeed::FILL_TEXTURE = "/Dadez/Textures/dadez_star_fill.webp";

StarSeed::StarSeed(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, true, false)
    , mCutRadius(static_cast<float>(DadezConstants::STARSEED_CUT_RADIUS))
    , mParticlesToHatch(DadezConstants::NUMBER_WATER_PARTICLES_FOR_SEED_HATCH)
{
    mInteractiveType = IT_Star;
    Orvel::CurveManager* curves = Orvel::CurveManager::getManager();
    // The callback makes the bob curve cycle once it has loaded. The pulse curve needs none,
    // because it is read by the time since the last intake and so starts over with each particle.
    curves->getCurve(mBobCurve, BOB_CURVE, Orvel::CreateMemberCallbackPtr(*this, &StarSeed::_curveLoadCallback));
    curves->getCurve(mPulseCurve, PULSE_CURVE, Orvel::SharedPtr<Orvel::Callback>());
    mFillTexture = Orvel::TextureManager::getManager()->getTexture(FILL_TEXTURE, Orvel::SharedPtr<Orvel::Callback>(),
                                                                   Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    mBobPhase = randomFraction();
    // The turn added per update lies between 0.010 and 0.015, and its sign is drawn at random, so
    // stars in one level turn both ways and at slightly different speeds.
    mSpin = static_cast<float>(std::rand() % 10001) * 0.0000005f + 0.01f;
    if (std::rand() % 2 == 0)
        mSpin = -mSpin;
}

StarSeed::~StarSeed()
{
    // Queued actions were built with pointers to this star's own flags and sprites, so they are
    // dropped before those members go away.
    for (Orvel::ActionSequence& track : mTracks)
        track.clearActions();
}

// Case does not matter, and a word that is not recognised quietly gives a plain star.
int StarSeed::strToStarType(const std::string& text)
{
    const std::string lower = Orvel::StringHelper::toLower(text);
    if (lower == "mega")
        return ST_Mega;
    if (lower == "baby")
        return ST_Baby;
    if (lower == "teleport")
        return ST_Teleport;
    return ST_Plain;
}

// Ignores case and falls back to water for any other word. That includes "sludge", which
// setProperties treats specially only when it picks the sprites.
int StarSeed::strToGnomeType(const std::string& text)
{
    const std::string lower = Orvel::StringHelper::toLower(text);
    if (lower == "steam")
        return GT_Steam;
    if (lower == "wompel")
        return GT_Wompel;
    return GT_Water;
}

void StarSeed::setProperties(const Orvel::PropertyList& properties)
{
    // A key that is absent leaves its field as it was, so defaults stay in force and a second call
    // changes only what it names.
    InteractiveObject::setProperties(properties);
    auto text = [&](const char* key) -> const Orvel::Property* { return properties.getValueForKey(key); };
    if (const Orvel::Property* p = text("AllowedFluid"))
        mAllowedFluid = DadezConstants::stringToFluidType(p->asString());
    if (const Orvel::Property* p = text("FluidTemperature"))
    {
        // A word outside these four keeps the temperature rule already set instead of resetting
        // it.
        const std::string lower = Orvel::StringHelper::toLower(p->asString());
        if (lower == "hot")
            mFluidTemperature = FT_Hot;
        else if (lower == "cold")
            mFluidTemperature = FT_Cold;
        else if (lower == "normal")
            mFluidTemperature = FT_Normal;
        else if (lower == "any")
            mFluidTemperature = FT_Any;
    }
    if (const Orvel::Property* p = text("IgnoreFluid"))
        mIgnoredFluid = DadezConstants::stringToFluidType(p->asString());
    if (const Orvel::Property* p = text("StarType"))
        mStarType = strToStarType(p->asString());
    if (const Orvel::Property* p = text("CutRadius"))
        mCutRadius = p->asFloat();
    if (const Orvel::Property* p = text("NumParticlesToHatch"))
        mParticlesToHatch = p->asInt();
    if (const Orvel::Property* p = text("FillTexture"))
        mFillTexture = Orvel::TextureManager::getManager()->getTexture(
            p->asString(), Orvel::SharedPtr<Orvel::Callback>(), Orvel::PP_TRY_PLATFORM_VARIANTS, false);
    if (const Orvel::Property* p = text("GnomeType"))
    {
        mGnomeType = strToGnomeType(p->asString());
        // "sludge" uses sprites 4 and 5, which are also the mood sprite slots; the other kinds use
        // 2 and 3. _updateCollecting and _drawBGSprites both depend on this index, so a new pair
        // affects placement and draw order too.
        mGnomeSpriteIndex = p->asString() == "sludge" ? 4 : 2;
        mSecondGnomeSpriteIndex = mGnomeSpriteIndex + 1;
    }
    if (const Orvel::Property* p = text("FillDirection"))
    {
        const std::string lower = Orvel::StringHelper::toLower(p->asString());
        if (lower == "down")
            mFillDirection = FD_Down;
        else if (lower == "up")
            mFillDirection = FD_Up;
    }
    if (const Orvel::Property* p = text("BlastRadius"))
        mBlastRadius = p->asFloat();
    if (const Orvel::Property* p = text("BlastPower"))
        mBlastPower = p->asFloat();
    if (const Orvel::Property* p = text("TeleportID"))
        mTeleportID = p->asInt();
    if (const Orvel::Property* p = text("TeleportWaitTime"))
        mTeleportWaitTime = p->asFloat();
    if (const Orvel::Property* p = text("VortexSpriteIndex"))
    {
        mVortexSpriteIndex = p->asInt();
        // Taken once here because _drawVortex overwrites the sprite's own scale whenever it draws.
        // The sprite must already exist at this point, or the base scale stays at its earlier
        // value.
        if (Orvel::Sprite* vortex = getForegroundSprite(mVortexSpriteIndex))
            mVortexBaseScale = vortex->getWorldScale2D();
    }
    if (const Orvel::Property* p = text("IsSponge"))
        mIsSponge = p->asInt() != 0;
    if (const Orvel::Property* p = text("TeleportMoveTime"))
        mTeleportMoveTime = p->asFloat();
    if (const Orvel::Property* p = text("CutsRock"))
        mCutsRock = p->asInt() != 0;
    if (const Orvel::Property* p = text("TeleportMoveEase"))
        mTeleportMoveEase = strToMoveEase(p->asString());
}

bool StarSeed::_canFinishSetUp() const
{
    // The index turns non-negative only through a "GnomeType" property, so a negative one means
    // the definition left it out.
    if (mGnomeSpriteIndex < 0)
    {
        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR,
                              "star definition %s names no \"GnomeType\": the star cannot be set up\n",
                              mFileName.c_str());
        return false;
    }
    // Both mood sprites and the second gnome must exist. With gnome pairs 2/3 and 4/5 the result
    // is six either way: max(6, 4) and max(6, 6).
    const size_t needed = std::max(kMoodSpriteA + 1, static_cast<size_t>(mSecondGnomeSpriteIndex) + 1);
    if (mForegroundSprites.size() < needed)
    {
        Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR,
                              "star definition %s has %zu foreground sprites, the star needs %zu\n", mFileName.c_str(),
                              mForegroundSprites.size(), needed);
        return false;
    }
    return true;
}

void StarSeed::_initFinished()
{
    mMoodSpriteA = getForegroundSprite(static_cast<int>(kMoodSpriteA));
    mMoodSpriteB = getForegroundSprite(static_cast<int>(kMoodSpriteB));
    Orvel::Sprite* gnome = getForegroundSprite(mGnomeSpriteIndex);
    if (gnome)
    {
        gnome->playAnimation("EMPTY");
        // _scaleGnomes multiplies this rest scale every time, so pulses and fades never build on
        // one another.
        mGnomeBaseScale = gnome->getLocalScale2D();
    }
    for (Orvel::Sprite* mood : {mMoodSpriteA, mMoodSpriteB})
    {
        if (mood)
            mood->playAnimation("Idle");
    }
    // A dormant star is hidden by update and refuses particles at its body until its state
    // changes.
    if (mStarType == ST_Mega || mStarType == ST_Baby)
        mState = SEED_DORMANT;
    // Starts close to the empty end: for a star with nothing collected, draw eases the level
    // towards 1 when filling down and -1 when filling up.
    mFillLevel = mFillDirection == FD_Down ? 0.85f : -0.85f;
    if (mStarType == ST_Teleport)
    {
        // The star's own starting place becomes a stop on the route. Only its wait goes on the
        // timer, not its move time: with wait 2 and move 1 a timer of 2 already gives a progress
        // of 1 in _updateTeleport, so the star stands still instead of travelling first.
        mTeleportWaypoints.push_back(
            {getWorldPosition2D(), mTeleportWaitTime, mTeleportMoveTime, mTeleportMoveEase, mCutsRock});
        mTeleportTimer += mTeleportWaitTime;
    }
    if (mForegroundSprites.size() >= 3 && gnome)
    {
        // Rest positions for the bob. Each step places sprites at rest plus offset, so nothing
        // drifts over time.
        mGnomeBasePosition = gnome->getLocalPosition2D();
        if (mMoodSpriteA)
            mSprite5BasePosition = mMoodSpriteA->getLocalPosition2D();
        if (mMoodSpriteB)
            mSprite4BasePosition = mMoodSpriteB->getLocalPosition2D();
    }
}

void StarSeed::_curveLoadCallback(void* parameters)
{
    // The checks let a load that delivered no curve pass without effect; _updateCollecting then
    // works with a bob of 0.
    auto* loaded = static_cast<Orvel::CurveLoadedParameters*>(parameters);
    if (loaded && loaded->curve && loaded->path == BOB_CURVE)
        loaded->curve->setPostLoop(Orvel::CLT_CYCLE);
}

// ---- reports ----

void StarSeed::_report(int state, bool fromFluid, float cutRadius, bool cutsRock, const Orvel::Vector2& position,
                       const Orvel::Vector2& previousPosition)
{
    if (!mStateChangeCallback)
        return;
    // The report lives on this call's stack, so a handler has to copy what it wants to keep and
    // must not store the pointer.
    StarSeedCallbackParameters report;
    report.star = this;
    report.state = state;
    report.position = position;
    report.fromFluid = fromFluid;
    report.cutRadius = cutRadius;
    report.blastPower = mBlastPower;
    report.cutsRock = cutsRock;
    report.previousPosition = previousPosition;
    report.fluid = mAllowedFluid;
    report.gnomeType = mGnomeType;
    // The local copy keeps the callback alive while it runs, even if the handler replaces or
    // clears the star's own one.
    const Orvel::SharedPtr<Orvel::Callback> callback = mStateChangeCallback;
    callback->invoke(&report);
}

void StarSeed::_reportFluid(int state)
{
    // Fluid reports carry a cut radius of 0 and the same point twice, so they describe neither a
    // cut nor a movement.
    const Orvel::Vector2 position = getWorldPosition2D();
    _report(state, true, 0.0f, mCutsRock, position, position);
}

void StarSeed::_reportGoal(bool hatched, bool failed)
{
    if (!mGoalCallback)
        return;
    StarSeedGoalParameters report{this, hatched, failed};
    // Held locally for the same reason as in _report.
    const Orvel::SharedPtr<Orvel::Callback> callback = mGoalCallback;
    callback->invoke(&report);
}

void StarSeed::_hatch()
{
    // Clearing the count does not empty the gnome on screen, because draw tests for the hatched
    // state before it looks at the share collected.
    mParticlesCollected = 0;
    // Set before the reports, so a handler that looks at the star already finds it hatched. The
    // intake that completes the count has just zeroed mTimeSinceAbsorb, and that timer now runs
    // the fade.
    mState = SEED_HATCHED;
    _reportFluid(SEED_HATCHED);
    _reportGoal(true, false);
    if (Orvel::Sprite* gnome = getForegroundSprite(mGnomeSpriteIndex))
    {
        if (gnome->getCurrentAnimation())
            gnome->getCurrentAnimation()->stop();
        gnome->playAnimation("FULL");
    }
}

void StarSeed::_fail()
{
    // Restarts the shared timer, because a failing touch is no intake. Without this the fade would
    // begin partway through, or be over on the next update.
    mTimeSinceAbsorb = 0.0f;
    mState = SEED_FAILED;
    _reportFluid(SEED_FAILED);
    _reportGoal(false, true);
}

// ---- fluid contact ----

float StarSeed::_absorbPeriod() const
{
    // A new particle counts only after strictly more than this time has passed since the last one.
    return mStarType == ST_Mega ? DadezConstants::MEGASEED_ABSORB_PERIOD : DadezConstants::SEED_ABSORB_PERIOD;
}

bool StarSeed::_temperatureIsWrong(float temperature) const
{
    // Temperatures are signed around 0: hot means above, cold below, normal exactly 0. A reading
    // of 0 is therefore wrong for both hot and cold stars, while the remaining setting accepts
    // everything.
    switch (mFluidTemperature)
    {
    case FT_Normal:
        return temperature != 0.0f;
    case FT_Hot:
        return temperature <= 0.0f;
    case FT_Cold:
        return temperature >= 0.0f;
    default:
        return false;
    }
}

void StarSeed::particleHasCollided(ObjectFluids& fluids, ObjectParticle& particle, int /*shape*/, bool& consumed)
{
    if (!particle.isAlive() || mShapes.empty())
        return;
    const Orvel::Vector2 position = *particle.position;
    // Shape 0 is the body and shape 1, when there is one, the wider ring around it. A star with a
    // single shape uses it for both tests.
    const int outerShape = mShapes.size() > 1 ? 1 : 0;
    // The ring goes first so that the particle is already in the nearby set when the body test, on
    // an intake, takes it out again. The other order would leave an absorbed particle behind as a
    // nearby one.
    if (shapeContains(position, outerShape))
        particleHasCollidedWithOuterRadius(fluids, particle);
    if (shapeContains(position, 0))
        particleHasCollidedWithBody(fluids, particle, consumed);
}

void StarSeed::particleHasCollidedWithOuterRadius(ObjectFluids& fluids, ObjectParticle& particle)
{
    const bool dryCloud = particle.fluidType == OFT_Cloud && !fluids.touchingCloudHasWater();
    // The key is the particle's position pointer, not its coordinates, so further contacts of a
    // particle already known end here, however far it has moved.
    if (!mNearParticles.emplace(particle.position, NearParticle{particle, dryCloud}).second)
        return;
    // A cloud without water is remembered but attracts no attention; _updateMood likewise treats
    // it as if nothing were there.
    if (!mAttentionArmed || dryCloud)
        return;
    mParticleNear = true;
    // Copies the point, so the star keeps looking at where the particle was when noticed and does
    // not follow it.
    mAttentionTarget = *particle.position;
    mAttentionArmed = false;
    Orvel::ActionSequence& track = mTracks[kTrackAttention];
    // Attention is re-armed after two seconds, which stops a stream of particles from changing the
    // target with every drop. _updateMood re-arms it sooner once nothing relevant is near.
    track.addAction(new Orvel::Action_Delay(kMoodWait));
    track.addAction(new Action_SetValue<bool>(&mAttentionArmed, true));
    track.addAction(new Orvel::Action_Delay(0.5f));
}

void StarSeed::particleHasCollidedWithBody(ObjectFluids& fluids, ObjectParticle& particle, bool& consumed)
{
    // These states take nothing in, so the particle is left to carry on.
    if (mState == SEED_DORMANT || mState == SEED_HATCHED || mState == SEED_FAILED)
    {
        consumed = false;
        return;
    }
    const int fluid = particle.fluidType;
    if (mTimeSinceAbsorb <= _absorbPeriod())
    {
        // Within the absorb window only a sponge reacts: it stores its fluid and remembers harm.
        consumed = false;
        if (!mIsSponge)
            return;
        if (fluid == mAllowedFluid)
        {
            // Stored and collected particles together never pass the goal through this branch:
            // with 10 needed and 7 collected, the store takes 3 and later ones are left alone.
            if (mSpongeStore + mParticlesCollected < mParticlesToHatch)
            {
                ++mSpongeStore;
                consumed = true;
            }
        }
        else if (fluid != mIgnoredFluid && mSpongeClean)
        {
            // Only the first harmful particle is consumed. The failure itself waits until
            // _updateSponge finds the absorb window over.
            mSpongeClean = false;
            consumed = true;
        }
        return;
    }
    // The right fluid at the wrong temperature falls through to the last branch and fails the
    // star, for example a particle at 0 touching a star that wants hot, unless that fluid is also
    // the ignored one.
    const bool wrongTemperature = _temperatureIsWrong(particle.temperature);
    if (fluid == mAllowedFluid && !wrongTemperature)
    {
        ++mParticlesCollected;
        mTimeSinceAbsorb = 0.0f;
        consumed = true;
        // The last particle is left out because _hatch reports it: with 5 needed, the first four
        // report collecting and the fifth reports hatched.
        if (mParticlesCollected < mParticlesToHatch)
            _reportFluid(SEED_COLLECTING);
    }
    else if (fluid == OFT_Cloud && !wrongTemperature)
    {
        // The cloud particle itself survives; what is used up is water held by the cloud.
        consumed = false;
        _collectFromCloud(fluids, particle);
    }
    else if (fluid != mIgnoredFluid)
    {
        consumed = true;
        _fail();
    }
    if (mParticlesCollected >= 1)
    {
        // Takes the touching particle out of the nearby set so it no longer affects the mood. The
        // collecting sequence then owns the mood tracks until it ends.
        mNearParticles.erase(particle.position);
        mMood = MOOD_Idle;
        _startCollectingSequence();
    }
    if (mParticlesCollected >= mParticlesToHatch)
    {
        _hatch();
        // The world offers a hatched star no more particles.
        mShapes.clear();
        mGlobalShapes.clear();
    }
}

void StarSeed::_collectFromCloud(ObjectFluids& fluids, const ObjectParticle& particle)
{
    if (!fluids.touchingCloudHasWater())
        return;
    // For a star that wants acid, the cloud's water is the harmful fluid.
    if (mAllowedFluid == OFT_AcidWater)
    {
        _fail();
        return;
    }
    ++mParticlesCollected;
    // Also closes the absorb window, so a cloud resting on the star gives its water one unit per
    // period and not all at once.
    mTimeSinceAbsorb = 0.0f;
    fluids.magnetTouchingCloudWater(*particle.position, DadezConstants::CLOUD_WATER_MAGNET_TOUCH_RADIUS);
    fluids.consumeTouchingCloudLowestWater();
    // As with direct intake, the unit that completes the goal is reported by _hatch in the caller.
    if (mParticlesCollected < mParticlesToHatch)
        _reportFluid(mState);
}

void StarSeed::_startCollectingSequence()
{
    // Particles that arrive while the sequence plays do not restart it, so a steady flow cannot
    // hold the sprites on the first frames.
    if (mCollecting)
        return;
    mCollecting = true;
    mTracks[kTrackMoodA].clearActions();
    mTracks[kTrackMoodB].clearActions();
    _addMoodAnimation(kTrackMoodA, mMoodSpriteA, "Collecting (transition from Rivez Nearby)");
    _addMoodAnimation(kTrackMoodB, mMoodSpriteB, "Collecting (Transition from Rivez Nearby)");
    for (int track : {kTrackMoodA, kTrackMoodB})
    {
        Orvel::Sprite* sprite = track == kTrackMoodA ? mMoodSpriteA : mMoodSpriteB;
        mTracks[track].addAction(new Orvel::Action_Delay(kMoodWait));
        _addMoodAnimation(track, sprite, "Disappointed (Transition from Collecting)");
        mTracks[track].addAction(new Orvel::Action_Delay(kMoodWait));
        mTracks[track].addAction(new Action_PlaySpriteAnimation(sprite, "Disappointed to Idle"));
    }
    // Track A lowers the flag as its last action, on behalf of both tracks. Until then _updateMood
    // keeps out, so the disappointed part can play even with fluid nearby.
    mTracks[kTrackMoodA].addAction(new Action_SetValue<bool>(&mCollecting, false));
}

void StarSeed::_removeParticlesOutsideRadius()
{
    const int outerShape = mShapes.size() > 1 ? 1 : 0;
    // Drops particles that have died or left the ring. Once the shapes are gone, the whole set
    // empties.
    for (auto it = mNearParticles.begin(); it != mNearParticles.end();)
    {
        const ObjectParticle& particle = it->second.particle;
        const bool inside = particle.isAlive() && !mShapes.empty() && shapeContains(*particle.position, outerShape);
        it = inside ? std::next(it) : mNearParticles.erase(it);
    }
}

// ---- moods ----

void StarSeed::_addMoodAnimation(int track, Orvel::Sprite* sprite, const std::string& name)
{
    // Waits for the end only if the sprite has the animation, since one that is absent could never
    // reach the stopped state and would block what follows in the track.
    if (sprite && sprite->getAnimation(name))
        mTracks[track].addAction(new Action_PlaySpriteAnimAndWaitForState(sprite, name, Orvel::AET_STOPPED));
    else
        mTracks[track].addAction(new Action_PlaySpriteAnimation(sprite, name));
}

void StarSeed::_setMoodTracks(const std::string& nameA, const std::string& nameB)
{
    // Replaces whatever is playing or waiting; callers that want to follow on use
    // _addMoodAnimation directly.
    mTracks[kTrackMoodA].clearActions();
    mTracks[kTrackMoodB].clearActions();
    _addMoodAnimation(kTrackMoodA, mMoodSpriteA, nameA);
    _addMoodAnimation(kTrackMoodB, mMoodSpriteB, nameB);
}

void StarSeed::makeHappy()
{
    // Leaves mMood as it is, unlike the three calls below, so _updateMood carries on from the
    // earlier mood.
    _setMoodTracks("Collecting (transition from Rivez Nearby)", "Collecting (transition from Rivez Nearby)");
}

void StarSeed::makeAfraid()
{
    _setMoodTracks("Acid Nearby", "Rivez Nearby");
    // Fear set this way lasts only while something harmful is near: otherwise _updateMood moves on
    // to the idle or the water mood.
    mMood = MOOD_Afraid;
}

void StarSeed::makeSad()
{
    _setMoodTracks("Rivez No longer Nearby", "Rivez No Longer Nearby");
    mMood = MOOD_Idle;
}

void StarSeed::wasAbandoned()
{
    _setMoodTracks("Abandoned", "Rivez Nearby");
    // _updateMood does nothing in this mood, so it lasts until makeAfraid, makeSad or a body
    // contact with something collected sets another.
    mMood = MOOD_Abandoned;
}

void StarSeed::_updateMood()
{
    if (mCollecting || mMood == MOOD_Abandoned)
        return;
    // Quiet means that nothing is near except clouds without water. Harm outranks the rest: one
    // harmful particle among many welcome ones is enough to frighten the star. An ignored fluid is
    // not harmful, but it does end the quiet.
    bool quiet = true;
    bool harmful = false;
    for (const auto& [key, near] : mNearParticles)
    {
        const int fluid = near.particle.fluidType;
        if (!(fluid == OFT_Cloud && near.dryCloud))
            quiet = false;
        if (fluid != mAllowedFluid && fluid != mIgnoredFluid && fluid != OFT_Cloud)
            harmful = true;
    }
    if (quiet)
    {
        mParticleNear = false;
        mAttentionArmed = true;
        if (mMood == MOOD_Afraid)
        {
            mMood = MOOD_Idle;
            // Added behind the current animation instead of replacing it, so the fright plays out
            // before the star calms down.
            _addMoodAnimation(kTrackMoodA, mMoodSpriteA, "Acid to Idle");
            _addMoodAnimation(kTrackMoodB, mMoodSpriteB, "Acid to Idle");
        }
        else if (mMood == MOOD_WaterNearby)
        {
            mMood = MOOD_WaterLeaving;
        }
    }
    else if (harmful)
    {
        // Only the change into fear starts the animation; without this test it would restart on
        // every update while the harm stays near.
        if (mMood != MOOD_Afraid && mMood != MOOD_AcidArriving)
            mMood = MOOD_AcidArriving;
    }
    else if (mMood == MOOD_Idle || mMood == MOOD_Afraid)
    {
        mMood = MOOD_WaterArriving;
    }
    _playTransientMood();
}

void StarSeed::_playTransientMood()
{
    // The arriving and leaving moods last for a single call: each queues its animations and at
    // once becomes a lasting mood. Otherwise the tracks would be cleared on every update and never
    // get past their start.
    switch (mMood)
    {
    case MOOD_WaterArriving:
        _setMoodTracks("Rivez Nearby", "Rivez Nearby");
        mMood = MOOD_WaterNearby;
        break;
    case MOOD_WaterLeaving:
        _setMoodTracks("Rivez No longer Nearby", "Rivez No Longer Nearby");
        mTracks[kTrackMoodA].addAction(new Orvel::Action_Delay(kMoodWait));
        _addMoodAnimation(kTrackMoodA, mMoodSpriteA, "WNLN to Idle");
        mTracks[kTrackMoodB].addAction(new Orvel::Action_Delay(kMoodWait));
        _addMoodAnimation(kTrackMoodB, mMoodSpriteB, "Rivez No Longer Nearby");
        mMood = MOOD_Idle;
        break;
    case MOOD_AcidArriving:
        _setMoodTracks("Acid Nearby", "Rivez Nearby");
        mMood = MOOD_Afraid;
        break;
    default:
        break;
    }
}

// ---- step ----

void StarSeed::update(float dt)
{
    InteractiveObject::update(dt);
    mTimeSinceAbsorb += dt;
    // The phase grows by 1 in 7.5 seconds.
    mBobPhase += dt * 0.13333334f;
    for (Orvel::ActionSequence& track : mTracks)
        track.execute(dt);
    mFillScroll += mFillScrollRate * dt;
    // A star that is only shown keeps turning and runs its tracks, but its state, mood and sponge
    // stay untouched.
    if (mDisplayOnly)
    {
        if (Orvel::Sprite* body = getForegroundSprite(0))
            body->setLocalAngleZ(body->getLocalAngleZ() + mSpin);
        return;
    }

    // Moods are worked out before departed particles are removed, so a brief touch between two
    // updates can still be noticed.
    _updateMood();
    _removeParticlesOutsideRadius();
    switch (mState)
    {
    case SEED_DORMANT:
        mVisible = false;
        break;
    case SEED_HATCHED:
        _updateHatchedOrFailed(true);
        break;
    case SEED_FAILED:
        _updateHatchedOrFailed(false);
        break;
    case SEED_COLLECTING:
        _updateCollecting(dt);
        break;
    default:
        break;
    }
    if (Orvel::Sprite* body = getForegroundSprite(0))
        body->setLocalAngleZ(body->getLocalAngleZ() + mSpin);
    // Comes after the state step, so a sponge that hatches or fails here starts its fade in the
    // next update.
    _updateSponge();
    _updateAttention();
}

void StarSeed::_scaleGnomes(float factor)
{
    for (int index : {mGnomeSpriteIndex, mSecondGnomeSpriteIndex})
    {
        if (Orvel::Sprite* gnome = getForegroundSprite(index))
            gnome->setLocalScale2D(mGnomeBaseScale * factor);
    }
}

void StarSeed::_tintAll(const Orvel::Color& color, bool background)
{
    for (SpriteInfo& info : mForegroundSprites)
        info.sprite->setTint(color);
    if (!background)
        return;
    for (SpriteInfo& info : mBackgroundSprites)
        info.sprite->setTint(color);
}

void StarSeed::_updateHatchedOrFailed(bool hatched)
{
    // The progress runs from 0 to 1 over a quarter of a second: after 0.125 s it is 0.5. Past the
    // end it is held at 1 and the star asks to be destroyed.
    float p = 4.0f * mTimeSinceAbsorb;
    if (mTimeSinceAbsorb > kFadeTime)
    {
        p = 1.0f;
        mShouldDestroy = true;
    }
    if (hatched)
    {
        // Halfway, alpha is 127 and the gnomes are twice their size, since 1 + 2 * 0.5 = 2; a baby
        // star shrinks to half instead.
        const uint8_t a = p <= 0.0f ? 255 : truncatedByte(255.0f + (-255.0f * std::min(1.0f, p)));
        mTint = Orvel::Color(255, 255, 255, a);
        _scaleGnomes(mStarType == ST_Baby ? 1.0f - p : 1.0f + 2.0f * p);
        // The sprites get white multiplied by alpha, while mTint, which colours the filled gnome's
        // vertices, keeps full white beside the alpha.
        const float k = static_cast<float>(a) * (1.0f / 255.0f);
        const Orvel::Color premultiplied(static_cast<int>(truncatedByte(255.0f * k)),
                                         static_cast<int>(truncatedByte(255.0f * k)),
                                         static_cast<int>(truncatedByte(255.0f * k)), static_cast<int>(a));
        _tintAll(premultiplied, false);
        mVisible = true;
        return;
    }
    // A failed star fades all four channels alike and takes its background sprites along. At
    // progress 0.5 each channel is 127 and the gnomes are half size.
    const uint8_t c = p <= 0.0f ? 255 : (p >= 1.0f ? 0 : truncatedByte(255.0f + (-255.0f * p)));
    mTint = Orvel::Color(static_cast<int>(c), static_cast<int>(c), static_cast<int>(c), static_cast<int>(c));
    _scaleGnomes(1.0f - p);
    _tintAll(mTint, true);
}

void StarSeed::_updateCollecting(float dt)
{
    if (mStarType == ST_Teleport)
        _updateTeleport(dt);
    if (mParticlesCollected >= 1 && mPulseCurve)
    {
        const float v = mPulseCurve->evaluate(mTimeSinceAbsorb);
        // A curve value of 0 is skipped, as it would shrink the gnomes to nothing.
        if (v != 0.0f)
            _scaleGnomes(v);
    }
    // A curve value of 0.5 lifts the sprites by 1 unit; without a curve they rest in place.
    const float v = mBobCurve ? mBobCurve->evaluate(mBobPhase) : 0.0f;
    const Orvel::Vector2 bob(0.0f, 2.0f * v);
    for (size_t i = 0; i < mForegroundSprites.size(); ++i)
    {
        Orvel::Sprite* sprite = mForegroundSprites[i].sprite.get();
        if (i == kMoodSpriteA)
            sprite->setLocalPosition2D(mSprite5BasePosition + bob);
        else if (i == kMoodSpriteB)
            sprite->setLocalPosition2D(mSprite4BasePosition + bob);
        else
            sprite->setLocalPosition2D(mGnomeBasePosition + bob);
    }
    // Runs after the loop on purpose: it overrides the place just given to sprites 2 and 3,
    // setting them slightly off the sludge gnome while they bob with it.
    if (mGnomeSpriteIndex == 4)
    {
        for (int index : {2, 3})
        {
            if (Orvel::Sprite* sprite = getForegroundSprite(index))
                sprite->setLocalPosition2D(mGnomeBasePosition + Orvel::Vector2(0.2f, 0.3f + 2.0f * v));
        }
    }
    for (SpriteInfo& info : mBackgroundSprites)
        info.sprite->setLocalPosition2D(mGnomeBasePosition + bob);
}

Orvel::Vector2 StarSeed::getPreviousTeleportPos() const
{
    if (mTeleportWaypoints.empty())
        return getWorldPosition2D();
    const int count = static_cast<int>(mTeleportWaypoints.size());
    // The route is a ring: with three stops, the one before index 0 is index 2.
    const int previous = mWaypointIndex == 0 ? count - 1 : mWaypointIndex - 1;
    return mTeleportWaypoints[static_cast<size_t>(std::clamp(previous, 0, count - 1))].position;
}

void StarSeed::_updateTeleport(float dt)
{
    if (mTeleportWaypoints.empty())
        return;
    const int count = static_cast<int>(mTeleportWaypoints.size());
    // The timer covers the move and then the wait of the current stop. With move 1 and wait 2 it
    // starts at 3, the star travels until 2 and rests until 0.
    mTeleportTimer -= dt;
    const TeleportWaypoint& next = mTeleportWaypoints[static_cast<size_t>((mWaypointIndex + 1) % count)];
    const TeleportWaypoint& current = mTeleportWaypoints[static_cast<size_t>(mWaypointIndex)];
    Orvel::Vector2 here = getWorldPosition2D();
    // A stop without move time is reached by a jump. This report goes out before the position
    // changes below, so it carries the place the star is leaving.
    if (mTeleportTimer <= 0.0f && next.moveTime <= 0.0f)
        _report(SEED_TELEPORT, false, mCutRadius, next.cutsRock, here, here);
    if (next.moveTime <= 0.0f)
    {
        // In the last 0.3 s before a jump the cut grows from nothing to full size: with radius 2
        // and limit 0.3, a timer of 0.15 gives 1. If wait and move are both 0, the range test
        // fails and nothing is divided by 0.
        const float limit = std::min(0.3f, current.waitTime + current.moveTime);
        if (mTeleportTimer >= 0.0f && mTeleportTimer < limit)
        {
            const float r = mCutRadius * (1.0f - mTeleportTimer / limit);
            // Reports growth only in steps of at least 0.25, which spares the handler a call on
            // every update.
            if (r - mLastReportedCutRadius >= 0.25f)
            {
                mLastReportedCutRadius = r;
                _report(mState, false, r, next.cutsRock, here, here);
            }
        }
    }
    if (current.moveTime > 0.0f)
    {
        // Remembers the place before this step, so the report covers the stretch travelled in this
        // update and not just its end point.
        mMoveStartPosition = here;
        const float p = 1.0f - std::clamp((mTeleportTimer - current.waitTime) / current.moveTime, 0.0f, 1.0f);
        const float halfPi = 1.5707964f;
        float e = p;
        // Ease 1 starts slowly, 2 ends slowly and 3 does both. At half the time they have covered
        // about 0.29, 0.71 and 0.5 of the way.
        if (current.moveEase == 1)
            e = 1.0f - std::cos(p * halfPi);
        else if (current.moveEase == 2)
            e = std::sin(p * halfPi);
        else if (current.moveEase == 3)
            e = 0.5f - 0.5f * std::cos(p * 2.0f * halfPi);
        const Orvel::Vector2 from = getPreviousTeleportPos();
        setLocalPosition2D(from + (current.position - from) * e);
        here = getWorldPosition2D();
        if (!mNoReportMark)
            _report(mState, false, mCutRadius, current.cutsRock, here, mMoveStartPosition);
        if (p <= 0.0f)
            mNoReportMark = true;
    }
    if (mTeleportTimer <= 0.0f)
    {
        mWaypointIndex = (mWaypointIndex + 1) % count;
        const TeleportWaypoint& reached = mTeleportWaypoints[static_cast<size_t>(mWaypointIndex)];
        // Added, not assigned, so time overshot carries over: -0.01 plus 3 leaves 2.99 and the
        // route keeps its rhythm.
        mTeleportTimer += reached.waitTime + reached.moveTime;
        mLastReportedCutRadius = 0.0f;
        // Stops with a move time are left out, because the move branch brings the star there
        // gradually.
        if (reached.moveTime <= 0.0f)
            setLocalPosition2D(reached.position);
        mNoReportMark = false;
        mMoveStartPosition = getWorldPosition2D();
    }
}

void StarSeed::_updateSponge()
{
    if (!mIsSponge || mTimeSinceAbsorb <= _absorbPeriod())
        return;
    // Harm is settled before the store, so a tainted sponge fails even if it holds enough to
    // hatch. Dropping the sponge flag makes this happen only once.
    if (!mSpongeClean)
    {
        mIsSponge = false;
        _fail();
        return;
    }
    if (mSpongeStore < 1)
        return;
    // Releases one particle per absorb period, as each release restarts the timer. A store of 3
    // therefore needs three periods to empty.
    --mSpongeStore;
    ++mParticlesCollected;
    mTimeSinceAbsorb = 0.0f;
    if (mParticlesCollected < mParticlesToHatch)
        _reportFluid(mState);
    else
        _hatch();
}

void StarSeed::_updateAttention()
{
    if (!mParticleNear)
        return;
    for (Orvel::Sprite* sprite : {mMoodSpriteB, mMoodSpriteA})
    {
        if (!sprite)
            continue;
        Orvel::Vector2 toward = mAttentionTarget - sprite->getWorldPosition2D();
        const float length = toward.length();
        // A target right on the sprite has no direction, and dividing by its length would give
        // invalid numbers.
        if (length > 0.00000001f)
            toward /= length;
        // The shift has a fixed length whatever the distance. While collecting, _updateCollecting
        // has already put the mood sprites back at rest plus bob in this update.
        sprite->applyPositionOffset2D(toward * kAttentionStep);
    }
}

// ---- finger, tint ----

void StarSeed::trackPlayerFinger(const Orvel::Vector2& position)
{
    mFingerPosition = position;
    mFingerTracked = true;
}

void StarSeed::untrackPlayerFinger()
{
    mFingerTracked = false;
}

void StarSeed::setColor(const Orvel::Color& color)
{
    // Kept as well as applied, because the filled gnome takes its colour from mTint and not from a
    // sprite. Background sprites keep theirs.
    mTint = color;
    _tintAll(color, false);
}

// ---- drawing ----

void StarSeed::_drawBGSprites(Orvel::SpriteBatch* batch)
{
    // Draws the foreground sprites below the gnome's index: 0 and 1 for most kinds, 0 to 3 for
    // sludge. The vortex is left out because it has its own timing.
    for (int i = 0; i < mGnomeSpriteIndex && i < static_cast<int>(mForegroundSprites.size()); ++i)
    {
        if (i != mVortexSpriteIndex && !(i == 0 && mBodyHidden))
            mForegroundSprites[static_cast<size_t>(i)].sprite->draw(batch);
    }
    _drawVortex(batch);
    // The creature is drawn with direct GL next: what is queued goes out first.
    batch->flush();
    batch->start(Orvel::SpriteBatch::BM_OPTIMAL_LAYERED);
}

void StarSeed::_drawVortex(Orvel::SpriteBatch* batch)
{
    Orvel::Sprite* vortex = getForegroundSprite(mVortexSpriteIndex);
    if (!vortex || mTeleportWaypoints.empty())
        return;
    const size_t count = mTeleportWaypoints.size();
    const TeleportWaypoint& next = mTeleportWaypoints[(static_cast<size_t>(mWaypointIndex) + 1) % count];
    const TeleportWaypoint& current = mTeleportWaypoints[static_cast<size_t>(mWaypointIndex)];
    // The vortex announces a jump, so it does not show when the star will travel to the next stop.
    if (next.moveTime > 0.0f)
        return;
    const float w = std::min(2.5f, current.waitTime);
    // With no wait, w is 0 and this test fails, which also keeps the division below from dividing
    // by 0.
    if (!(mTeleportTimer >= 0.0f && mTeleportTimer < w))
        return;
    // Runs from 1 down to 0 while the vortex grows from nothing to full size and unwinds two whole
    // turns. With a wait of 5 and 1.25 s left it is 0.5: half size, one turn to go.
    const float h = mTeleportTimer / w;
    const Orvel::Vector2 scale = getWorldScale2D();
    const Orvel::Vector2 offset = next.position - getWorldPosition2D();
    vortex->setLocalScale2D(mVortexBaseScale * (1.0f - h));
    // The sprite's position is relative to the star and scaled with it, so the distance is divided
    // by the star's scale first. A scale of 0 gives 0 instead of a division by 0.
    vortex->setLocalPosition2D(
        Orvel::Vector2(scale.x != 0.0f ? offset.x / scale.x : 0.0f, scale.y != 0.0f ? offset.y / scale.y : 0.0f));
    vortex->setLocalAngleZ(-12.566371f * h);
    vortex->draw(batch);
}

void StarSeed::_buildFillQuad(Orvel::Sprite* sprite)
{
    const Orvel::SharedPtr<Orvel::SpriteAnimation>& animation = sprite->getCurrentAnimation();
    // Without an animation the quad keeps its former corners.
    if (!animation)
        return;
    Orvel::Vector2 centre, size;
    float a = 0.0f;
    Orvel::Rect uv;
    animation->projectCurrentFrame(sprite->getWorldPosition2D(), sprite->getWorldAngleZ(), sprite->getWorldScale2D(),
                                   centre, a, size, uv, false);
    const float hw = size.x * 0.5f, hh = size.y * 0.5f;
    const float cosA = std::cos(a), sinA = std::sin(a);
    // The corners at +hh lie on the star's own top, which every view shows at the top: the level's
    // y runs upwards, and the screens whose y runs downwards give the star a negative y scale,
    // which turns its top upwards again. The frame's first texture row is its picture's top row,
    // so it goes on those corners, and the creature stands upright wherever it is drawn. The fill
    // coordinate is the fill level at the top edge and one more at the bottom edge, so the fluid
    // rises from the creature's feet.
    const float s = mFillScroll;
    const float fTop = mFillLevel;
    const float fBottom = mFillLevel + 1.0f;
    const float x = uv.position.x, y = uv.position.y, rw = uv.size.x, rh = uv.size.y;
    // Turns the corner offset by the frame's angle before adding the centre: at a quarter turn,
    // (hw, 0) becomes (0, hw).
    auto vertex = [&](float ox, float oy, float u, float v, float fu, float fv)
    {
        return FillVertex{centre.x + ox * cosA - oy * sinA,
                          centre.y + ox * sinA + oy * cosA,
                          u,
                          v,
                          fu,
                          fv,
                          mTint.r,
                          mTint.g,
                          mTint.b,
                          mTint.a};
    };
    // Six entries hold four corners, the first and the last being stored twice.
    mFillQuad[0] = mFillQuad[1] = vertex(-hw, hh, x, y, s, fTop);
    mFillQuad[2] = vertex(-hw, -hh, x, y + rh, s, fBottom);
    mFillQuad[3] = vertex(hw, hh, x + rw, y, s + 1.0f, fTop);
    mFillQuad[4] = mFillQuad[5] = vertex(hw, -hh, x + rw, y + rh, s + 1.0f, fBottom);
}

void StarSeed::draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool /*debug*/, float /*lineWidth*/)
{
    if (!mVisible)
        return;
    _drawBGSprites(batch);
    if (layer != DL_Front)
        return;
    Orvel::Sprite* gnome = getForegroundSprite(mGnomeSpriteIndex);
    if (!gnome)
        return;
    // The gnome fills with fluid up to the share collected; the level eases toward it per frame.
    float target;
    if (mState == SEED_HATCHED)
        target = mFillDirection == FD_Down ? 2.0f : -2.0f;
    else
    {
        // With 3 of 4 collected the share is 0.75, so the target is 0.25 when filling down and
        // -0.25 when filling up. A goal of 0 or less counts as full and avoids the division.
        const float k = mParticlesToHatch > 0
            ? static_cast<float>(mParticlesCollected) / static_cast<float>(mParticlesToHatch)
            : 1.0f;
        target = mFillDirection == FD_Down ? 1.0f - k : k - 1.0f;
    }
    // Halves the remaining gap on each front draw, for example 1, 0.5, 0.25 towards a target of 0.
    // This must come before the gnome is drawn, so that the picture uses the new level.
    mFillLevel += (target - mFillLevel) * 0.5f;
    _drawFilledGnome(gnome);
}

} // namespace Dadez
