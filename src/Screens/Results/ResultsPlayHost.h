// What the results screen and the floating portal ask of the story play screen below them: loading
// the next level or the same one again, its pause and reset buttons, its draw pause, unloading its
// level, the level's kind, writing the level's result and the results properties it hands over,
// and where its portal button stands. The play screen implements this; the results side finds it on
// the screen stack (screen 518) and does nothing when it is not there.
#pragma once

#include "Containers/PropertyList.h"
#include "Math/Vector2.h"

namespace Dadez
{

class ResultsPlayHost
{
public:
    virtual ~ResultsPlayHost() = default;

    virtual void nextLevel(bool skipped, bool fromMenu) = 0;
    virtual void replayLevel(bool fromMenu) = 0;
    virtual void setEnabledPauseAndReset(bool enabled) = 0;
    virtual void setIsDrawPause(bool paused) = 0;
    virtual void unloadLevel() = 0;
    virtual bool isBonusLevel() const = 0;
    virtual bool isGamePreset(int preset) const = 0;
    // True once the level being loaded (after nextLevel or replayLevel) has been built.
    virtual bool isWorldLoaded() const = 0;
    virtual void clearGameOver() = 0;
    // Writes the level's result, unlocks the next level and hands the results properties over
    // (Screen_ResultsPortal::updateUI).
    virtual void updateLevelResultsScreen() = 0;
    virtual void updateDatabase(bool won) = 0;
    virtual void checkAchievements() = 0;
    virtual Orvel::PropertyList getLevelResultsProperties() = 0;
    // Moves the portal button of the play screen to a point in screen units.
    virtual void setPortalButtonPosition(const Orvel::Vector2& point) = 0;
    // True on levels whose environment type is "xl_space".
    virtual bool isSpaceEnvironment() const = 0;

    // The stacked story play screen when it implements this, else the one a test installed, else null.
    static ResultsPlayHost* find();
    static void installForTests(ResultsPlayHost* host);
};

} // namespace Dadez
