#pragma once

// Tuning values of the level objects.

namespace Dadez::ObjectTuning
{

constexpr float kGravityMagnitude = 10.0f;
constexpr float kTouchSlopRadius = 4.5f;
constexpr float kMaxDragVelocity = 80.0f;
constexpr float kBrokenSwitchSpeedMultiplier = 2.5f;
constexpr float kSwitchGearRotationSpeedMultiplier = 0.3f;
constexpr float kSwitchMomentaryDefaultTimeout = 0.5f;
constexpr float kCollectibleTapDuration = 0.3f;
constexpr float kMomentaryDoorDuration = 1.0f;
constexpr float kCloudWaterMagnetTouchRadius = 200.0f;
// Particles a goal door needs, shared among its links.
constexpr int kDoorParticlesNeeded = 20;

constexpr float kPi = 3.14159265f;
constexpr float kDegreesToRadians = kPi / 180.0f;

// Sound groups.
constexpr int kSoundMotorLoop = 110;
constexpr int kSoundBrokenMotorLoop = 111;
constexpr int kSoundMotorImpact = 112;
constexpr int kSoundSwitchOn = 100;
constexpr int kSoundSwitchButtonUp = 101;
constexpr int kSoundSpoutTouchDown = 90;
constexpr int kSoundSpoutTouchUp = 91;
constexpr int kSoundParticlinatorFirstFeed = 350;

} // namespace Dadez::ObjectTuning
