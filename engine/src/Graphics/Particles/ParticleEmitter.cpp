/*
 * Spawns particles at random within ranges that are set by hand or read from an XML file. update
 * turns elapsed time into a number of emissions, _emitOnce makes one ring of particles for each,
 * and the particle set moves and draws them. Loading by path goes through a callback to
 * _xmlFileLoaded, which shares _applyDocument with loadFromMemory. The range setters only assert
 * their limits, so the loader orders and clamps content before calling them. Nothing is emitted
 * until there is a texture and a positive spawn rate.
 */
#include "Graphics/Particles/ParticleEmitter.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Containers/Property.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "IO/XMLReader.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
// Used for 360 and above, which the angle setters refuse.
constexpr float kLargestAngle = 359.99f;
const char* const kTag = "Orvel";

// Leaves value untouched when the attribute is missing, so callers must test the result before
// using it.
bool readAttribute(xmlNodePtr element, const char* name, Property& value)
{
    if (!XML::hasAttribute(element, name))
        return false;
    value = Property(XML::getAttribute(element, name));
    return true;
}

// A (min, max) pair of an element: false when the first attribute is missing; a missing second
// attribute takes the first one's value.
bool readPair(xmlNodePtr element, const char* first, const char* second, float& a, float& b)
{
    Property value;
    if (!readAttribute(element, first, value))
        return false;
    a = value.asFloat();
    b = readAttribute(element, second, value) ? value.asFloat() : a;
    return true;
}

// Both vectors keep their old values when min is missing, so an incomplete element leaves the
// emitter's settings as they were. A lone min is used for both ends.
bool readVectorPair(xmlNodePtr element, Vector2& a, Vector2& b)
{
    Property value;
    if (!readAttribute(element, "min", value))
        return false;
    a = value.asVector2();
    b = readAttribute(element, "max", value) ? value.asVector2() : a;
    return true;
}

// Content may give a range backwards; the setters require min <= max.
void orderRange(const std::string& emitter, const char* what, float& a, float& b)
{
    if (a <= b)
        return;
    Logger::printf(kTag, Logger::LS_WARN, "Emitter [%s]: %s range %g..%g is reversed; swapped\n", emitter.c_str(), what,
                   static_cast<double>(a), static_cast<double>(b));
    std::swap(a, b);
}

// Limits the two ends separately and does not order them; ParticlesPerSecond 10 and -5 becomes 10
// and 0, and orderRange then makes it 0 to 10.
void clampNonNegative(const std::string& emitter, const char* what, float& a, float& b)
{
    if (a >= 0.0f && b >= 0.0f)
        return;
    Logger::printf(kTag, Logger::LS_WARN, "Emitter [%s]: negative %s clamped to 0\n", emitter.c_str(), what);
    a = std::max(a, 0.0f);
    b = std::max(b, 0.0f);
}

// The setters take angles in [0, 360) only.
void clampAngles(const std::string& emitter, const char* what, float& a, float& b)
{
    // Ordering comes first and the clamp keeps that order: 400 to -30 is swapped to -30 to 400 and
    // then limited to 0 to 359.99.
    orderRange(emitter, what, a, b);
    if (a >= 0.0f && a < 360.0f && b >= 0.0f && b < 360.0f)
        return;
    Logger::printf(kTag, Logger::LS_WARN, "Emitter [%s]: %s range %g..%g outside [0, 360); clamped\n", emitter.c_str(),
                   what, static_cast<double>(a), static_cast<double>(b));
    a = std::min(std::max(a, 0.0f), kLargestAngle);
    b = std::min(std::max(b, 0.0f), kLargestAngle);
}

} // namespace

// The draw is one of 10001 even steps and both ends can come up: for 2 to 4, a draw of 2500 gives
// 2.5.
float ParticleEmitter::randomInRange(float minValue, float maxValue)
{
    return minValue + (maxValue - minValue) * 0.0001f * static_cast<float>(std::rand() % 10001);
}

ParticleEmitter::ParticleEmitter(unsigned capacity)
    : mParticleSet(capacity)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // Leaves the parent's child list so that the parent does not keep a pointer to a destroyed
    // node.
    if (mParent)
        mParent->removeChild(this);
}

void ParticleEmitter::setSpeedRange(float minSpeed, float maxSpeed)
{
    // The assert vanishes in builds with NDEBUG, where a reversed range would be stored as given.
    assert(minSpeed <= maxSpeed && "minSpeed <= maxSpeed");
    mMinSpeed = minSpeed;
    mMaxSpeed = maxSpeed;
}

// _emitOnce uses this range instead of the plain speed range when mUseScreenSpeed is set.
void ParticleEmitter::setScreenSpeedRange(float minSpeed, float maxSpeed)
{
    assert(minSpeed <= maxSpeed && "minSpeed <= maxSpeed");
    mMinScreenSpeed = minSpeed;
    mMaxScreenSpeed = maxSpeed;
}

void ParticleEmitter::setMassRange(float minMass, float maxMass)
{
    assert(minMass <= maxMass && "minMass <= maxMass");
    mMinMass = minMass;
    mMaxMass = maxMass;
}

void ParticleEmitter::setAngleRange(float minAngle, float maxAngle)
{
    assert(minAngle <= maxAngle && "minAngle <= maxAngle");
    assert(minAngle >= 0 && minAngle < 360.0f && "minAngle >= 0 && minAngle < 360.0f");
    assert(maxAngle >= 0 && maxAngle < 360.0f && "maxAngle >= 0 && maxAngle < 360.0f");
    mMinAngle = minAngle;
    mMaxAngle = maxAngle;
}

void ParticleEmitter::setOmegaRange(float minOmega, float maxOmega)
{
    assert(minOmega <= maxOmega && "minOmega <= maxOmega");
    mMinOmega = minOmega;
    mMaxOmega = maxOmega;
}

void ParticleEmitter::setLifeTimeRange(float minLifeTime, float maxLifeTime)
{
    assert(minLifeTime <= maxLifeTime && "minLifeTime <= maxLifeTime");
    mMinLifeTime = minLifeTime;
    mMaxLifeTime = maxLifeTime;
}

void ParticleEmitter::setFadeTimeRange(float minFadeTime, float maxFadeTime)
{
    assert(minFadeTime <= maxFadeTime && "minFadeTime <= maxFadeTime");
    mMinFadeTime = minFadeTime;
    mMaxFadeTime = maxFadeTime;
}

void ParticleEmitter::setApexTimeSpan(float startApexTime, float endApexTime)
{
    assert(startApexTime <= endApexTime && "startApexTime <= endApexTime");
    mStartApexTime = startApexTime;
    mEndApexTime = endApexTime;
}

void ParticleEmitter::setParticlesPerSecond(float minPPS, float maxPPS)
{
    assert(minPPS <= maxPPS && "minPPS <= maxPPS");
    mMinPPS = minPPS;
    mMaxPPS = maxPPS;
    // Draws an interval at once, since update does not emit while mSpawnInterval is 0.
    _drawSpawnInterval();
}

// Ranges accumulate, and _emitOnce picks one with equal chance whatever its width. A spread across
// 0 needs two calls, such as 350 to 359.9 and 0 to 10.
void ParticleEmitter::addDirectionRangeDegrees(float minDir, float maxDir)
{
    assert(minDir <= maxDir && "minDir <= maxDir");
    assert(minDir >= 0 && minDir < 360.0f && "minDir >= 0 && minDir < 360.0f");
    assert(maxDir >= 0 && maxDir < 360.0f && "maxDir >= 0 && maxDir < 360.0f");
    mDirections.emplace_back(minDir * kDegreesToRadians, maxDir * kDegreesToRadians);
}

// A rate of 20 gives 0.05 seconds. A rate of 0 gives 0, which update reads as no emission, so it
// never divides by it.
void ParticleEmitter::_drawSpawnInterval()
{
    const float rate = randomInRange(mMinPPS, mMaxPPS);
    mSpawnInterval = rate > 0.0f ? 1.0f / rate : 0.0f;
}

void ParticleEmitter::update(float dt)
{
    // mEmissionsLeft of 0 means finished and a negative value means no limit. The texture check
    // also protects _emitOnce, which takes a remainder by the number of textures.
    if (mActive && mEmissionsLeft != 0 && mSpawnInterval != 0.0f && !mParticleTextures.empty())
    {
        mSpawnTimer += dt;
        if (mSpawnTimer / mSpawnInterval >= 1.0f)
        {
            // With an interval of 0.05 and a timer of 0.13 this gives 2 emissions and leaves 0.03
            // for the next update. The number is fixed before the loop; the intervals drawn inside
            // it take effect afterwards.
            const int emissions = static_cast<int>(mSpawnTimer / mSpawnInterval);
            mSpawnTimer -= static_cast<float>(emissions) * mSpawnInterval;
            for (int i = 0; i < emissions; ++i)
            {
                _emitOnce();
                _drawSpawnInterval();
                if (mEmissionsLeft >= 1 && --mEmissionsLeft == 0)
                    break;
                if (mSpawnInterval == 0.0f)
                    break;
            }
        }
    }
    mParticleSet.updateParticles(dt);
    // Added after the particles have moved, so this force acts from the next update on.
    // mHighestIndex is inclusive, and dead slots below it are skipped.
    const Vector2 gravity = mGravity * mGravityScale;
    for (int32_t i = 0; i <= mParticleSet.mHighestIndex; ++i)
    {
        Particle& particle = mParticleSet.mParticles[static_cast<size_t>(i)];
        if (particle.alive && particle.useGravity)
            particle.force += gravity;
    }
}

// The zone, spawn point and direction are drawn once and shared by the whole ring; speed, size,
// mass, lifetime and texture are drawn anew for each particle.
void ParticleEmitter::_emitOnce()
{
    const Vector2 worldPosition = getWorldPosition2D();
    const Vector2 worldScale = getWorldScale2D();
    // Without zones this default zone is used and the spawn point is the emitter's own position.
    EmitterZone zone;
    Vector2 spawn = worldPosition;
    if (!mZones.empty())
    {
        zone = mZones[static_cast<size_t>(std::rand()) % mZones.size()];
        // The distance is drawn evenly along the radius, not over the area, so points lie denser
        // near the centre.
        const float distance = zone.radius * 0.0001f * static_cast<float>(std::rand() % 10001);
        // The factor is two pi divided by 10000, so theta covers the full circle.
        const float theta = static_cast<float>(std::rand() % 10001) * 0.0006283185f;
        spawn = worldPosition
            + (Vector2(distance * std::cos(theta), distance * std::sin(theta)) + zone.position) * worldScale;
        // Before scaling, a rect of (40, 20) shifts the point by up to 20 either way in x and 10
        // in y, on top of the disc offset.
        const Vector2 half = zone.rect / 2.0f;
        const float rx = static_cast<float>(std::rand() % 10001) * (half.x * 2.0f * 0.0001f) - half.x;
        const float ry = static_cast<float>(std::rand() % 10001) * (half.y * 2.0f * 0.0001f) - half.y;
        spawn += Vector2(rx, ry) * worldScale;
    }
    float directionOffset = 0.0f;
    if (!mDirections.empty())
    {
        const auto& range = mDirections[static_cast<size_t>(std::rand()) % mDirections.size()];
        directionOffset = randomInRange(range.first, range.second);
    }
    const int ringCount = zone.ringparticles;
    for (int j = 0; j < ringCount; ++j)
    {
        const float speed
            = mUseScreenSpeed ? randomInRange(mMinScreenSpeed, mMaxScreenSpeed) : randomInRange(mMinSpeed, mMaxSpeed);
        const Vector2 apexSize
            = Vector2(randomInRange(mSizeMin.x, mSizeMax.x), randomInRange(mSizeMin.y, mSizeMax.y)) * worldScale;
        const Vector2 endSize = Vector2(randomInRange(mGrowToSizeMin.x, mGrowToSizeMax.x),
                                        randomInRange(mGrowToSizeMin.y, mGrowToSizeMax.y))
            * worldScale;
        const Vector2 startSize
            = Vector2(randomInRange(mStartSizeMin.x, mStartSizeMax.x), randomInRange(mStartSizeMin.y, mStartSizeMax.y))
            * worldScale;
        const float mass = randomInRange(mMinMass, mMaxMass);
        const float angle = randomInRange(mMinAngle, mMaxAngle);
        const float omega = randomInRange(mMinOmega, mMaxOmega);
        const float life = randomInRange(mMinLifeTime, mMaxLifeTime);
        const float fadeTime = randomInRange(mMinFadeTime, mMaxFadeTime);
        const int32_t textureIndex = static_cast<int32_t>(static_cast<size_t>(std::rand()) % mParticleTextures.size());

        // Spaces directions evenly: four particles leave at 0, 90, 180 and 270 degrees from
        // directionOffset.
        const float ringAngle = static_cast<float>(j) * kTwoPi / static_cast<float>(ringCount);
        Vector2 direction
            = transformVector(Vector2(std::cos(directionOffset + ringAngle), std::sin(directionOffset + ringAngle)));
        // The transform may change the length, so the vector is brought back to unit length before
        // the speed is applied.
        direction.normalize();
        const Vector2 velocity = direction * speed;

        Vector2 position = spawn;
        if (zone.ringradius > 0.0f)
        {
            // A single particle starts ringradius away along its own heading. In a larger ring the
            // start points depend on the ring angle alone and do not turn with directionOffset.
            if (ringCount < 2)
            {
                Vector2 unit = velocity;
                unit.normalize();
                position += unit * zone.ringradius;
            }
            else
                position += Vector2(zone.ringradius * std::cos(ringAngle), zone.ringradius * std::sin(ringAngle))
                    * worldScale;
        }

        int32_t index = -1;
        // The velocity is passed as a pair of points, the start and the start minus one velocity.
        // If the set does not take the particle, index is not used and the rest of the ring is
        // still tried.
        if (!mParticleSet.addParticle(mass, position, position - velocity, angle, apexSize, Vector2(), Vector2(), life,
                                      omega, textureIndex, index))
            continue;
        Particle& particle = mParticleSet.mParticles[static_cast<size_t>(index)];
        particle.useGravity = mUseGravity;
        particle.startSize = startSize;
        particle.endSize = endSize;
        particle.fadeOutTime = fadeTime;
        particle.apexStart = mStartApexTime;
        particle.apexEnd = mEndApexTime;
        particle.slerpStart = mSlerpStart;
        particle.slerpEnd = mSlerpEnd;
    }
}

void ParticleEmitter::draw(SpriteBatch* batch)
{
    // The copy holds a reference to each texture until the draw call returns.
    const std::vector<SharedPtr<Texture>> textures = mParticleTextures;
    mParticleSet.drawParticles(batch, textures, Color::White, 100);
}

void ParticleEmitter::loadFromXML(const std::string& path, const SharedPtr<Callback>& callback)
{
    // Stored before the read starts, because _xmlFileLoaded uses it. The emitter has to outlive
    // the read.
    mLoadCallback = callback;
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(this, &ParticleEmitter::_xmlFileLoaded),
                                            PropertyList(), PP_TRY_PLATFORM_VARIANTS);
}

void ParticleEmitter::_xmlFileLoaded(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    int32_t result = LR_NOT_READ;
    if (read->result == ResultCode_Success && read->buffer)
        result = _applyDocument(read->buffer, read->length);
    else
        Logger::printf(kTag, Logger::LS_ERROR, "Emitter file [%s] not found\n", read->path.c_str());
    // This callback frees the buffer, and clears the pointer so that the reader's struct does not
    // keep a dangling one. A null buffer is fine for delete[].
    delete[] read->buffer;
    read->buffer = nullptr;
    // The callback receives a pointer to a local, valid only during the call.
    if (mLoadCallback)
        mLoadCallback->invoke(&result);
}

int32_t ParticleEmitter::loadFromMemory(const void* data, size_t length)
{
    return _applyDocument(data, length);
}

// Settings missing from the document keep their present values, while zones, textures and
// directions are appended, so loading twice adds to them.
int32_t ParticleEmitter::_applyDocument(const void* data, size_t length)
{
    XMLDocument document(data, length, "Emitter");
    if (!document.isValid())
        return LR_NOT_AN_EMITTER;
    const xmlNodePtr root = document.getRoot();
    Property value;
    if (readAttribute(root, "name", value))
        setName(value.asString());
    // Read after the name attribute is applied, so the warnings below carry the new name.
    const std::string name = getName();
    if (readAttribute(root, "maxParticles", value) && value.asInt() > 0)
        mParticleSet.initParticles(static_cast<unsigned>(value.asInt()));
    if (readAttribute(root, "active", value))
        mActive = value.asInt() != 0;

    for (XMLDocument::Iterator child = document.getRootIterator().getChildIterator(); child.isValid(); ++child)
    {
        const std::string element = child.getNodeName();
        const xmlNodePtr node = child.getNode();
        if (element == "EmitterZones")
        {
            for (XMLDocument::NamedIterator zoneIt = child.getChildNamedIterator("EmitterZone"); zoneIt.isValid();
                 ++zoneIt)
            {
                EmitterZone zone;
                const xmlNodePtr zoneNode = zoneIt.getNode();
                if (readAttribute(zoneNode, "position", value))
                    zone.position = value.asVector2();
                if (readAttribute(zoneNode, "radius", value))
                    zone.radius = value.asFloat();
                if (readAttribute(zoneNode, "rect", value))
                    zone.rect = value.asVector2();
                if (readAttribute(zoneNode, "ringparticles", value))
                    zone.ringparticles = value.asInt();
                if (readAttribute(zoneNode, "ringradius", value))
                    zone.ringradius = value.asFloat();
                // _emitOnce loops over this count, so 0 would make the zone emit nothing.
                if (zone.ringparticles < 1)
                {
                    Logger::printf(kTag, Logger::LS_WARN, "Emitter [%s]: ringparticles %d raised to 1\n", name.c_str(),
                                   zone.ringparticles);
                    zone.ringparticles = 1;
                }
                mZones.push_back(zone);
            }
        }
        else if (element == "Textures")
        {
            for (XMLDocument::NamedIterator texture = child.getChildNamedIterator("Texture"); texture.isValid();
                 ++texture)
            {
                if (readAttribute(texture.getNode(), "path", value))
                    mParticleTextures.push_back(TextureManager::getManager()->getTexture(
                        value.asString(), SharedPtr<Callback>(), PP_TRY_PLATFORM_VARIANTS, false));
            }
        }
        else if (element == "Gravity")
        {
            if (readAttribute(node, "force", value))
            {
                // The flag is copied into a particle when it spawns, so particles already alive
                // are not switched over.
                mUseGravity = true;
                mGravity = value.asVector2();
            }
        }
        else if (element == "Particles")
        {
            // Counts emissions, not particles: a number of 10 with 8 ring particles can spawn 80.
            if (readAttribute(node, "number", value))
                mEmissionsLeft = value.asInt();
            for (XMLDocument::Iterator setting = child.getChildIterator(); setting.isValid(); ++setting)
                _applyRangeElement(setting, name);
        }
        else
            _applyRangeElement(child, name);
    }
    // Logged, but the load still succeeds; textures from an earlier load also satisfy this check.
    if (mParticleTextures.empty())
        Logger::printf(kTag, Logger::LS_ERROR, "Emitter [%s] lists no texture; it will emit nothing\n", name.c_str());
    return LR_LOADED;
}

// The range elements sit inside "Particles"; older files put some directly under the root.
void ParticleEmitter::_applyRangeElement(const XMLDocument::Iterator& child, const std::string& name)
{
    float a = 0.0f, b = 0.0f;
    {
        const std::string element = child.getNodeName();
        const xmlNodePtr node = child.getNode();
        if (element == "Size")
        {
            if (readVectorPair(node, mSizeMin, mSizeMax))
            {
                // The end size follows Size unless GrowToSize is given, so GrowToSize has to come
                // after Size in the file or it is overwritten.
                mGrowToSizeMin = mSizeMin;
                mGrowToSizeMax = mSizeMax;
            }
        }
        else if (element == "StartSize")
            readVectorPair(node, mStartSizeMin, mStartSizeMax);
        else if (element == "GrowToSize")
            readVectorPair(node, mGrowToSizeMin, mGrowToSizeMax);
        else if (element == "Directions")
        {
            for (XMLDocument::NamedIterator direction = child.getChildNamedIterator("Direction"); direction.isValid();
                 ++direction)
            {
                if (!readPair(direction.getNode(), "min", "max", a, b))
                    continue;
                clampAngles(name, "Direction", a, b);
                addDirectionRangeDegrees(a, b);
            }
        }
        else if (element == "Apex")
        {
            if (readPair(node, "start", "end", a, b))
            {
                orderRange(name, "Apex", a, b);
                setApexTimeSpan(a, b);
            }
        }
        else if (element == "SizeSlerp")
        {
            Property value;
            if (readAttribute(node, "start", value))
            {
                mSlerpStart = value.asInt() != 0;
                // Without an end attribute the end flag copies the start flag.
                mSlerpEnd = readAttribute(node, "end", value) ? value.asInt() != 0 : mSlerpStart;
            }
        }
        else if (readPair(node, "min", "max", a, b))
        {
            // An unknown element with a min attribute reaches this chain, matches nothing and is
            // ignored without a message.
            if (element == "Speed")
            {
                orderRange(name, "Speed", a, b);
                setSpeedRange(a, b);
            }
            else if (element == "ScreenSpeed")
            {
                orderRange(name, "ScreenSpeed", a, b);
                setScreenSpeedRange(a, b);
            }
            else if (element == "ParticlesPerSecond")
            {
                clampNonNegative(name, "ParticlesPerSecond", a, b);
                orderRange(name, "ParticlesPerSecond", a, b);
                setParticlesPerSecond(a, b);
            }
            else if (element == "Mass")
            {
                orderRange(name, "Mass", a, b);
                setMassRange(a, b);
            }
            else if (element == "Angle")
            {
                clampAngles(name, "Angle", a, b);
                setAngleRange(a, b);
            }
            else if (element == "Omega")
            {
                orderRange(name, "Omega", a, b);
                setOmegaRange(a, b);
            }
            else if (element == "LifeTime")
            {
                orderRange(name, "LifeTime", a, b);
                setLifeTimeRange(a, b);
            }
            else if (element == "FadeTime")
            {
                orderRange(name, "FadeTime", a, b);
                setFadeTimeRange(a, b);
            }
        }
    }
}

} // namespace Orvel
