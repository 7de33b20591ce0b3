#pragma once
// The stack of live screens and the queue of screen operations that changes it.
//
// Callers queue pushes and pops and release the queue, at once or behind transitions; the queue is
// applied at the start of a later update. Screens are built by registered factories, updated from the
// top down, drawn layer by layer from the bottom up and offered touches from the top down.

#include <list>
#include <map>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{
class GameScreen;
class Transition;

class ScreenManager
{
public:
    enum ScreenChangeMethod : int
    {
        SCM_RELEASED = 0,
        SCM_HELD = 1,
    };

    enum ScreenOperation : int
    {
        SO_PUSH = 0,
        SO_POP = 2,
        SO_FORCED_POP = 3,
    };

    enum DrawMode : int
    {
        DM_SCREENS = 1,
        DM_PRE_DRAW = 2,
        DM_POST_DRAW = 4,
        DM_TRANSITIONS = 8,
        DM_ALL = 15,
    };

    enum TransitionPhase : unsigned int
    {
        TP_STARTED = 0,
        TP_COVERING = 1,
        TP_COVERED = 2,
        TP_UNCOVERING = 3,
        TP_FINISHED = 4,
        TP_NONE_YET = 5,
    };

    enum TouchKind : int
    {
        TK_DOWN = 0,
        TK_MOVED = 1,
        TK_UP = 2,
    };

    struct ScreenOperationDetails
    {
        int kind = SO_PUSH;
        int count = 1;
        unsigned int screenId = 0;
        PropertyList parameters;
    };

    struct ScreenLoaderParameters
    {
        unsigned int screenId = 0;
        GameScreen* screen = nullptr;
    };

    struct TouchCallbackParameters
    {
        int kind = TK_DOWN;
        Vector2 position;
        Vector2 previousPosition;
        int fingerId = 0;
        bool consumed = false;
    };

    // Queueing and releasing screen changes.
    static void pushScreen(unsigned int screenId);
    static void pushScreen(unsigned int screenId, const PropertyList& parameters);
    static void popScreen(bool force);
    static void popAllScreens();
    static void beginScreenChanges(ScreenChangeMethod method);
    static void commitScreenChanges();
    static void commitScreenChanges(unsigned int transitionId, float length, const PropertyList& properties);
    static void commitScreenChanges(const std::vector<unsigned int>& transitionIds, float length,
                                    const PropertyList& properties);
    static void addScreenLoader(SharedPtr<Callback> loader, unsigned int key);

    // Frame entry points.
    static void update(float dt);
    static void draw(int mode);
    static void loadingOverlayUpdate(float dt);
    static void loadingOverlayDraw();

    // Overlays.
    static void initLoadingOverlay(unsigned int screenId);
    static void requestDestroyLoadingOverlay();
    static void _destroyLoadingOverlay();
    static void initDebugInfoOverlay(unsigned int screenId);
    static void destroyDebugInfoOverlay();
    static void recreateGraphicsContext();

    // Input, with positions as fractions 0..1 of the view.
    static void touchDown(int fingerId, Vector2 position);
    static void touchMoved(int fingerId, Vector2 position, Vector2 previous);
    static void touchUp(int fingerId, Vector2 position);
    static void accelerometerChanged(float x, float y, float z);

    // Queries.
    static GameScreen* peekTop();
    static GameScreen* getScreenAt(int index);
    static GameScreen* getScreenWithName(unsigned int screenId);
    static bool isScreenInQueue(unsigned int screenId);
    static bool isTransitioning();

    // Pops and deletes every stacked screen, removes both overlays and the running transitions,
    // empties the queue and forgets the factories and callbacks: the state at program start.
    static void reset();

    static std::vector<GameScreen*> mScreenStack;
    static std::vector<ScreenOperationDetails> mPrepList;
    static int mFlushMethod;
    static std::multimap<unsigned int, SharedPtr<Callback>> mLoaderFunctions;
    static std::vector<Transition*> mTransitions;
    static unsigned int mCurrentTransitionPhase;
    static GameScreen* mLoadingOverlay;
    static int mLoadingOverlayCount;
    static bool mShouldDestroyLoadingOverlay;
    static GameScreen* mDebugInfoOverlay;
    static bool mBackKeyPressed;
    static SharedPtr<Callback> mPreUpdateCallback;
    static SharedPtr<Callback> mPostUpdateCallback;
    static SharedPtr<Callback> mPreDrawCallback;
    static SharedPtr<Callback> mPostDrawCallback;
    static SharedPtr<Callback> mTouchFirstResponderCallback;
    static unsigned int mLayerCount;

private:
    // Applies the queue; true when it stopped early because a loading thread was started.
    static bool _goFlush();
    static void _pushScreen(GameScreen* screen);
    static void _popScreen(bool force);
    static GameScreen* _buildScreen(unsigned int screenId);
    static void _updateOverlay(GameScreen* overlay, float dt);
    static void _advanceTransitions(float dt, GameScreen* top);
    static void _deleteTransitions();
    static void _announcePhase(unsigned int phase);
    static bool _offerToFirstResponder(TouchCallbackParameters& touch);
    template <typename Deliver>
    static void _walkInput(Deliver deliver);
};
} // namespace Orvel
