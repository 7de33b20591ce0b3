#pragma once
// The abstract base of every screen that the screen manager stacks.

#include "ActionTimeline.h"
#include "Containers/PropertyList.h"
#include "Math/Vector2.h"

namespace Orvel
{
class WidgetManager;

class GameScreen
{
public:
    explicit GameScreen(unsigned int screenId);
    virtual ~GameScreen();

    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // Replaces loadPropertyList and enter for a screen whose shouldLoadAsync() is true.
    virtual void beginAsyncEnter(PropertyList& parameters);
    virtual void enter() = 0;
    // Runs the loading actions; called instead of update while the screen is still loading.
    virtual void loading(float dt);
    virtual void exit() = 0;
    // Rebuilds the objects that belong to one graphics context (framebuffers, vertex arrays).
    virtual void recreateGraphicsContext();
    virtual void beingStacked();
    virtual void regainedTop();
    virtual void update(float dt, bool isTop) = 0;
    virtual void draw(int layer) = 0;
    virtual void loadPropertyList(const PropertyList& parameters);
    virtual void touchDown(int fingerId, Vector2 position);
    virtual void touchMoved(int fingerId, Vector2 position, Vector2 previous);
    virtual void touchUp(int fingerId, Vector2 position);
    virtual void touchLost(int fingerId);
    virtual void backKeyPressed();
    virtual void accelerometerChanged(float x, float y, float z);
    virtual void pause(bool paused);
    virtual bool consumesInput();
    virtual void notifyTransitionPhaseChange(unsigned int phase);
    virtual bool shouldLoadAsync();

    // True while the loading actions still hold at least one unit.
    bool isStillLoading() const;

    unsigned int mScreenName;
    bool mIsLeaving = false;
    bool mPopAllowed = true;
    bool mUpdateScreensBelow = true;
    bool mPaused = false;
    WidgetManager* mWidgetMgr = nullptr;
    bool mHoldTransition = false;
    bool mReadyForTransition = false;
    ActionConcurrent mLoadingActions;
    ActionTimeline mActionTimeline;
};
} // namespace Orvel
