// Drives a game root built on Orvel::OrvelGame from the host's frame loop: the screen sizes and the
// loading context at start, the loading-thread frame protocol, touches and the back key.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "HostApp.h"
#include "Math/Vector2.h"
#include "SystemMusicRule.h"

namespace Dadez
{

class DadezGame_Linux;
class SingleInstance;

class OrvelGameApp : public HostApp
{
public:
    // The game root is made at start, once the host has set up logging and the main context.
    using GameMaker = std::function<std::unique_ptr<DadezGame_Linux>()>;
    explicit OrvelGameApp(GameMaker makeGame);
    ~OrvelGameApp() override;

    // The user's data folder is made here; without one the game would keep no progress, so it does
    // not start (the reason says where and why).
    std::string cannotStartReason() override;
    void start(const HostEnvironment& environment) override;
    // While the loading thread runs only the loading overlay is updated and drawn; on the first frame
    // after it has ended the main context is handed back and the overlay is asked to go.
    void update(float dt) override;
    void draw() override;
    void touch(const TouchEvent& event) override;
    // Each notch asks for a tenth less (zooming in) or more of the view: the zoom message (1162).
    void wheel(float notches) override;
    void backKey() override;
    void gameKey(GameKey key) override;
    bool wantsToQuit() const override;
    int frameInterval() const override;
    // Waits for a running load to end, then removes every screen.
    void stop() override;
    // A running load ends first (the loading thread holds the loading context); then the game
    // rebuilds what lived in the lost context (DadezGame::recreateGraphicsContext).
    void graphicsContextLost() override;
    void graphicsContextRecreated(const HostEnvironment& environment) override;

    void lifecycle(LifecycleEvent event) override;
    void audioRouteChanged(bool headphonesPresent) override;
    bool isSuspended() const override;

    // A link the game was started with, opened once the game has loaded.
    void setStartLink(std::string link) { mStartLink = std::move(link); }
    // Where links from copies started later arrive; read once a frame.
    void setSingleInstance(SingleInstance* instance) { mSingleInstance = instance; }

    // True when the last update ran only the loading overlay.
    bool lastFrameWasLoadingOnly() const { return mLoadingOnlyFrame; }
    DadezGame_Linux* game() const { return mGame.get(); }
    const SystemMusicRule& systemMusic() const { return mSystemMusic; }

private:
    static void _waitForLoadingThread();

    GameMaker mMakeGame;
    std::unique_ptr<DadezGame_Linux> mGame;
    bool mLoadingOnlyFrame = false;
    SystemMusicRule mSystemMusic;
    std::string mStartLink;
    SingleInstance* mSingleInstance = nullptr;
    // The last position of each finger that is down, for the previous position of a move.
    std::map<std::int64_t, Orvel::Vector2> mFingers;
};

} // namespace Dadez
