// What the play screen asks of the world beyond the frame: the touch gate after a load or a
// replay, and the one-time achievement of a level won in one stroke.
#include "Data/DadezConstants.h"
#include "Data/GameSettings.h"
#include "Utilities/AchievementManager.h"
#include "World/World.h"

namespace Dadez
{

namespace
{
constexpr float kTouchGateDelay = 1.0f;
}

void World::allowTouches()
{
    mTouchEvents.clear();
    mTouchesAllowed = false;
    mTouchGateDelay = kTouchGateDelay;
}

void World::_updateTouchGate(float dt)
{
    if (mTouchGateDelay < 0.0f)
        return;
    mTouchGateDelay -= dt;
    if (mTouchGateDelay <= 0.0f)
    {
        mTouchGateDelay = -1.0f;
        mTouchesAllowed = true;
    }
}

void World::checkOneTimeAchievements()
{
    // One stroke that won the level of the single-cut achievement, in the main story.
    if (GameSettings::currentStoryline != 1000 || mConfidenceReported || mCutStrokeCount != 1)
        return;
    if (GameSettings::currentLevelPackIndex != DadezConstants::SINGLECUT_ACHIEVEMENT_LEVEL_PACK_INDEX
        || GameSettings::currentLevelIndex != DadezConstants::SINGLECUT_ACHIEVEMENT_LEVEL_INDEX)
        return;
    Orvel::AchievementManager::getInstancePtr()->reportAchievement("ACH_CONFIDENCE", 531, 100.0f, true);
    mConfidenceReported = true;
}

} // namespace Dadez
