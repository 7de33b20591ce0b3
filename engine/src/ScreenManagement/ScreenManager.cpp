/*
 * Keeps a stack of owned GameScreens and drives them each frame. Push and pop calls only queue
 * requests in mPrepList; update() applies them through _goFlush() once mFlushMethod is
 * SCM_RELEASED and the loading thread is idle, then runs callbacks, overlays, screens from the top
 * down, and transitions. A running transition reopens the queue when it reports TP_COVERED, and
 * keeps touches away from the screens. The state is static and shared, so the queueing, update and
 * draw calls first ask ManagerThread whether they may go on.
 */
#include "ScreenManagement/ScreenManager.h"

#include <cassert>

#include "Graphics/Textures/TextureManager.h"
#include "OrvelGame.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenUnits.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Logger.h"
#include "Utilities/ManagerThread.h"
#include "Utilities/SoundManager.h"

namespace Orvel
{
std::vector<GameScreen*> ScreenManager::mScreenStack;
std::vector<ScreenManager::ScreenOperationDetails> ScreenManager::mPrepList;
// Gate in front of mPrepList. It starts open, so the first requests need no commit, but update()
// closes it after each flush that reaches the end of the queue. Later requests then wait for a
// commit, a beginScreenChanges(SCM_RELEASED) or a transition that reports TP_COVERED.
int ScreenManager::mFlushMethod = ScreenManager::SCM_RELEASED;
// Ordered by key, so _buildScreen asks loaders with lower keys first.
std::multimap<unsigned int, SharedPtr<Callback>> ScreenManager::mLoaderFunctions;
std::vector<Transition*> ScreenManager::mTransitions;
unsigned int ScreenManager::mCurrentTransitionPhase = ScreenManager::TP_NONE_YET;
GameScreen* ScreenManager::mLoadingOverlay = nullptr;
// Counts initLoadingOverlay calls that _destroyLoadingOverlay has not yet taken back; the overlay
// is deleted when this reaches 0.
int ScreenManager::mLoadingOverlayCount = 0;
bool ScreenManager::mShouldDestroyLoadingOverlay = false;
GameScreen* ScreenManager::mDebugInfoOverlay = nullptr;
bool ScreenManager::mBackKeyPressed = false;
SharedPtr<Callback> ScreenManager::mPreUpdateCallback;
SharedPtr<Callback> ScreenManager::mPostUpdateCallback;
SharedPtr<Callback> ScreenManager::mPreDrawCallback;
SharedPtr<Callback> ScreenManager::mPostDrawCallback;
SharedPtr<Callback> ScreenManager::mTouchFirstResponderCallback;
unsigned int ScreenManager::mLayerCount = 1;

namespace
{
const char* const kTag = "Orvel";

// The loading thread runs, or has ended but its context has not been handed back yet.
bool loadingThreadBusy()
{
    return OrvelGame::isLoadingThreadBusy();
}

// A popped screen usually leaves textures and sounds that nobody holds any more.
void _releaseUnusedResources()
{
    TextureManager::getManager()->memoryWarning(false);
    SoundManager::getInstancePtr()->optimize(false);
}

Vector2 toScreenUnits(Vector2 fraction)
{
    // With the initial 320 by 480 screen, a touch at (0.5, 0.25) becomes (160, 120).
    return screenUnitsOf(fraction);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Queueing

void ScreenManager::pushScreen(unsigned int screenId)
{
    pushScreen(screenId, PropertyList());
}

void ScreenManager::pushScreen(unsigned int screenId, const PropertyList& parameters)
{
    if (!ManagerThread::checkScreenManager("ScreenManager::pushScreen"))
        return;
    // Without a loader no screen could be built, so the request is dropped here and never enters
    // the queue.
    if (mLoaderFunctions.empty())
        return;
    ScreenOperationDetails details;
    details.kind = SO_PUSH;
    details.count = 1;
    details.screenId = screenId;
    details.parameters = parameters;
    mPrepList.push_back(details);
}

// An unforced pop is decided when the queue is applied, not here: _popScreen then checks
// mPopAllowed on whichever screen is on top at that moment.
void ScreenManager::popScreen(bool force)
{
    if (!ManagerThread::checkScreenManager("ScreenManager::popScreen"))
        return;
    ScreenOperationDetails details;
    details.kind = force ? SO_FORCED_POP : SO_POP;
    details.count = 1;
    mPrepList.push_back(details);
}

void ScreenManager::popAllScreens()
{
    if (!ManagerThread::checkScreenManager("ScreenManager::popAllScreens"))
        return;
    ScreenOperationDetails details;
    details.kind = SO_FORCED_POP;
    // The count is read at queueing time. If pops queued earlier shrink the stack before this
    // entry is applied, the surplus pops find it empty and return at once.
    details.count = static_cast<int>(mScreenStack.size());
    mPrepList.push_back(details);
}

void ScreenManager::beginScreenChanges(ScreenChangeMethod method)
{
    if (!ManagerThread::checkScreenManager("ScreenManager::beginScreenChanges"))
        return;
    mFlushMethod = method;
}

void ScreenManager::commitScreenChanges()
{
    if (!ManagerThread::checkScreenManager("ScreenManager::commitScreenChanges"))
        return;
    mFlushMethod = SCM_RELEASED;
}

void ScreenManager::commitScreenChanges(unsigned int transitionId, float length, const PropertyList& properties)
{
    commitScreenChanges(std::vector<unsigned int>{transitionId}, length, properties);
}

// Unlike the overload without arguments, this leaves mFlushMethod as it is. If the queue is held,
// it stays held until _advanceTransitions sees TP_COVERED, so the screens are exchanged in the
// middle of the transition and not at its start. Ids for which no factory builds a transition are
// skipped.
void ScreenManager::commitScreenChanges(const std::vector<unsigned int>& transitionIds, float length,
                                        const PropertyList& properties)
{
    if (!ManagerThread::checkScreenManager("ScreenManager::commitScreenChanges"))
        return;
    for (unsigned int id : transitionIds)
    {
        Transition* transition = TransitionLoader::createTransition(id);
        if (transition == nullptr)
            continue;
        mTransitions.push_back(transition);
        transition->setup(length, properties);
    }
    mCurrentTransitionPhase = TP_STARTED;
    _announcePhase(TP_STARTED);
}

void ScreenManager::addScreenLoader(SharedPtr<Callback> loader, unsigned int key)
{
    // Equal keys keep their insertion order in a multimap.
    mLoaderFunctions.emplace(key, loader);
}

// ---------------------------------------------------------------------------------------------------
// Frame

void ScreenManager::update(float dt)
{
    if (!ManagerThread::checkScreenManager("ScreenManager::update"))
        return;
    if (!mPrepList.empty() && mFlushMethod == SCM_RELEASED && !loadingThreadBusy())
    {
        const bool stoppedForLoadingThread = _goFlush();
        // The rest of a queue that waits for the loading thread stays released, so it is applied at
        // the first update after the thread has handed back.
        if (!stoppedForLoadingThread)
            mFlushMethod = SCM_HELD;
    }

    if (mShouldDestroyLoadingOverlay)
        _destroyLoadingOverlay();

    // This is tested after the flush because beginAsyncEnter may have set the loading thread going
    // a moment ago. While it runs, callbacks, screens and transitions stand still, and a pending
    // back key stays set until a later update gets past this point.
    if (OrvelGame::mLoadingThreadIsRunning.load(std::memory_order_acquire))
        return;

    if (mPreUpdateCallback)
        mPreUpdateCallback->invoke(&dt);

    // This pointer is used again after the screens have updated. Pushes and pops made by them are
    // only queued, so they cannot delete the top screen within this frame.
    GameScreen* top = peekTop();

    if (mBackKeyPressed)
    {
        mBackKeyPressed = false;
        if (top != nullptr)
            top->backKeyPressed();
    }

    _updateOverlay(mDebugInfoOverlay, dt);
    _updateOverlay(mLoadingOverlay, dt);

    for (int index = static_cast<int>(mScreenStack.size()) - 1; index >= 0; --index)
    {
        GameScreen* screen = mScreenStack[index];
        // A screen that is loading or paused is passed over with continue, so it never shields the
        // screens below. Only a screen that really updated can end the loop, through
        // mUpdateScreensBelow.
        if (screen->isStillLoading())
        {
            screen->loading(dt);
            continue;
        }
        if (screen->mPaused)
            continue;
        // The second argument is true for the top of the stack alone.
        screen->update(dt, index == static_cast<int>(mScreenStack.size()) - 1);
        if (!screen->mUpdateScreensBelow)
            break;
    }

    if (mPostUpdateCallback)
        mPostUpdateCallback->invoke(&dt);

    _advanceTransitions(dt, top);
}

void ScreenManager::_updateOverlay(GameScreen* overlay, float dt)
{
    if (overlay == nullptr)
        return;
    if (overlay->isStillLoading())
        overlay->loading(dt);
    else
        overlay->update(dt, true);
}

void ScreenManager::_advanceTransitions(float dt, GameScreen* top)
{
    if (mTransitions.empty())
        return;
    // The top screen can freeze the transitions at their present point until it sets
    // mReadyForTransition; no time is passed to them meanwhile.
    if (top != nullptr && top->mHoldTransition && !top->mReadyForTransition)
        return;

    // Only the first transition decides the phase. The others advance by the same dt, but their
    // results are ignored, and they are deleted together with the first even if they have not
    // finished.
    const unsigned int phase = mTransitions.front()->update(dt);
    for (std::size_t i = 1; i < mTransitions.size(); ++i)
        mTransitions[i]->update(dt);

    // Screens hear of a phase once, when it changes. This happens before the transitions are
    // deleted, so isTransitioning() still returns true inside the TP_FINISHED notification.
    if (phase != mCurrentTransitionPhase)
        _announcePhase(phase);

    // Opening the gate at TP_COVERED does not change the stack yet; the flush comes at the start
    // of a later update, once the loading thread is idle.
    if (phase == TP_FINISHED)
        _deleteTransitions();
    else if (phase == TP_COVERED)
        mFlushMethod = SCM_RELEASED;

    mCurrentTransitionPhase = phase;
}

void ScreenManager::_deleteTransitions()
{
    while (!mTransitions.empty())
    {
        delete mTransitions.back();
        mTransitions.pop_back();
    }
}

void ScreenManager::_announcePhase(unsigned int phase)
{
    for (int index = static_cast<int>(mScreenStack.size()) - 1; index >= 0; --index)
        mScreenStack[index]->notifyTransitionPhaseChange(phase);
}

void ScreenManager::draw(int mode)
{
    if (!ManagerThread::checkScreenManager("ScreenManager::draw"))
        return;
    if ((mode & DM_PRE_DRAW) && mPreDrawCallback)
        mPreDrawCallback->invoke(nullptr);

    if (mode & DM_SCREENS)
    {
        // Layers form the outer loop, so a higher layer of a lower screen covers a lower layer of
        // the screen above it. With screens A and B and two layers the order is A0, B0, A1, B1.
        for (unsigned int layer = 0; layer < mLayerCount; ++layer)
        {
            for (GameScreen* screen : mScreenStack)
                screen->draw(static_cast<int>(layer));
            if (mDebugInfoOverlay != nullptr)
                mDebugInfoOverlay->draw(static_cast<int>(layer));
            if (mLoadingOverlay != nullptr)
                mLoadingOverlay->draw(static_cast<int>(layer));
        }
    }

    if (mode & DM_TRANSITIONS)
    {
        // Going backwards draws the first transition last and therefore over the others.
        for (auto it = mTransitions.rbegin(); it != mTransitions.rend(); ++it)
            (*it)->draw();
    }

    if ((mode & DM_POST_DRAW) && mPostDrawCallback)
        mPostDrawCallback->invoke(nullptr);
}

void ScreenManager::loadingOverlayUpdate(float dt)
{
    _updateOverlay(mLoadingOverlay, dt);
}

// Touches neither the screen stack nor the draw callbacks. The overlay comes after the transitions
// here and so lies above them, whereas draw() with both modes set puts the transitions above the
// overlay.
void ScreenManager::loadingOverlayDraw()
{
    for (auto it = mTransitions.rbegin(); it != mTransitions.rend(); ++it)
        (*it)->draw();
    if (mLoadingOverlay == nullptr)
        return;
    for (unsigned int layer = 0; layer < mLayerCount; ++layer)
        mLoadingOverlay->draw(static_cast<int>(layer));
}

// ---------------------------------------------------------------------------------------------------
// Applying the queue

GameScreen* ScreenManager::_buildScreen(unsigned int screenId)
{
    ScreenLoaderParameters parameters;
    parameters.screenId = screenId;
    // The same record goes to each loader in turn, and the first one that fills in
    // parameters.screen ends the search. The caller takes over the screen and must delete it in
    // the end.
    for (auto& [key, loader] : mLoaderFunctions)
    {
        (void)key;
        loader->invoke(&parameters);
        if (parameters.screen != nullptr)
            return parameters.screen;
    }
    return nullptr;
}

bool ScreenManager::_goFlush()
{
    // Loaders and the enter and exit handlers may queue further requests while this runs. The size
    // is therefore read anew on each pass, which applies such requests in the same flush, and the
    // entry is copied because a push_back may move the vector's storage.
    for (std::size_t index = 0; index < mPrepList.size(); ++index)
    {
        ScreenOperationDetails details = mPrepList[index];
        switch (details.kind)
        {
        case SO_POP:
            for (int i = 0; i < details.count; ++i)
                _popScreen(false);
            break;
        case SO_FORCED_POP:
            for (int i = 0; i < details.count; ++i)
                _popScreen(true);
            break;
        case SO_PUSH:
        {
            GameScreen* screen = _buildScreen(details.screenId);
            if (screen == nullptr)
            {
                Logger::printf(kTag, Logger::LS_ERROR, "ERROR loading screen with name [%d], loader returned NULL.",
                               details.screenId);
                break;
            }
            // An asynchronous screen gets its parameters through beginAsyncEnter and goes on the
            // stack without a call to enter() from here. A synchronous one gets loadPropertyList
            // first, so its properties are in place when _pushScreen calls enter().
            if (screen->shouldLoadAsync())
            {
                screen->beginAsyncEnter(details.parameters);
                if (GameScreen* below = peekTop())
                    below->beingStacked();
                mScreenStack.push_back(screen);
                if (loadingThreadBusy())
                {
                    // Drops the entries already applied, including this push, so that they are not
                    // run twice. Stopping at index 1 of 4 erases two entries and leaves two for
                    // the update after the thread has handed back.
                    mPrepList.erase(mPrepList.begin(), mPrepList.begin() + static_cast<long>(index) + 1);
                    return true;
                }
            }
            else
            {
                screen->loadPropertyList(details.parameters);
                _pushScreen(screen);
            }
            break;
        }
        default:
            break;
        }
    }
    mPrepList.clear();
    mFlushMethod = SCM_RELEASED;
    return false;
}

void ScreenManager::_pushScreen(GameScreen* screen)
{
    // During enter() the new screen is not on the stack yet, so peekTop() still returns the screen
    // it is about to cover.
    screen->enter();
    if (GameScreen* below = peekTop())
        below->beingStacked();
    mScreenStack.push_back(screen);
}

void ScreenManager::_popScreen(bool force)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "ScreenManager::_popScreen\n");
    if (mScreenStack.empty())
        return;
    GameScreen* top = mScreenStack.back();
    if (force || top->mPopAllowed)
    {
        // The order matters: exit() runs while the screen is still on the stack, and unused
        // resources are released only after the delete, when the screen has let go of its own.
        top->exit();
        mScreenStack.pop_back();
        delete top;
        _releaseUnusedResources();
    }
    // When several screens are popped in one flush, each screen uncovered on the way gets this
    // call, even if the next pop removes it at once.
    if (GameScreen* newTop = peekTop())
        newTop->regainedTop();
}

// ---------------------------------------------------------------------------------------------------
// Overlays

void ScreenManager::initLoadingOverlay(unsigned int screenId)
{
    assert(mLoadingOverlayCount >= 0 && "mLoadingOverlayCount >= 0");
    // Counted before the overlay is built, and also when building fails, because
    // _destroyLoadingOverlay lowers the count whether or not an overlay exists.
    ++mLoadingOverlayCount;
    if (mLoadingOverlay != nullptr)
        return;
    GameScreen* overlay = _buildScreen(screenId);
    if (overlay == nullptr)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR loading loading overlay, loader returned NULL.");
        return;
    }
    mLoadingOverlay = overlay;
    overlay->enter();
}

void ScreenManager::requestDestroyLoadingOverlay()
{
    // Only leaves a request. The next update() acts on it after the queue and before its test of
    // the loading thread. An initLoadingOverlay call must have come first, since
    // _destroyLoadingOverlay asserts a count above 0.
    mShouldDestroyLoadingOverlay = true;
}

void ScreenManager::_destroyLoadingOverlay()
{
    assert(mLoadingOverlayCount > 0 && "mLoadingOverlayCount > 0");
    --mLoadingOverlayCount;
    if (mLoadingOverlayCount > 0)
        return; // the request stays set; each later update lowers the count once more
    // Every load has ended: rebuild what belongs to the main context only, whether or not an overlay
    // was ever built, and always clear the request so that a count of 0 is never lowered again.
    recreateGraphicsContext();
    if (mLoadingOverlay != nullptr)
    {
        mLoadingOverlay->exit();
        delete mLoadingOverlay;
        mLoadingOverlay = nullptr;
    }
    mShouldDestroyLoadingOverlay = false;
}

void ScreenManager::initDebugInfoOverlay(unsigned int screenId)
{
    // There is at most one debug overlay; a further call keeps the present one, whatever screenId
    // it names.
    if (mDebugInfoOverlay != nullptr)
        return;
    GameScreen* overlay = _buildScreen(screenId);
    if (overlay == nullptr)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR loading debug info overlay, loader returned NULL.");
        return;
    }
    mDebugInfoOverlay = overlay;
    overlay->enter();
}

void ScreenManager::destroyDebugInfoOverlay()
{
    if (mDebugInfoOverlay == nullptr)
        return;
    mDebugInfoOverlay->exit();
    delete mDebugInfoOverlay;
    mDebugInfoOverlay = nullptr;
}

void ScreenManager::recreateGraphicsContext()
{
    // Reaches the screens on the stack only; the two overlays are not told.
    for (GameScreen* screen : mScreenStack)
        screen->recreateGraphicsContext();
}

// ---------------------------------------------------------------------------------------------------
// Input

bool ScreenManager::_offerToFirstResponder(TouchCallbackParameters& touch)
{
    if (mTouchFirstResponderCallback)
        mTouchFirstResponderCallback->invoke(&touch);
    return touch.consumed;
}

// Offers the input from the top screen down and stops after the first that consumes it.
// consumesInput() is asked after delivery, so the screen must outlive its own handler; it does
// when the handler calls popScreen, which merely queues.
template <typename Deliver>
void ScreenManager::_walkInput(Deliver deliver)
{
    for (int index = static_cast<int>(mScreenStack.size()) - 1; index >= 0; --index)
    {
        GameScreen* screen = mScreenStack[index];
        deliver(screen);
        if (screen->consumesInput())
            break;
    }
}

void ScreenManager::touchDown(int fingerId, Vector2 position)
{
    TouchCallbackParameters touch;
    touch.kind = TK_DOWN;
    touch.position = toScreenUnits(position);
    touch.fingerId = fingerId;
    // The first responder is asked before the transition test, so it sees touches during a
    // transition as well, when no screen does.
    if (_offerToFirstResponder(touch) || !mTransitions.empty())
        return;
    _walkInput([&](GameScreen* screen) { screen->touchDown(fingerId, touch.position); });
}

void ScreenManager::touchMoved(int fingerId, Vector2 position, Vector2 previous)
{
    TouchCallbackParameters touch;
    touch.kind = TK_MOVED;
    touch.position = toScreenUnits(position);
    touch.previousPosition = toScreenUnits(previous);
    touch.fingerId = fingerId;
    if (_offerToFirstResponder(touch) || !mTransitions.empty())
        return;
    _walkInput([&](GameScreen* screen) { screen->touchMoved(fingerId, touch.position, touch.previousPosition); });
}

void ScreenManager::touchUp(int fingerId, Vector2 position)
{
    TouchCallbackParameters touch;
    touch.kind = TK_UP;
    touch.position = toScreenUnits(position);
    touch.fingerId = fingerId;
    if (_offerToFirstResponder(touch) || !mTransitions.empty())
        return;
    _walkInput([&](GameScreen* screen) { screen->touchUp(fingerId, touch.position); });
}

void ScreenManager::accelerometerChanged(float x, float y, float z)
{
    // Goes straight to the screens: neither the first responder nor a running transition holds it
    // back.
    _walkInput([&](GameScreen* screen) { screen->accelerometerChanged(x, y, z); });
}

// ---------------------------------------------------------------------------------------------------
// Queries

GameScreen* ScreenManager::peekTop()
{
    return mScreenStack.empty() ? nullptr : mScreenStack.back();
}

// Index 0 is the bottom of the stack, and the index must be below the stack size.
GameScreen* ScreenManager::getScreenAt(int index)
{
    assert(index >= 0 && static_cast<std::size_t>(index) < mScreenStack.size() && "i < mScreenStack.size()");
    return mScreenStack[static_cast<std::size_t>(index)];
}

GameScreen* ScreenManager::getScreenWithName(unsigned int screenId)
{
    // Searches from the bottom, so if an id is on the stack twice the lower screen is returned.
    for (GameScreen* screen : mScreenStack)
    {
        if (screen->mScreenName == screenId)
            return screen;
    }
    return nullptr;
}

bool ScreenManager::isScreenInQueue(unsigned int screenId)
{
    // Pops are ignored. Applied entries stay in the list until the flush ends or stops, so a
    // screen whose enter() asks for its own id during a flush still gets true.
    for (const ScreenOperationDetails& details : mPrepList)
    {
        if (details.kind == SO_PUSH && details.screenId == screenId)
            return true;
    }
    return false;
}

bool ScreenManager::isTransitioning()
{
    return !mTransitions.empty();
}

void ScreenManager::reset()
{
    // Removes every screen whatever its mPopAllowed says, and sends no regainedTop to those
    // uncovered, as they go next.
    while (!mScreenStack.empty())
    {
        GameScreen* top = mScreenStack.back();
        top->exit();
        mScreenStack.pop_back();
        delete top;
    }
    destroyDebugInfoOverlay();
    if (mLoadingOverlay != nullptr)
    {
        mLoadingOverlay->exit();
        delete mLoadingOverlay;
        mLoadingOverlay = nullptr;
    }
    _deleteTransitions();
    // Cleared after the exit() calls above so that requests queued by them are dropped too.
    mPrepList.clear();
    mFlushMethod = SCM_RELEASED;
    // From here on pushScreen ignores requests until addScreenLoader is called again.
    mLoaderFunctions.clear();
    mCurrentTransitionPhase = TP_NONE_YET;
    mLoadingOverlayCount = 0;
    mShouldDestroyLoadingOverlay = false;
    mBackKeyPressed = false;
    mPreUpdateCallback = SharedPtr<Callback>();
    mPostUpdateCallback = SharedPtr<Callback>();
    mPreDrawCallback = SharedPtr<Callback>();
    mPostDrawCallback = SharedPtr<Callback>();
    mTouchFirstResponderCallback = SharedPtr<Callback>();
    mLayerCount = 1;
}
} // namespace Orvel
