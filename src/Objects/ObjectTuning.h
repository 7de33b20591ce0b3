#pragma once

// Tuning values of the level objects that the game's shared constants (Data/DadezConstants.h) do
// not hold: the goal door's need, angles and the objects' sound groups.

namespace Dadez::ObjectTuning
{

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
