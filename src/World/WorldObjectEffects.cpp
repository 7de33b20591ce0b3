// Effects the level's switches and vacuums show: mist puffs at pressed switches, three pulse rings
// when a flip switch turns on, acid smoke and sparks at switches acid corrupted (each step at the
// pressed ones, and on the ambient timers at every corrupted one and the objects wired to it), and
// the loop requests of a vacuum drinking water or swallowing cloud.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Objects/InteractiveObject.h"
#include "Objects/Switch.h"
#include "Objects/WindGenerator.h"
#include "World/World.h"
#include "World/WorldEffectRandom.h"

namespace Dadez
{

namespace
{

using EffectRandom::add;
using EffectRandom::spin;
using EffectRandom::uniform;

constexpr int kMistTexture = 36;
constexpr int kPulseTexture = 55; // two pulse rings: 55 and 56
constexpr float kPulseLife = 1.25f;
constexpr float kPulseGrowth = 3.0f;
const Orvel::Vector2 kAcidEffectSize(3.0f, 3.0f);
constexpr float kCorruptSmokeLifeMin = 3.0f;
constexpr float kCorruptSmokeLifeMax = 3.5f;
constexpr float kAmbientSmokeLifeMin = 4.0f;
constexpr float kAmbientSmokeLifeMax = 5.0f;
constexpr float kDrinkSpraySpeed = 0.2f;
constexpr int kDrinkSprays = 3;
// Timers count in whole steps of float time: a delay is over when less than this is left.
constexpr float kTimerSlack = 1e-5f;

// An offset of up to 2 units on each axis.
Orvel::Vector2 sparkOffset()
{
    return EffectRandom::offset(2.0f);
}

// Calls visit(switch) for every switch of the level that acid corrupted.
template <typename Visit>
void forEachCorruptedSwitch(const std::vector<std::unique_ptr<WorldObject>>& objects, Visit&& visit)
{
    for (const auto& record : objects)
    {
        const auto* corrupted = dynamic_cast<const Switch*>(record->mObject.get());
        if (corrupted != nullptr && corrupted->isBroken())
            visit(*corrupted);
    }
}

// Counts a running timer down by one step; true when it ran out (it is then idle, below 0).
bool runOut(float& timer, float step)
{
    if (timer < 0.0f)
        return false;
    timer -= step;
    if (timer > kTimerSlack)
        return false;
    timer = -1.0f;
    return true;
}

} // namespace

void World::_resetObjectEffects()
{
    mSwitchAnims.clear();
    mAmbientSmokeTimer = -1.0f;
    mAmbientSparksTimer = -1.0f;
    mAmbientSmokeRuns = 0;
    mAmbientSparksRuns = 0;
}

bool World::_isLevelSwitch(const Switch* candidate) const
{
    for (const WorldObject* record : mSwitches)
    {
        if (record->mObject.get() == candidate)
            return true;
    }
    return false;
}

void World::_noteSwitchChange(Switch* changed, int event)
{
    if (changed != nullptr && event == 0 && changed->mSwitchType == Switch::ST_Flip)
        mSwitchAnims[changed] = SwitchAnimInfo();
    // The switch loop falls silent with the last switch released.
    if (event == 1 && mObjectWorld && mObjectWorld->getPressedSwitches().empty() && mSwitchSound
        && mSwitchSound->getState() == Orvel::SoundEffectInstance::STATE_PLAYING)
        mSwitchSound->pause();
}

void World::_updateAmbientEmitters(float step)
{
    if (runOut(mAmbientSmokeTimer, step))
        _spawnAmbientSmoke();
    if (runOut(mAmbientSparksTimer, step))
        _spawnAmbientSparks();
    if (mAmbientSmokeTimer < 0.0f)
        mAmbientSmokeTimer = AMBIENT_SMOKE_DELAY;
    if (mAmbientSparksTimer < 0.0f)
        mAmbientSparksTimer = uniform(AMBIENT_SPARKS_DELAY_MIN, AMBIENT_SPARKS_DELAY_MAX);
}

void World::_spawnAmbientSmoke()
{
    ++mAmbientSmokeRuns;
    if (!mSmokeParticles)
        return;
    forEachCorruptedSwitch(mObjects,
                           [&](const Switch& corrupted)
                           {
                               const float s = 3.0f + 0.0002f * float(std::rand() % 10001);
                               const Orvel::Vector2 size(s, s);
                               spawnAcidSmoke(*mSmokeParticles, corrupted.getWorldPosition2D(), kAmbientSmokeLifeMin,
                                              kAmbientSmokeLifeMax, size, false);
                               for (const InteractiveObject* connected : corrupted.mConnectedObjects)
                                   spawnAcidSmoke(*mSmokeParticles, connected->getWorldPosition2D(),
                                                  kAmbientSmokeLifeMin, kAmbientSmokeLifeMax, size, false);
                           });
}

void World::_spawnAmbientSparks()
{
    ++mAmbientSparksRuns;
    if (!mCrackleParticles)
        return;
    // The wired objects spark; the switch itself only smokes.
    forEachCorruptedSwitch(mObjects,
                           [&](const Switch& corrupted)
                           {
                               const int n = 1 + std::rand() % 3;
                               for (const InteractiveObject* connected : corrupted.mConnectedObjects)
                               {
                                   for (int i = 0; i < n; ++i)
                                       spawnAcidCrackle(*mCrackleParticles,
                                                        connected->getWorldPosition2D() + sparkOffset(),
                                                        kAcidEffectSize);
                               }
                           });
}

void World::_updatePressedSwitchEffects()
{
    if (!mObjectWorld)
        return;
    for (Switch* pressed : mObjectWorld->getPressedSwitches())
    {
        if (!_isLevelSwitch(pressed))
            continue;
        const Orvel::Vector2 at = pressed->getWorldPosition2D();
        if (!pressed->isBroken())
        {
            // Mist drifting off a working switch, one step in three.
            if (std::rand() % 3 != 0 || !mSplashParticles)
                continue;
            const float s = uniform(0.75f, 1.25f);
            const Orvel::Vector2 motion = EffectRandom::drift();
            const float life = uniform(0.75f, 1.25f);
            const float omega = spin(30, 59);
            const float angle = float(std::rand() % 360);
            add(*mSplashParticles, at, at - motion, angle, Orvel::Vector2(s, s), motion, life, omega, kMistTexture);
            continue;
        }
        if (pressed->isDead() || !mCrackleParticles || !mSmokeParticles)
            continue;
        // A corrupted switch still crackles and smokes, and so do the gears it drove.
        if (std::rand() % 25 == 0)
            spawnAcidCrackle(*mCrackleParticles, at + sparkOffset(), kAcidEffectSize);
        if (std::rand() % 30 == 0)
            spawnAcidSmoke(*mSmokeParticles, at + Orvel::Vector2(0.0f, 0.00025f * float(std::rand() % 10001)),
                           kCorruptSmokeLifeMin, kCorruptSmokeLifeMax, kAcidEffectSize, false);
        for (const InteractiveObject* connected : pressed->mConnectedObjects)
        {
            Orvel::Vector2 gear;
            if (!connected->getGearPosition(gear))
                continue;
            if (std::rand() % 25 == 0)
                spawnAcidCrackle(*mCrackleParticles, gear + sparkOffset(), kAcidEffectSize);
            if (std::rand() % 20 == 0)
                spawnAcidSmoke(*mSmokeParticles,
                               gear + Orvel::Vector2(0.0f, 2.0f + 0.0001f * float(std::rand() % 10001)),
                               kCorruptSmokeLifeMin, kCorruptSmokeLifeMax, kAcidEffectSize, false);
        }
    }
}

void World::_updateSwitchPulses(float step)
{
    const float width = mGrid ? 10.0f * std::fabs(mGrid->mAbsCellWidth) : 8.0f;
    auto pulseAt = [&](const Orvel::Vector2& at)
    {
        if (!mSplashParticles)
            return;
        if (Orvel::Particle* ring = add(*mSplashParticles, at, at, 0.0f, Orvel::Vector2(width, width), Orvel::Vector2(),
                                        kPulseLife, 0.0f, kPulseTexture + (std::rand() & 1)))
        {
            ring->useGravity = false;
            ring->endSize = Orvel::Vector2(kPulseGrowth * width, kPulseGrowth * width);
        }
    };
    std::vector<Switch*> finished;
    for (auto& [pulsing, anim] : mSwitchAnims)
    {
        if (anim.pulses >= SWITCH_PULSES || !_isLevelSwitch(pulsing))
        {
            finished.push_back(pulsing);
            continue;
        }
        anim.time += step;
        if (anim.time <= float(anim.pulses) / 3.0f)
            continue;
        anim.pulses = int(std::floor(anim.time * 3.0f)) + 1;
        pulseAt(pulsing->getWorldPosition2D());
        for (const InteractiveObject* connected : pulsing->mConnectedObjects)
        {
            if (connected->mPulse)
                pulseAt(connected->getWorldPosition2D());
        }
    }
    for (Switch* done : finished)
        mSwitchAnims.erase(done);
}

void World::_windGeneratorTookParticle(InteractiveObject& generator, const Orvel::Vector2& position, int fluid,
                                       bool consumed)
{
    if (consumed)
    {
        if (fluid != WorldDefs::FT_Water)
            return;
        // Water the fan drinks sprays out of its mouth within 35 degrees of its direction.
        const float theta
            = generator.getWorldAngleZ() + (0.007f * float(std::rand() % 10001) - 35.0f) * EffectRandom::kDegrees;
        const Orvel::Vector2 velocity = Orvel::Vector2(std::cos(theta), std::sin(theta)) * kDrinkSpraySpeed;
        if (mCrackleParticles)
        {
            for (int i = 0; i < kDrinkSprays; ++i)
                _spawnWaterSpray(*mCrackleParticles, position, velocity);
        }
        mVacuumDrinkRequest = true;
        return;
    }
    const auto* vacuum = dynamic_cast<const WindGenerator*>(&generator);
    if (vacuum != nullptr && vacuum->isVacuum() && fluid == WorldDefs::FT_Cloud)
        mVacuumCloudRequest = true;
}

void World::_fancuumDestroyed(const Orvel::Vector2& at)
{
    // A cloud of acid smoke 8 units across over the broken generator, crackling at every other puff.
    constexpr int kCorruptionSound = 50;
    for (int i = 0; i < DadezConstants::ACID_FANCUUMKILL_PARTICLES; ++i)
    {
        const float x = float(std::rand() % 10001) * 0.0008f - 4.0f;
        const float y = float(std::rand() % 10001) * 0.0008f - 4.0f;
        const Orvel::Vector2 point = at + Orvel::Vector2(x, y);
        if (mSmokeParticles)
            spawnAcidSmoke(*mSmokeParticles, point, 3.0f, 4.0f, kAcidEffectSize, false);
        if (i % 2 == 0 && mCrackleParticles)
            spawnAcidCrackle(*mCrackleParticles, point, kAcidEffectSize);
    }
    _playSound(kCorruptionSound);
}

} // namespace Dadez
