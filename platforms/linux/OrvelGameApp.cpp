#include "OrvelGameApp.h"

#include "SingleInstance.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "DadezGame_Linux.h"
#include "DesktopSettings.h"
#include "DeviceHelpers.h"
#include "Math/ScreenCoord.h"
#include "UserDataFolder.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "App/DesktopKeys.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Utilities/BroadcastManager.h"
#include "Screens/Common/GameQuit.h"
#include "Utilities/PlatformManager.h"

namespace Dadez
{

using Orvel::ScreenManager;

OrvelGameApp::OrvelGameApp(GameMaker makeGame)
    : mMakeGame(std::move(makeGame))
{
}

OrvelGameApp::~OrvelGameApp() = default;

std::string OrvelGameApp::cannotStartReason()
{
    const UserDataFolderResult folder = makeUserDataFolder();
    if (!folder.usable())
        return "Dadez cannot keep your progress, so it does not start: " + folder.problem
            + ". Set XDG_DATA_HOME or HOME to a folder you can write.";
    return DadezGame_Linux::newerDatabaseProblem(folder.folder);
}

void OrvelGameApp::start(const HostEnvironment& environment)
{
    clearGameQuitRequest();
    mGame = mMakeGame();
    // The view in points and the physical screen the device profile stands for, so that layouts
    // given in millimetres get their size.
    const bool tablet = mGame->responder().settings().deviceProfile == DesktopSettings::DeviceProfile::Tablet;
    const ScreenSizeMM millimetres = DeviceHelpers::screenDimensionsInMMPortrait(tablet);
    Orvel::ScreenCoord::setScreenMeasures(
        Orvel::Vector2(static_cast<float>(environment.viewWidth), static_cast<float>(environment.viewHeight)),
        Orvel::Vector2(millimetres.width, millimetres.height));
    Orvel::PlatformManager::getInstancePtr()->mContentScale = environment.contentScale;
    mGame->setLoadingContext(environment.loadingContext);
    mGame->initialize();
    if (!mStartLink.empty())
        mGame->responder().links().open(mStartLink);
}

void OrvelGameApp::update(float dt)
{
    if (!mGame)
        return;
    mGame->noteFrameTime(dt);
    if (mSingleInstance != nullptr)
        for (const std::string& link : mSingleInstance->takeLinks())
            mGame->responder().links().open(link);
    mLoadingOnlyFrame = Orvel::OrvelGame::serviceLoadingThread();
    mGame->frameInterval().noteLoadingFrame(mLoadingOnlyFrame,
                                            Orvel::PlatformManager::getInstancePtr()->mPerformanceLevel);
    if (mLoadingOnlyFrame)
        ScreenManager::loadingOverlayUpdate(dt);
    else
    {
        mGame->update(dt);
        // Not in the loading overlay's frames: the loading thread owns the sound manager then.
        mSystemMusic.applyEachFrame();
    }
}

namespace
{
// The idle pause menu's frames: one display refresh in four (15 a second).
constexpr int kIdlePauseMenuFrameInterval = 4;
} // namespace

int OrvelGameApp::frameInterval() const
{
    if (!mGame)
        return 1;
    // The pause menu standing still over the paused level (no finger down, no screen coming or
    // going) is drawn a quarter as often: the level under it does not move, and the process
    // sleeps between its frames instead of drawing the same picture sixty times a second.
    const Orvel::GameScreen* top = ScreenManager::peekTop();
    if (top != nullptr && top->mScreenName == SCREEN_MENU_OVERLAY && mFingers.empty()
        && !ScreenManager::isTransitioning() && ScreenManager::mPrepList.empty())
        return std::max(mGame->frameInterval().get(), kIdlePauseMenuFrameInterval);
    return mGame->frameInterval().get();
}

void OrvelGameApp::draw()
{
    if (!mGame)
        return;
    if (mLoadingOnlyFrame)
        ScreenManager::loadingOverlayDraw();
    else
        mGame->draw();
}

void OrvelGameApp::touch(const TouchEvent& event)
{
    const int fingerId = static_cast<int>(event.id);
    const Orvel::Vector2 position(event.x, event.y);
    // A web panel over the game takes every touch, in view points.
    if (mGame && mGame->webPanels().shown())
    {
        const Orvel::Vector2 at(event.x * Orvel::ScreenCoord::sScreenSize.x, event.y * Orvel::ScreenCoord::sScreenSize.y);
        if (event.action == TouchAction::Down)
            mGame->webPanels().touchDown(at.x, at.y);
        else if (event.action == TouchAction::Up)
            mGame->webPanels().touchUp(at.x, at.y);
        return;
    }
    switch (event.action)
    {
    case TouchAction::Down:
        mFingers[event.id] = position;
        ScreenManager::touchDown(fingerId, position);
        break;
    case TouchAction::Moved:
    {
        auto finger = mFingers.find(event.id);
        const Orvel::Vector2 previous = finger != mFingers.end() ? finger->second : position;
        mFingers[event.id] = position;
        ScreenManager::touchMoved(fingerId, position, previous);
        break;
    }
    case TouchAction::Up:
        mFingers.erase(event.id);
        ScreenManager::touchUp(fingerId, position);
        break;
    }
}

void OrvelGameApp::wheel(float notches)
{
    if (!mGame || mLoadingOnlyFrame)
        return;
    Orvel::Message zoom(Orvel::kMessageCategoryGame, MID_NotifyEditorZoom);
    zoom.setValueForKey("zoom", -0.1f * notches);
    Orvel::BroadcastManager::getInstancePtr()->messageTx(zoom);
}

void OrvelGameApp::backKey()
{
    ScreenManager::mBackKeyPressed = true;
}

void OrvelGameApp::gameKey(GameKey key)
{
    if (!mGame || mLoadingOnlyFrame)
        return;
    switch (key)
    {
    case GameKey::Pause:
        pressDesktopKey(DesktopKey::Pause);
        break;
    case GameKey::Restart:
        pressDesktopKey(DesktopKey::Restart);
        break;
    case GameKey::Confirm:
        pressDesktopKey(DesktopKey::Confirm);
        break;
    }
}

bool OrvelGameApp::wantsToQuit() const
{
    return gameQuitRequested();
}

void OrvelGameApp::_waitForLoadingThread()
{
    while (Orvel::OrvelGame::mLoadingThreadIsRunning.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void OrvelGameApp::stop()
{
    // A load always runs to its end; the screens may only go once it has.
    _waitForLoadingThread();
    Orvel::OrvelGame::serviceLoadingThread();
    ScreenManager::reset();
    mGame.reset();
}

void OrvelGameApp::graphicsContextLost()
{
    // The loading thread has the loading context current until its load ends; the next frame hands
    // the loaded screen over as usual.
    _waitForLoadingThread();
    if (mGame)
        mGame->responder().movie().graphicsContextLost();
}

void OrvelGameApp::graphicsContextRecreated(const HostEnvironment& environment)
{
    if (!mGame)
        return;
    mGame->setLoadingContext(environment.loadingContext);
    mGame->recreateGraphicsContext();
}

void OrvelGameApp::lifecycle(LifecycleEvent event)
{
    if (mGame)
        mGame->lifecycle().handle(event);
}

void OrvelGameApp::audioRouteChanged(bool headphonesPresent)
{
    if (mGame)
        mGame->lifecycle().audioRouteChanged(headphonesPresent);
}

bool OrvelGameApp::isSuspended() const
{
    return mGame && mGame->lifecycle().isSuspended();
}

} // namespace Dadez
