// What the play screen asks of the results screen (531) and its floating portal. The results screen
// implements it; the play screen finds it on the stack by id and talks to it only through this, so
// the two screens are built and tested apart.
#pragma once

#include <string>

#include "Containers/PropertyList.h"
#include "Math/Vector2.h"

namespace Dadez
{

class ResultsPortalLink
{
public:
    virtual ~ResultsPortalLink() = default;

    // The play ended: 0 won, 1 lost (no goal fluid left, requirements failed), 2 lost (a converter
    // broke).
    virtual void gameEnded(int state) = 0;
    // The play ended lost by a rule of the challenge itself (its additional requirements failed), not
    // by its water: the loss is explained as such. Called after gameEnded.
    virtual void lostByChallengeRule() = 0;
    // A failed drop shown on the portal's meter.
    virtual void addFluidToMeter(bool success) = 0;
    // The level is played again or skipped: the portal goes back to its waiting state.
    virtual void resetAfterLevelSkip() = 0;
    // Puts the floating portal over the level (true) or into the results view (false).
    virtual void setPortalToWorld(bool toWorld) = 0;
    // Where the level's goal portal shows on the screen (0..1, y down), its clamped position and its
    // scale.
    virtual void setPortalScreenPositions(const Orvel::Vector2& position, float scale, const Orvel::Vector2& clamped)
        = 0;
    // Keeps a screen position (0..1) where the floating portal can be seen whole.
    virtual Orvel::Vector2 screenClampWorldPosition(const Orvel::Vector2& position, float scale) = 0;
    // Draws the floating portal into the play screen's frame.
    virtual void drawFloatingPortal() = 0;
    // The results of a won level (the play screen's results list).
    virtual void updateUI(const Orvel::PropertyList& results) = 0;
    // A collectible was picked up after the level was won.
    virtual void gotCollectibleAfterLevelComplete(const std::string& name) = 0;
    // The portal button over the floating portal was tapped.
    virtual void startSkeletonTapAnimation() = 0;
    // Empties the results flow's queued actions.
    virtual void clearFlowTrack() = 0;
};

} // namespace Dadez
