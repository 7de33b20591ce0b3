/*
 * Draws a results-screen ring that fills as drops are counted, with a second ring for overflow and
 * an acid sweep started by a bad drop. addDrop moves a target level at once and queues tweens and
 * sounds on a timeline; update runs that timeline, so the displayed level trails the target, and
 * then feeds the particles; draw turns the displayed values into swept circles. Level state and
 * particle effects are reached through MeterLevelEffects, which can be replaced, so the meter also
 * works with no level loaded.
 */
#include "Screens/Results/WaterMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BasicActions.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/ScreenCoord.h"
#include "Screens/Results/FloatingPortal.h"
#include "Utilities/SoundManager.h"
#include "World/World.h"

namespace Dadez
{

namespace
{

const Orvel::Vector2 kAcidParticleSize(13.0f, 13.0f);
constexpr float kCrackleInterval = 0.05f;
constexpr float kRingRadiusFactor = 1.05f;
constexpr float kAcidFrontRadiusFactor = 0.95f;
constexpr int kRingSegments = 16;
constexpr int kParticleLayer = 10;
constexpr float kSmokeRise = -10.0f;

constexpr const char* kBorderTexture = "/Dadez/Textures/portal_border.webp";
constexpr const char* kWaterMeterTexture = "/Dadez/Textures/portal_watermeter.webp";
constexpr const char* kWaterOverflowTexture = "/Dadez/Textures/portal_watermeter_overflow.webp";
constexpr const char* kAcidMeterTexture = "/Dadez/Textures/portal_acidmeter.webp";
constexpr const char* kAcidOverflowTexture = "/Dadez/Textures/portal_acidmeter_overflow.webp";
constexpr const char* kCrackleTexture = "/Dadez/Textures/acid_crackle.png";
constexpr const char* kSmokeTexture = "/Dadez/Textures/acid_smoke.png";

float randomFraction()
{
    // Yields 0 to 1 with both ends included, in steps of 0.0001.
    return static_cast<float>(std::rand() % 10001) * 0.0001f;
}

// The level world as the meter sees it. The world has no acid effect pool of its own yet, so the
// burst is made here: one short crackle and one slower smoke puff at the sweep's front.
class LevelWorldEffects : public MeterLevelEffects
{
public:
    bool hasLevel() const override { return World::mInstance != nullptr; }
    int goalPreset() const override
    {
        const World* world = World::mInstance;
        // Falls back to 0 when there is no world or game state, which the meter's constructor
        // treats as a non-acid goal.
        return world != nullptr && world->mGameState ? static_cast<int>(world->mGameState->mPreset) : 0;
    }
    void spawnAcidBurst(Orvel::ParticleSet& particles, const Orvel::Vector2& front, const Orvel::Vector2& size) override
    {
        int32_t index = -1;
        // Shifts the crackle by at most half its size on either axis, so a 13 by 13 particle lands
        // within 6.5 of the front. The smoke is left unshifted.
        const Orvel::Vector2 jitter((randomFraction() - 0.5f) * size.x, (randomFraction() - 0.5f) * size.y);
        particles.addParticle(1.0f, front + jitter, front + jitter, randomFraction() * 360.0f, size,
                              Orvel::Vector2(0.0f, 0.0f), Orvel::Vector2(0.0f, 0.0f), 0.3f, 6.0f, 0, index);
        const float smokeLife = 2.0f + randomFraction();
        particles.addParticle(1.0f, front, front, 0.0f, size * 1.5f, Orvel::Vector2(0.0f, 0.0f),
                              Orvel::Vector2(0.0f, 0.0f), smokeLife, 1.0f, 1, index);
    }
    const std::vector<Orvel::SharedPtr<Orvel::Texture>>& effectTextures() override
    {
        if (!hasLevel())
        {
            // The function returns a reference, so the empty list has to be static to outlive the
            // call. The cache stays unfilled until a level exists.
            static const std::vector<Orvel::SharedPtr<Orvel::Texture>> none;
            return none;
        }
        if (mTextures.empty())
        {
            Orvel::TextureManager* textures = Orvel::TextureManager::getManager();
            mTextures.push_back(textures->getTexture(kCrackleTexture, Orvel::SharedPtr<Orvel::Callback>(),
                                                     Orvel::PlatformPolicy(0), false));
            mTextures.push_back(textures->getTexture(kSmokeTexture, Orvel::SharedPtr<Orvel::Callback>(),
                                                     Orvel::PlatformPolicy(0), false));
        }
        return mTextures;
    }

private:
    std::vector<Orvel::SharedPtr<Orvel::Texture>> mTextures;
};

// Not owned: whoever installs an object must keep it alive until another one, or null, is
// installed. Null brings back the built-in level world.
MeterLevelEffects* gInstalledEffects = nullptr;

Orvel::SharedPtr<Orvel::Texture> loadTexture(const std::string& path)
{
    if (path.empty())
        return Orvel::SharedPtr<Orvel::Texture>();
    return Orvel::TextureManager::getManager()->getTexture(path, Orvel::SharedPtr<Orvel::Callback>(),
                                                           Orvel::PlatformPolicy(0), false);
}

Orvel::Rect uvRectOf(const Orvel::Texture& texture)
{
    return Orvel::Rect(texture.minUV_.x, texture.minUV_.y, texture.maxUV_.x - texture.minUV_.x,
                       texture.maxUV_.y - texture.minUV_.y);
}

} // namespace

MeterLevelEffects& MeterLevelEffects::current()
{
    static LevelWorldEffects levelWorld;
    return gInstalledEffects != nullptr ? *gInstalledEffects : levelWorld;
}

void MeterLevelEffects::install(MeterLevelEffects* effects)
{
    gInstalledEffects = effects;
}

WaterMeter::WaterMeter(FloatingPortal& portal)
    : mPortal(portal)
    , mParticles(kParticleCount)
{
    // The tracks must exist before addDrop queues anything on them. Level, acid and sound have
    // separate tracks so that their actions need not wait for one another.
    for (int track = 0; track < 3; ++track)
        mTimeline.addTrack();
    MeterLevelEffects& level = MeterLevelEffects::current();
    // Decided once, at construction: a replacement for the effects has to be installed before this
    // point to influence which meter textures are loaded.
    const bool acidGoal = level.hasLevel() && level.goalPreset() == 1;
    mBorderPath = kBorderTexture;
    mMeterPath = acidGoal ? kAcidMeterTexture : kWaterMeterTexture;
    mOverflowPath = acidGoal ? kAcidOverflowTexture : kWaterOverflowTexture;
    mAcidPath = kAcidMeterTexture;
    mBorderTexture = loadTexture(mBorderPath);
    mMeterTexture = loadTexture(mMeterPath);
    mOverflowTexture = loadTexture(mOverflowPath);
    mAcidTexture = loadTexture(mAcidPath);
    _copyPortalPlacement();
}

void WaterMeter::_copyPortalPlacement()
{
    // Repeated on each draw so that the ring follows a moving or scaling portal. Bursts spawned in
    // update use the placement copied last. With scale 0.5 and a screen 1000 wide, the radius is
    // 525.
    mCentre = mPortal.getPosition();
    mPortalScale = mPortal.getScale();
    mRadius = mPortalScale * Orvel::ScreenCoord::sScreenSize.x * kRingRadiusFactor;
}

void WaterMeter::reset()
{
    mDisplayedLevel = 0.0f;
    mTargetLevel = 0.0f;
    // A negative value means no sweep has started; 0 to 1 is the sweep itself. This is what lets a
    // bad drop trigger acid again.
    mAcidProgress = -1.0f;
    // Queued tweens write to the level and acid fields, so they must go too, or they would move
    // the values just reset.
    mTimeline.clearActions();
    for (int32_t i = 0; i <= mParticles.mHighestIndex && i < static_cast<int32_t>(mParticles.mParticles.size()); ++i)
        if (mParticles.mParticles[static_cast<size_t>(i)].alive)
            mParticles.removeParticle(i);
    mSoundsPlayed = 0;
    mDropSoundsQueued = 0;
}

void WaterMeter::addDrop(bool good)
{
    if (mTargetLevel >= 2.0f)
        return;
    // A bad drop that arrives before the ring is full starts the acid sweep and adds nothing to
    // the level. Further bad drops are ignored, even after the sweep has ended, until reset. Once
    // the target reaches 1.0, bad drops raise the overflow like good ones.
    if (mTargetLevel < 1.0f && !good && !mAcidPath.empty())
    {
        if (mAcidProgress >= 0.0f)
            return;
        mAcidProgress = 0.0f;
        mTimeline.addActionToTrack(kTrackAcid, new Orvel::Action_FloatLerpTo(&mAcidProgress, 1.0f, 1.0f));
        return;
    }
    // Single-precision steps on purpose: twenty 0.05 steps end just above 1.0, so the overflow ring
    // takes the 21st to 30th drops in 0.1 steps.
    const bool filling = mTargetLevel <= 1.0f;
    const float step = filling ? 0.05f : 0.1f;
    const float tweenTime = filling ? 0.025f : 0.1f;
    mTargetLevel += step;
    // The tween aims at the absolute target, so drops arriving faster than the animation are still
    // counted in full and the display catches up in order.
    mTimeline.addActionToTrack(kTrackLevel, new Orvel::Action_FloatLerpTo(&mDisplayedLevel, mTargetLevel, tweenTime));
    // The count is not lowered when a sound plays, so this limits the sounds per reset, not those
    // waiting at one moment.
    if (mDropSoundsQueued < kMaxQueuedDropSounds)
    {
        mTimeline.addActionToTrack(
            kTrackSound,
            new Orvel::Action_Callback(Orvel::CreateMemberCallbackPtr(*this, &WaterMeter::_playMeterSound), nullptr));
        mTimeline.addActionToTrack(kTrackSound, new Orvel::Action_Delay(0.01f));
        ++mDropSoundsQueued;
    }
}

void WaterMeter::_playMeterSound(void*)
{
    ++mSoundsPlayed;
    // The last argument climbs with the level: 0.8 when empty, 1.15 at half, close to 1.5 when
    // nearly full. From 1.0 upwards the callback still counts but stays silent.
    if (mDisplayedLevel < 1.0f)
        Orvel::SoundManager::getInstancePtr()->playSoundFromGroup(kFillSoundGroup, 0.6f, 0.8f + 0.7f * mDisplayedLevel);
}

Orvel::Vector2 WaterMeter::acidFront(float progress) const
{
    // Progress 0 gives the point at centre y minus the radius, and 0.25 the point at centre x plus
    // the radius. The factor 0.95 keeps the front just inside the ring's 1.05.
    const float angle = progress * 2.0f * static_cast<float>(M_PI);
    const float radius = mPortalScale * Orvel::ScreenCoord::sScreenSize.x * kAcidFrontRadiusFactor;
    return Orvel::Vector2(mCentre.x + radius * std::sin(angle), mCentre.y - radius * std::cos(angle));
}

void WaterMeter::_spawnAcidBurst()
{
    MeterLevelEffects& level = MeterLevelEffects::current();
    if (level.hasLevel())
        level.spawnAcidBurst(mParticles, acidFront(mAcidProgress), kAcidParticleSize);
}

void WaterMeter::update(float dt)
{
    // Runs first so that a burst below is placed at this frame's acid progress, and none is
    // spawned once the sweep has reached 1.
    mTimeline.execute(dt);
    if (mAcidProgress >= 0.0f && mAcidProgress < 1.0f)
    {
        mCrackleTimer += dt;
        if (mCrackleTimer > kCrackleInterval)
        {
            // The excess is dropped, so one update spawns at most one burst: with a dt of 0.02,
            // every third update does.
            mCrackleTimer = 0.0f;
            _spawnAcidBurst();
        }
    }
    mParticles.updateParticles(dt);
    for (int32_t i = 0; i <= mParticles.mHighestIndex && i < static_cast<int32_t>(mParticles.mParticles.size()); ++i)
    {
        Orvel::Particle& particle = mParticles.mParticles[static_cast<size_t>(i)];
        // Added after updateParticles, so the push first counts in the next update. It applies to
        // crackles and smoke alike.
        if (particle.alive)
            particle.force.y += kSmokeRise;
    }
}

void WaterMeter::draw(Orvel::SpriteBatch& batch)
{
    _copyPortalPlacement();
    const Orvel::Color white = Orvel::Color::White;
    if (mBorderTexture)
        batch.drawQuad(mBorderTexture, mCentre, 0.0f, Orvel::Vector2(2.0f * mRadius, 2.0f * mRadius), white);
    // Without the meter texture there is no UV rect for the rings, and the particles are skipped
    // as well.
    if (!mMeterTexture)
        return;
    const Orvel::Rect uv = uvRectOf(*mMeterTexture);
    // The level is split over two rings: 0.4 sweeps 0.4 of the meter, while 1.3 draws the meter
    // full and 0.3 of the overflow on top.
    batch.drawSweptCircle(mMeterTexture, mCentre, mRadius, uv, white, kRingSegments, std::min(mDisplayedLevel, 1.0f));
    if (mDisplayedLevel > 1.0f && mOverflowTexture)
        batch.drawSweptCircle(mOverflowTexture, mCentre, mRadius, uv, white, kRingSegments,
                              std::min(mDisplayedLevel, 2.0f) - 1.0f);
    // Drawn after both rings, so it covers them. A finished sweep stays as a full circle until
    // reset.
    if (mAcidProgress > 0.0f && !mAcidPath.empty() && mAcidTexture)
        batch.drawSweptCircle(mAcidTexture, mCentre, mRadius, uv, white, kRingSegments, mAcidProgress);
    MeterLevelEffects& level = MeterLevelEffects::current();
    if (level.hasLevel())
    {
        const std::vector<Orvel::SharedPtr<Orvel::Texture>>& textures = level.effectTextures();
        if (!textures.empty())
            mParticles.drawParticles(&batch, textures, white, kParticleLayer);
    }
}

} // namespace Dadez
