// The play screen's arithmetic of time: how many fixed world steps a frame takes, the bonus-level
// clock's text, its star limits and the star slot that blinks before a limit passes, and the
// under-par bonus of a finished level.
#pragma once

#include <string>

namespace Dadez
{

namespace PlayClock
{

// Adds dt x PhysicsUpdateScaleFactor to the accumulator and takes every whole PhysicsUpdateRate
// out of it again; returns the number of steps taken. The remainder stays for the next frame.
int takeFixedSteps(float& accumulator, float dt);

// "M:SS" of the whole seconds of play: minutes (1000 beyond 59999 s), seconds with two digits.
std::string formatPlayTime(float seconds);

// The three time limits of a bonus level, whole seconds, for the one, two and three star ratings.
struct BonusLimits
{
    int oneStar = 0;
    int twoStars = 0;
    int threeStars = 0;
};
BonusLimits bonusLimits(int requirementSeconds);

// The star slot (0..2) that blinks during the last 3 s before its limit, or -1.
int bonusBlinkingSlot(int elapsedSeconds, int requirementSeconds);

// The opacity of a blinking slot: three blinks a second between 0.5 and 1.
float bonusBlinkOpacity(float playTime, int limitSeconds);

// The under-par seconds of a finished level, at most the scoring limit, negative over par.
int bonusTimeUnderPar(int parTime, float playTime);

} // namespace PlayClock

} // namespace Dadez
