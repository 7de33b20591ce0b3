// The ring gauge around the floating portal's window. Every drop the level's goal accepts adds to
// it: twenty drops fill the meter ring, ten more fill the overflow ring. A wrong drop before the ring
// is full starts the acid sweep instead, a ring that runs once around the gauge in a second while
// crackle and smoke run along its front. The meter follows the portal: it reads the portal's centre
// and scale at every draw.
#pragma once

#include <string>
#include <vector>

#include "ActionTimeline.h"
#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Math/Vector2.h"

namespace Orvel
{
class SpriteBatch;
class Texture;
} // namespace Orvel

namespace Dadez
{

class FloatingPortal;

// What the meter needs of the level in play: whether one exists, its goal preset, the acid burst
// put into the meter's particle pool, and the textures those particles are drawn with.
class MeterLevelEffects
{
public:
    virtual ~MeterLevelEffects() = default;
    virtual bool hasLevel() const = 0;
    // The level's goal preset (0 title character, 1 second character, 2 bonus); 0 without a level.
    virtual int goalPreset() const = 0;
    virtual void spawnAcidBurst(Orvel::ParticleSet& particles, const Orvel::Vector2& front, const Orvel::Vector2& size)
        = 0;
    // Empty: no particles are drawn.
    virtual const std::vector<Orvel::SharedPtr<Orvel::Texture>>& effectTextures() = 0;

    // The effects the meter uses: the level world's unless a test installed others.
    static MeterLevelEffects& current();
    static void install(MeterLevelEffects* effects); // null restores the level world's
};

class WaterMeter
{
public:
    static constexpr int kTrackLevel = 0;
    static constexpr int kTrackAcid = 1;
    static constexpr int kTrackSound = 2;
    static constexpr int kMaxQueuedDropSounds = 20;
    static constexpr int kParticleCount = 50;
    static constexpr unsigned kFillSoundGroup = 51;

    explicit WaterMeter(FloatingPortal& portal);
    WaterMeter(const WaterMeter&) = delete;
    WaterMeter& operator=(const WaterMeter&) = delete;

    void reset();
    void addDrop(bool good);
    void update(float dt);
    void draw(Orvel::SpriteBatch& batch);
    void _playMeterSound(void* unused);

    float displayedLevel() const { return mDisplayedLevel; }
    float targetLevel() const { return mTargetLevel; }
    float acidProgress() const { return mAcidProgress; }
    int soundsPlayed() const { return mSoundsPlayed; }
    int dropSoundsQueued() const { return mDropSoundsQueued; }
    const std::string& meterTexturePath() const { return mMeterPath; }
    const std::string& overflowTexturePath() const { return mOverflowPath; }
    const Orvel::ParticleSet& particles() const { return mParticles; }
    // Where the acid sweep's front lies on screen for a progress of 0..1.
    Orvel::Vector2 acidFront(float progress) const;

private:
    void _copyPortalPlacement();
    void _spawnAcidBurst();

    Orvel::Vector2 mCentre;
    float mPortalScale = 0.0f;
    float mRadius = 0.0f;
    float mCrackleTimer = 0.05f;
    std::string mBorderPath;
    std::string mMeterPath;
    std::string mOverflowPath;
    std::string mAcidPath;
    Orvel::SharedPtr<Orvel::Texture> mBorderTexture;
    Orvel::SharedPtr<Orvel::Texture> mMeterTexture;
    Orvel::SharedPtr<Orvel::Texture> mOverflowTexture;
    Orvel::SharedPtr<Orvel::Texture> mAcidTexture;
    float mDisplayedLevel = 0.0f;
    float mTargetLevel = 0.0f;
    float mAcidProgress = -1.0f;
    Orvel::ActionTimeline mTimeline;
    FloatingPortal& mPortal;
    Orvel::ParticleSet mParticles;
    int mSoundsPlayed = 0;
    int mDropSoundsQueued = 0;
};

} // namespace Dadez
