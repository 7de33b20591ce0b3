/*
 * Moves fluid into and out of a level through a mouth, in kinds chosen by SpoutType. Open and
 * touch spouts take entries from a queue at a steady rate and spawn them in the solver, a drain
 * swallows what touches it, and a connected drain hands particles to linked spouts or a generator
 * through their addParticles. The queue, mOn and mMouthBlocked are shared by these paths: update
 * settles the last two before it emits, and addParticles consults them before it accepts more. A
 * particlinator also uses its queue, but shows feeding through sprites and an emitter.
 */
#include "Objects/Spout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Data/DadezConstants.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprites/Sprite.h"
#include "Text/StringHelper.h"
#include "Utilities/Logger.h"

#include "Objects/Generator.h"
#include "Objects/ObjectMath.h"
#include "Objects/ObjectTuning.h"

namespace Dadez
{

namespace
{

// Upper bound on queue entries, applied in addParticles.
constexpr size_t kMaxQueuedParticles = 1000000;

// A random fraction of rand() over 2^31, negated on an even chance.
float signedRandomFraction()
{
    float value = static_cast<float>(std::rand()) / 2147483648.0f;
    if (std::rand() % 100 <= 49)
        value = -value;
    return value;
}

// Splitting on single spaces gives empty pieces where spaces repeat; dropping them keeps word
// positions aligned between lists.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& word : Orvel::StringHelper::split(text, ' '))
    {
        if (!word.empty())
            out.push_back(word);
    }
    return out;
}

// A missing property or a list that is too short gives an empty string, so the animation lists may
// be shorter than the sprite list.
std::string wordAt(const Orvel::PropertyList& properties, const char* key, size_t index)
{
    const Orvel::Property* p = properties.getValueForKey(key);
    if (!p)
        return std::string();
    const std::vector<std::string> list = words(p->asString());
    return index < list.size() ? list[index] : std::string();
}

} // namespace

Spout::Spout(const Orvel::Vector2& position, float angle, const Orvel::Vector2& scale)
    : InteractiveObject(position, angle, scale, true, false)
{
    mInteractiveType = IT_Spout;
}

Spout::~Spout()
{
    // The parent was given a plain pointer by addChild, so the emitter is detached before the
    // unique_ptr frees it.
    if (mEmitter && mEmitter->getParent())
        mEmitter->getParent()->removeChild(mEmitter.get());
}

// ---- properties ----

void Spout::setProperties(const Orvel::PropertyList& properties)
{
    InteractiveObject::setProperties(properties);
    if (const Orvel::Property* p = properties.getValueForKey("SpoutType"))
    {
        // The kind is settled before the rest because the queue set-up below calls addParticles,
        // which tests both mSpoutType and mOn. An unrecognised word makes a connected drain.
        const std::string word = Orvel::StringHelper::toLower(p->asString());
        if (word == "openspout")
            mSpoutType = ST_OpenSpout;
        else if (word == "touchspout")
            mSpoutType = ST_TouchSpout;
        else if (word == "drain")
            mSpoutType = ST_Drain;
        else if (word == "particlinator")
            mSpoutType = ST_Particlinator;
        else
            mSpoutType = ST_ConnectedDrain;
        // A touch spout starts off and waits for a finger; the other kinds start on and do not
        // take touches.
        mOn = mSpoutType != ST_TouchSpout;
        mInteractive = mSpoutType == ST_TouchSpout;
    }
    // Angles are given in degrees in the level and held in radians: 90 becomes about 1.5708.
    if (const Orvel::Property* p = properties.getValueForKey("ExpulsionAngle"))
        mExpulsionAngle = p->asFloat() * 0.017453292f;
    if (const Orvel::Property* p = properties.getValueForKey("ExpulsionAngleVariation"))
        mExpulsionAngleVariation = p->asFloat() * 0.017453292f;
    if (const Orvel::Property* p = properties.getValueForKey("ParticleSpeed"))
        mParticleSpeed = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("OffsetToMouth"))
        mMouthOffset = p->asVector2();
    if (const Orvel::Property* p = properties.getValueForKey("OffsetVariation"))
        mOffsetVariation = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("SprinklerWidth"))
        mSprinklerWidth = p->asFloat();
    if (const Orvel::Property* p = properties.getValueForKey("SprinklerSteps"))
        mSprinklerSteps = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("LegacySprinkler"))
        mLegacySprinkler = p->asInt() != 0;
    if (const Orvel::Property* p = properties.getValueForKey("NoCutHole"))
        mCutHole = p->asInt() == 0;
    if (const Orvel::Property* p = properties.getValueForKey("FluidTemperature"))
    {
        // An unknown word leaves the kind unchanged. This is read before the queue is set up,
        // which turns hot and cold into a particle temperature.
        const std::string word = Orvel::StringHelper::toLower(p->asString());
        if (word == "normal")
            mTemperatureKind = 0;
        else if (word == "hot")
            mTemperatureKind = 1;
        else if (word == "cold")
            mTemperatureKind = 2;
        else if (word == "any")
            mTemperatureKind = 3;
    }
    // Runs before ParticleQueueThreshold is read, so the first fill is tested against the
    // threshold held until then.
    _setUpQueue(properties);
    if (const Orvel::Property* p = properties.getValueForKey("ParticleQueueThreshold"))
        mQueueThreshold = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("ParticlesPerSecond"))
        mParticlesPerSecond = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("Goal"))
    {
        // A value of 0 does not clear a goal set earlier, and the preset is looked up only when
        // Goal itself is present.
        if (p->asInt() != 0)
            mGoal = true;
        if (const Orvel::Property* preset = properties.getValueForKey("GoalPreset"))
            mGoalPreset = preset->asString();
    }
    if (const Orvel::Property* p = properties.getValueForKey("ValveIndex"))
        mValveIndex = p->asInt();
    if (const Orvel::Property* p = properties.getValueForKey("DrainSprite"))
    {
        mDrainSprite = p->asInt();
        if (Orvel::Sprite* sprite = getForegroundSprite(mDrainSprite))
            sprite->mEventCallback = Orvel::CreateMemberCallbackPtr(*this, &Spout::_spriteEvent);
    }
    // Needs mMouthOffset, read above, to place the emitter.
    _setUpEmitter(properties);
    if (const Orvel::Property* p = properties.getValueForKey("AllowedFluids"))
        mAllowedFluids = readFluidTypes(p->asString());
    if (const Orvel::Property* p = properties.getValueForKey("BlockedFluids"))
        mBlockedFluids = readFluidTypes(p->asString());
    _setUpParticlinator(properties);
}

// Fills the queue from the level data. No NumberParticles, or -1, means an endless supply; a
// positive number is appended as a finite one; other values empty the queue only if it was
// endless. Without FluidType nothing changes.
void Spout::_setUpQueue(const Orvel::PropertyList& properties)
{
    const Orvel::Property* fluid = properties.getValueForKey("FluidType");
    if (!fluid)
        return;
    mFluidType = DadezConstants::stringToFluidType(fluid->asString());
    // Only hot and cold give a nonzero temperature; normal and any both start at 0.
    const float temperature = mTemperatureKind == 1 ? 4.0f : (mTemperatureKind == 2 ? -4.0f : 0.0f);
    const Orvel::Property* number = properties.getValueForKey("NumberParticles");
    int n = number ? number->asInt() : -1;
    if (!number || n == -1)
    {
        setInfiniteParticles(mFluidType, true, temperature);
        n = -1;
    }
    else if (n >= 1)
        addParticles(mFluidType, n, temperature);
    else if (mInfinite)
    {
        mInfinite = false;
        mQueue.clear();
    }
    if (mFluidType == OFT_Steam || mFluidType == OFT_Water)
        mParticlesLeft = n;
}

void Spout::_setUpEmitter(const Orvel::PropertyList& properties)
{
    const Orvel::Property* file = properties.getValueForKey("ParticleEmitter");
    if (!file)
        return;
    // The old emitter has to leave its parent before the assignment below destroys it, or the
    // parent would keep a dangling pointer.
    if (mEmitter && mEmitter->getParent())
        mEmitter->getParent()->removeChild(mEmitter.get());
    mEmitter = std::make_unique<Orvel::ParticleEmitter>(64);
    mEmitter->loadFromXML(file->asString(), Orvel::SharedPtr<Orvel::Callback>());
    addChild(mEmitter.get());
    mEmitter->setLocalPosition2D(mMouthOffset);
    const Orvel::Property* angle = properties.getValueForKey("EmitterAngle");
    mEmitter->setLocalAngleZ((angle ? angle->asFloat() : 180.0f) * ObjectTuning::kDegreesToRadians);
}

// Builds the pieces by position: the third sprite index goes with the third word of each animation
// list. The first piece matters most, since _spriteEvent watches for its break animation.
void Spout::_setUpParticlinator(const Orvel::PropertyList& properties)
{
    const Orvel::Property* sprites = properties.getValueForKey("ParticlinatorSprites");
    if (!sprites)
        return;
    const std::vector<std::string> indices = words(sprites->asString());
    for (size_t i = 0; i < indices.size(); ++i)
    {
        ParticlinatorPiece piece;
        // The %i format also reads octal and hexadecimal, so "010" gives 8 and "0x10" gives 16.
        // Text that is not a number falls back to sprite 0.
        if (std::sscanf(indices[i].c_str(), "%i", &piece.spriteIndex) != 1)
            piece.spriteIndex = 0;
        piece.idleAnimation = wordAt(properties, "IdleAnimation", i);
        piece.shootAnimation = wordAt(properties, "ShootAnimation", i);
        piece.breakAnimation = wordAt(properties, "BreakAnimation", i);
        if (Orvel::Sprite* sprite = getForegroundSprite(piece.spriteIndex))
            sprite->mEventCallback = Orvel::CreateMemberCallbackPtr(*this, &Spout::_spriteEvent);
        mParticlinatorPieces.push_back(piece);
    }
}

// ---- queue ----

bool Spout::addParticles(int fluidType, int count, float temperature)
{
    // A false result tells the sender that nothing was taken; _passOn then leaves the particle in
    // the solver.
    if (mShouldDestroy)
        return false;
    // The comparison relies on the order of the spout kinds in their enum. Only the present size
    // is tested, so one call may pass the threshold: with a threshold of 100 and 99 entries
    // queued, adding 50 gives 149.
    if (mSpoutType <= ST_ConnectedDrain
        && (!mOn || static_cast<int>(mQueue.size()) >= mQueueThreshold || mMouthBlocked))
        return false;
    if (mBeforeAddCallback)
    {
        // The local copy keeps the callback alive should the handler replace the member. The
        // handler may rewrite count, and setting it to 0 refuses the request.
        Orvel::SharedPtr<Orvel::Callback> callback = mBeforeAddCallback;
        SpoutBeforeAddParameters parameters{this, fluidType, count};
        callback->invoke(&parameters);
        count = parameters.count;
        if (count == 0)
            return false;
    }
    // An endless queue holds a single pattern entry, which must go before finite entries are
    // added, or it would be spawned as one extra particle.
    if (mInfinite)
    {
        mInfinite = false;
        mQueue.clear();
    }
    if (count <= 0)
        return true;
    // The queue never holds more than a million entries, whatever a level asks for.
    count = std::min(count, static_cast<int>(kMaxQueuedParticles - std::min(mQueue.size(), kMaxQueuedParticles)));
    // The inner minimum keeps the unsigned subtraction from wrapping when the queue is already at
    // the limit. With 999,990 entries queued, a request for 50 adds 10.
    mQueue.insert(mQueue.end(), static_cast<size_t>(count), QueueEntry{fluidType, temperature});
    // Each successful feed restarts the half second in which a particlinator shows its shooting
    // animation.
    mShootTimer = 0.5f;
    if (mSpoutType == ST_Particlinator && !mShootSoundPlayed)
    {
        mShootSoundPlayed = true;
        _playSound(ObjectTuning::kSoundParticlinatorFirstFeed);
    }
    return true;
}

// Endless supply is one entry that _emit reads again and again without popping. Turning it off
// leaves the queue empty, and either way earlier finite entries are lost.
void Spout::setInfiniteParticles(int fluidType, bool on, float temperature)
{
    mInfinite = on;
    mQueue.clear();
    if (on)
        mQueue.push_back(QueueEntry{fluidType, temperature});
}

// Gives the spout a block of whole percent numbers, which _passOn matches against a draw from 0 to
// 99. Probabilities 0.5 and then 0.25 give 0 to 49 and 50 to 74, so a draw of 75 or more picks no
// spout.
void Spout::addConnectedSpout(Spout* spout, float probability)
{
    const float fraction = probability >= 0.0f ? std::min(probability, 1.0f) : 0.0f;
    const int share = static_cast<int>(fraction * 100.0f);
    const int low = mConnectedRanges.empty() ? 0 : mConnectedRanges.back().second + 1;
    // A share of 0 gives a range whose end lies before its start; no draw matches it, and the next
    // spout begins at the same number.
    mConnectedRanges.emplace_back(low, low + share - 1);
    mConnectedSpouts.push_back(spout);
    // A touch spout fed by a drain begins empty, so that it gives out only what it receives.
    if (spout->mSpoutType == ST_TouchSpout)
        spout->setInfiniteParticles(OFT_Water, false, 0.0f);
}

void Spout::addGenerator(Generator* generator, bool link)
{
    mGenerators.push_back(generator);
    if (!generator->mAllowedFluids.empty())
    {
        mBlockedFluids.clear();
        for (int fluid : generator->mAllowedFluids)
        {
            if (fluid == OFT_Steam)
                mBlockedFluids.insert(OFT_Water);
            else if (fluid == OFT_Water)
                mBlockedFluids.insert(OFT_Steam);
        }
    }
    // With link set, the filters also travel the other way. Empty sets are not copied, so they do
    // not wipe the generator's own, and the temperature kind goes along only with a list of
    // allowed fluids.
    if (!link)
        return;
    if (!mAllowedFluids.empty())
    {
        generator->mAllowedFluids = mAllowedFluids;
        generator->mTemperatureRequirement = mTemperatureKind;
    }
    if (!mBlockedFluids.empty())
        generator->mBlockedFluids = mBlockedFluids;
}

bool Spout::hasGenerator(Generator* generator) const
{
    return std::find(mGenerators.begin(), mGenerators.end(), generator) != mGenerators.end();
}

bool Spout::removeGenerator(Generator* generator)
{
    auto it = std::find(mGenerators.begin(), mGenerators.end(), generator);
    if (it == mGenerators.end())
        return false;
    mGenerators.erase(it);
    return true;
}

void Spout::notifyObjectDestroyed(InteractiveObject* other)
{
    for (size_t i = 0; i < mConnectedSpouts.size(); ++i)
    {
        if (mConnectedSpouts[i] == other)
        {
            // Spouts and ranges are matched by index, so both entries go together. The remaining
            // ranges are not renumbered, and draws that fell in the removed one now match nothing.
            mConnectedSpouts.erase(mConnectedSpouts.begin() + static_cast<std::ptrdiff_t>(i));
            mConnectedRanges.erase(mConnectedRanges.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    mGenerators.erase(std::remove(mGenerators.begin(), mGenerators.end(), other), mGenerators.end());
}

void Spout::_warnNotOfKind(const char* role, int expected) const
{
    Orvel::Logger::printf("SPOUT", Orvel::Logger::LS_WARN,
                          "%s[ %s ]_INSTANCE( %p ) expected to be Type: %i when it's actually %i\n\tContains %li "
                          "particles to spawn\n",
                          role, mInfinite ? "Infinite" : "Finite", static_cast<const void*>(this), expected, mSpoutType,
                          static_cast<long>(mQueue.size()));
}

int Spout::getInfiniteSpoutFluidType() const
{
    if (mSpoutType != ST_OpenSpout)
    {
        _warnNotOfKind("OPEN", ST_OpenSpout);
        return -1;
    }
    // A finite open spout also answers -1, unlike a touch spout, which reports the front of its
    // queue either way.
    if (!mInfinite || mQueue.empty())
        return -1;
    return mQueue.front().fluidType;
}

int Spout::getTouchSpoutFluidType() const
{
    if (mSpoutType != ST_TouchSpout)
    {
        _warnNotOfKind("TOUCH", ST_TouchSpout);
        return -1;
    }
    return mQueue.empty() ? -1 : mQueue.front().fluidType;
}

// ---- the mouth ----

Orvel::Vector2 Spout::_rotatedMouthOffset() const
{
    // Scaling comes before rotation because the offset is given along the spout's own axes.
    return rotateVector(mMouthOffset * getWorldScale2D(), getWorldAngleZ());
}

// Gives the mouth pushed outward by distance along the line from the spout's position. With a
// world offset of length 3 and a distance of 2, the point lies 5 from the position. An offset of
// almost no length has no direction, so distance is then ignored.
Orvel::Vector2 Spout::getWorldMouthPosition(float distance) const
{
    const Orvel::Vector2 m = _rotatedMouthOffset();
    const float length = m.length();
    Orvel::Vector2 result = getWorldPosition2D() + m;
    if (length > 1e-8f)
        result += m * (distance / length);
    return result;
}

// Samples the mouth and its eight neighbours one cell apart; the first nonzero material blocks it
// and ends both loops.
void Spout::_updateMouthBlocked()
{
    const bool was = mMouthBlocked;
    mMouthBlocked = false;
    if (mWorld)
    {
        const Orvel::Vector2 mouth = getWorldMouthPosition(0.0f);
        const Orvel::Vector2 cell = mWorld->getCellSize();
        for (int j = -1; j <= 1 && !mMouthBlocked; ++j)
        {
            for (int i = -1; i <= 1 && !mMouthBlocked; ++i)
            {
                const Orvel::Vector2 point
                    = mouth + Orvel::Vector2(static_cast<float>(i) * cell.x, static_cast<float>(j) * cell.y);
                if (mWorld->getMaterialForPosition(point) != 0)
                    mMouthBlocked = true;
            }
        }
    }
    // The world is told only when the state flips, and only for touch spouts and endless open
    // ones.
    if (was != mMouthBlocked && mWorld && (mSpoutType == ST_TouchSpout || (mSpoutType == ST_OpenSpout && mInfinite)))
        mWorld->spoutMouthChanged();
}

// ---- the step ----

void Spout::update(float dt)
{
    InteractiveObject::update(dt);
    // The schedule overrides mOn, so it has to be applied before the emission test below.
    if (mSpoutType == ST_OpenSpout && !mTimeQueue.empty())
        mOn = mTimeQueue[static_cast<size_t>(mTimeQueueIndex)].on;
    // Other kinds do not refresh mMouthBlocked here and keep the value it has.
    if (mSpoutType == ST_OpenSpout || mSpoutType == ST_TouchSpout)
        _updateMouthBlocked();
    if (mOn && !mMouthBlocked)
        _emit(dt);
    if (mSpoutType == ST_Particlinator)
        _updateParticlinator(dt);
    _turnValve(dt);
    if (mEmitter)
        mEmitter->update(dt);
}

void Spout::_emit(float dt)
{
    // The fraction left over is carried to the next step, so the rate holds at any step length. At
    // 30 particles per second and a step of 1/60, each step adds 0.5 and a particle is due every
    // second step.
    mEmitAccumulator += static_cast<float>(mParticlesPerSecond) * dt;
    const int n = static_cast<int>(mEmitAccumulator);
    mEmitAccumulator -= static_cast<float>(n);
    for (int i = 0; i < n && !mQueue.empty(); ++i)
    {
        const QueueEntry entry = mQueue.front();
        // Drains and particlinators skip the spawn, so their entries are simply used up at the
        // same rate. A failed spawn ends the step with its entry still queued, and the remaining
        // particles due in this step are dropped.
        if ((mSpoutType == ST_OpenSpout || mSpoutType == ST_TouchSpout) && !_emitOne(entry, dt))
            return;
        if (!mInfinite)
        {
            if (entry.fluidType == OFT_Water)
                --mParticlesLeft;
            mQueue.pop_front();
        }
    }
}

float Spout::_sideOffset()
{
    float offset = mOffsetVariation != 0.0f ? mOffsetVariation * signedRandomFraction() : 0.0f;
    if (mSprinklerWidth == 0.0f)
        return offset;
    // Steps of 0 or 1 (or a legacy sprinkler of 0 steps) have no spread: every particle leaves from
    // the middle of the mouth.
    const int divisor = mLegacySprinkler ? mSprinklerSteps : mSprinklerSteps - 1;
    if (mSprinklerSteps <= 0 || divisor <= 0)
    {
        mSprinklerIndex = 0;
        return 0.0f;
    }
    // Spreads the steps evenly across the width and replaces the random offset. With width 40 and
    // 5 steps the offsets are -20, -10, 0, 10 and 20; a legacy sprinkler divides by 5 instead and
    // gives -20, -12, -4, 4 and 12, short of the far edge.
    offset = mSprinklerWidth * (static_cast<float>(mSprinklerIndex) / static_cast<float>(divisor) - 0.5f);
    mSprinklerIndex = (mSprinklerIndex + 1) % mSprinklerSteps;
    return offset;
}

// Pushes the last three spawned particles out of the new one's interaction radius, so that they do
// not start on top of each other. Up to three passes run, ending early when nothing moved.
void Spout::_clearSpawnPoint(const Orvel::Vector2& point)
{
    ObjectFluids* fluids = mWorld ? mWorld->getObjectFluids() : nullptr;
    for (int pass = 0; pass < 3; ++pass)
    {
        bool moved = false;
        for (ObjectParticle& recent : mRecentParticles)
        {
            if (!recent.isAlive())
                continue;
            // With no fluids the radius is 0 and no particle is moved.
            const float radiusSquared = fluids ? fluids->interactionRadiusSquared(recent.fluidType) : 0.0f;
            const Orvel::Vector2 d = point - *recent.position;
            const float distanceSquared = d.lengthSquared();
            if (distanceSquared >= radiusSquared)
                continue;
            const float distance = std::sqrt(distanceSquared);
            // Coinciding points have no direction between them, so a fixed axis stands in and
            // avoids a division by zero.
            const Orvel::Vector2 away = distance > 1e-8f ? d / distance : Orvel::Vector2(0.0f, 1.0f);
            // The minus sign turns the shift away from the spawn point and roughly doubles the
            // gap: a particle 3 away ends 6.001 away. Both positions move alike, so the distance
            // between them, and with it the implied speed, is unchanged.
            const Orvel::Vector2 shift = away * -(distance + 0.001f);
            *recent.position += shift;
            *recent.previousPosition += shift;
            moved = true;
        }
        if (!moved)
            break;
    }
}

bool Spout::_emitOne(const QueueEntry& entry, float dt)
{
    ObjectFluids* fluids = mWorld ? mWorld->getObjectFluids() : nullptr;
    if (!fluids)
        return false;
    const Orvel::Vector2 m = _rotatedMouthOffset();
    const float theta = getWorldAngleZ();
    const float jitter = mExpulsionAngleVariation != 0.0f ? mExpulsionAngleVariation * signedRandomFraction() : 0.0f;
    // The jitter turns only the flight direction. The side axis uses the angle without it, so the
    // sprinkler's line of spawn points stays straight.
    const float phi = theta + mExpulsionAngle + jitter;
    const float psi = theta + mExpulsionAngle;
    const Orvel::Vector2 side(-std::sin(psi), std::cos(psi));
    const Orvel::Vector2 spawn = getWorldPosition2D() + m + side * _sideOffset();
    _clearSpawnPoint(spawn);
    // The starting velocity is expressed through the previous position: a speed of 120 with a step
    // of 1/60 puts it 2 units behind the spawn point.
    const Orvel::Vector2 previous = spawn - Orvel::Vector2(std::cos(phi), std::sin(phi)) * (mParticleSpeed * dt);
    ObjectParticle added = fluids->addParticle(entry.fluidType, spawn, previous, entry.temperature);
    if (!added.position)
        return false;
    // Shifts the history by one, newest first, for _clearSpawnPoint; the oldest of the three drops
    // out.
    mRecentParticles[2] = mRecentParticles[1];
    mRecentParticles[1] = mRecentParticles[0];
    mRecentParticles[0] = added;
    _reportParticle(getWorldPosition2D() + m, entry.fluidType, entry.temperature);
    return true;
}

void Spout::_reportParticle(const Orvel::Vector2& position, int fluidType, float temperature)
{
    if (!mEmittedCallback)
        return;
    // Holding a second reference lets the handler replace or clear mEmittedCallback while it runs.
    Orvel::SharedPtr<Orvel::Callback> callback = mEmittedCallback;
    SpoutParticleParameters parameters{this, 1, position, fluidType, temperature, mMute};
    callback->invoke(&parameters);
}

void Spout::_updateParticlinator(float dt)
{
    if (mEmitter)
        mEmitter->mActive = mShootTimer > 0.0f;
    // Read before the timer is lowered, so the emitter and the sprites agree within one step.
    const bool shooting = mShootTimer > 0.0f;
    if (mShootTimer > 0.0f)
        mShootTimer -= dt;
    for (const ParticlinatorPiece& piece : mParticlinatorPieces)
        _playForegroundAnimationIfNew(piece.spriteIndex, shooting ? piece.shootAnimation : piece.idleAnimation);
}

void Spout::_turnValve(float dt)
{
    Orvel::Sprite* valve = getForegroundSprite(mValveIndex);
    if (!valve)
        return;
    // The valve turns between 0 and 135 degrees at 270 degrees per second, so a full turn takes
    // half a second. The clamp makes the last step land exactly on the target.
    const float target = mOn ? 2.3561945f : 0.0f;
    const float angle = valve->getLocalAngleZ();
    const float maxTurn = 4.712389f * dt;
    valve->setLocalAngleZ(angle + std::clamp(target - angle, -maxTurn, maxTurn));
}

void Spout::draw(Orvel::SpriteBatch* batch, DrawLayer layer, bool debug, float lineWidth)
{
    InteractiveObject::draw(batch, layer, debug, lineWidth);
    if (mEmitter)
        mEmitter->draw(batch);
}

// ---- fluid contact ----

void Spout::particleHasCollided(ObjectFluids& /*fluids*/, ObjectParticle& particle, int shape, bool& consumed)
{
    consumed = false;
    // A spout that is off is just a solid object, whatever its kind.
    if (!mOn)
    {
        _handleCollision(particle, shape);
        return;
    }
    // Cloud particles neither collide with a running spout nor get drained.
    if (particle.fluidType == OFT_Cloud)
        return;
    switch (mSpoutType)
    {
    case ST_Drain:
        consumed = true;
        return;
    case ST_ConnectedDrain:
        _passOn(particle, consumed);
        return;
    default:
        _handleCollision(particle, shape);
        return;
    }
}

// Offers the particle to one randomly drawn spout and then to the first generator. A spout that
// refuses ends the attempt with the particle left in the solver; if no spout is drawn, the
// generator alone decides.
void Spout::_passOn(ObjectParticle& particle, bool& consumed)
{
    const float alpha = getLocalAngleZ();
    // The report point lies on the spout's downward side: at angle 0 it is the world position
    // lowered by the local vertical scale.
    const Orvel::Vector2 reportPoint
        = getWorldPosition2D() + Orvel::Vector2(std::sin(alpha), -std::cos(alpha)) * getLocalScale2D().y;
    if (!mConnectedSpouts.empty())
    {
        const int r = std::rand() % 100;
        for (size_t i = 0; i < mConnectedSpouts.size(); ++i)
        {
            if (r < mConnectedRanges[i].first || r > mConnectedRanges[i].second)
                continue;
            if (!mConnectedSpouts[i]->addParticles(particle.fluidType, 1, particle.temperature))
                return;
            // Particles taken in are reported with fluid type -1, whereas emitted ones carry their
            // real type.
            _reportParticle(reportPoint, -1, particle.temperature);
            consumed = true;
            break;
        }
    }
    if (mGenerators.empty())
        return;
    if (!mGenerators.front()->addParticles(particle.fluidType, 1, particle.temperature))
        return;
    _reportParticle(reportPoint, -1, particle.temperature);
    consumed = true;
}

void Spout::_spriteEvent(void* data)
{
    auto* event = static_cast<Orvel::SpriteCallbackParameters*>(data);
    if (event->type != Orvel::AET_STOPPED || mParticlinatorPieces.empty() || !event->animation)
        return;
    // Only the end of the first piece's break animation destroys the spout; other animations and
    // pieces stopping are ignored.
    if (event->animation->getName() != mParticlinatorPieces.front().breakAnimation)
        return;
    mShouldDestroy = true;
    if (mWorld)
    {
        // The blast is sized by the longer side of the bounds and centred on the mouth.
        const Orvel::Vector2 size = mBounds.getSize();
        mWorld->explode(getWorldMouthPosition(0.0f), std::max(size.x, size.y), 4000.0f);
    }
}

// ---- touch ----

bool Spout::handleTouchDown(const Orvel::Vector2& /*worldPoint*/)
{
    _playSound(ObjectTuning::kSoundSpoutTouchDown);
    // Particles start with the next update, provided the mouth is open and the queue has entries.
    mOn = true;
    return true;
}

void Spout::handleTouchMoved(const Orvel::Vector2& /*worldPoint*/, const Orvel::Vector2& /*previous*/)
{
}

bool Spout::handleTouchUp(const Orvel::Vector2& /*worldPoint*/)
{
    _playSound(ObjectTuning::kSoundSpoutTouchUp);
    mOn = false;
    return false;
}

bool Spout::handleLostTouch()
{
    return true;
}

} // namespace Dadez
