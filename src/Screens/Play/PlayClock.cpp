#include "Screens/Play/PlayClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Data/DadezConstants.h"

namespace Dadez
{

namespace PlayClock
{

int takeFixedSteps(float& accumulator, float dt)
{
    int steps = 0;
    accumulator += dt * DadezConstants::PhysicsUpdateScaleFactor;
    while (accumulator >= DadezConstants::PhysicsUpdateRate)
    {
        accumulator -= DadezConstants::PhysicsUpdateRate;
        ++steps;
    }
    return steps;
}

std::string formatPlayTime(float seconds)
{
    const int t = seconds > 0.0f ? static_cast<int>(std::min(seconds, 2.0e9f)) : 0;
    int minutes = 0;
    if (t >= 60)
        minutes = t > 59999 ? 1000 : t / 60;
    const int secs = std::min(59, t - 60 * (t / 60));
    char text[24];
    std::snprintf(text, sizeof(text), "%d:%02d", minutes, secs);
    return text;
}

BonusLimits bonusLimits(int requirementSeconds)
{
    BonusLimits limits;
    const float t = static_cast<float>(requirementSeconds);
    limits.oneStar = static_cast<int>(t * DadezConstants::BONUS_1_STAR_MULTIPLIER);
    limits.twoStars = static_cast<int>(t * DadezConstants::BONUS_2_STAR_MULTIPLIER);
    limits.threeStars = static_cast<int>(t * DadezConstants::BONUS_3_STAR_MULTIPLIER);
    return limits;
}

int bonusBlinkingSlot(int elapsedSeconds, int requirementSeconds)
{
    const BonusLimits limits = bonusLimits(requirementSeconds);
    const int ordered[3] = {limits.oneStar, limits.twoStars, limits.threeStars};
    for (int slot = 0; slot < 3; ++slot)
    {
        if (ordered[slot] - 3 < elapsedSeconds && elapsedSeconds <= ordered[slot])
            return slot;
    }
    return -1;
}

float bonusBlinkOpacity(float playTime, int limitSeconds)
{
    return (std::cos((playTime - static_cast<float>(limitSeconds - 3)) * 18.849556f) + 1.0f) * 0.25f + 0.5f;
}

int bonusTimeUnderPar(int parTime, float playTime)
{
    return std::min(static_cast<int>(static_cast<float>(parTime) - playTime), DadezConstants::MAX_SCORE_UNDER_PAR_TIME);
}

} // namespace PlayClock

} // namespace Dadez
