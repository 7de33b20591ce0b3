#pragma once
// Which thread may use the engine's managers.
//
// The texture, file and sound managers hold no locks: they belong to the main thread, which lends
// them to the engine's loading thread while a screen loads there (the main thread then draws only the
// loading overlay and leaves them alone until the load has been handed back). The screen manager is
// used from the main thread and from the loading thread (a screen entered there may queue the next
// one); the main thread keeps running the overlay and the touches through it meanwhile. No other
// thread (an audio, network or helper thread) may call any of them.
//
// The managers check this on entry: a debug build stops at an assertion, a release build logs the
// first offence of each manager as an error and goes on (or skips the call where skipping is safe).

namespace Orvel
{

class ManagerThread
{
public:
    // The thread that started the program.
    static bool isMainThread();
    // The engine's loading thread (marked by the thread itself as it starts).
    static bool isLoadingThread();
    static void markLoadingThread();

    // The texture, file and sound managers: the loading thread, or the main thread while no load
    // is under way.
    static bool mayUseLoadingManagers();
    // The screen manager: the main thread or the loading thread.
    static bool mayUseScreenManager();

    // The checks on entry: true when the calling thread may go on. Otherwise asserts (debug) or logs
    // the first offence of `manager` (release) and returns false.
    static bool checkLoadingManager(const char* manager);
    static bool checkScreenManager(const char* operation);
};

} // namespace Orvel
