// What the game does when it leaves and re-enters the foreground, is terminated, or loses its audio
// output: sound and music paused and resumed by rules that depend on the screen on top, the frame
// loop stopped while suspended, a level being played put into the pause menu, the player database
// flushed, and the two platform messages 1011 and 1012 broadcast.
#pragma once

#include "HostLifecycle.h"

namespace Dadez
{

class DadezGame_Linux;

class AppLifecycle
{
public:
    explicit AppLifecycle(DadezGame_Linux& root);

    void handle(LifecycleEvent event);
    // An audio route change: without headphones a level being played goes into the pause menu.
    void audioRouteChanged(bool headphonesPresent);

    // True between resigning active and coming back: the host runs no frames.
    bool isSuspended() const { return mIsSuspended; }
    bool deviceWasLocked() const;
    bool isMutingMusic() const { return mMutingMusic; }

    // Opens the pause menu over a level being played, when every condition holds.
    static void applyPauseMenuRule();

private:
    void _suspended();
    void _backFromSuspension();
    void _regainedForeground();
    void _applyResumeMusicRule();
    void _applyForegroundRule();
    void _resumeSoundCommonEnding();
    // Writes what the player database holds in memory to its file.
    static void _flushPlayerDatabase();
    // Whether the top screen is one whose sound stays paused on return (a short film was started
    // from the level-of-the-week chooser).
    static bool _keepSoundPaused(int topId);

    DadezGame_Linux& mRoot;
    bool mIsSuspended = false;
    bool mMutingMusic = false;
};

} // namespace Dadez
