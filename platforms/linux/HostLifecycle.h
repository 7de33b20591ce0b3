// The application's lifecycle as the desktop host reports it: the window losing the keyboard focus is
// "resign active", minimising or hiding it is "enter background", restoring it "enter foreground",
// the focus coming back "become active", and quitting "terminate". An audio output device going away
// is an audio-route change without headphones.
#pragma once

namespace Dadez
{

enum class LifecycleEvent
{
    WillResignActive,
    DidEnterBackground,
    WillEnterForeground,
    DidBecomeActive,
    WillTerminate,
};

const char* lifecycleEventName(LifecycleEvent event);

} // namespace Dadez
