/*
 * Decides whether the calling thread may use the game's managers and reports calls that break the
 * rule. A thread-local flag and the main thread's id give the caller's role. The check functions
 * assert in debug builds; where asserts are off they log one error per name and return false.
 */
#include "Utilities/ManagerThread.h"

#include <cassert>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "OrvelGame.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{

// Initialised before main runs, so on the main thread.
const std::thread::id gProgramMainThread = std::this_thread::get_id();

thread_local bool tIsLoadingThread = false;

// Logs the first offence of each manager or operation (a wrong-thread call tends to repeat every frame).
void reportWrongThreadOnce(const char* what, const char* rule)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        // The lock covers only the set and is released before logging, so no thread waits here for
        // another's output.
        std::lock_guard lock(mutex);
        if (!reported.insert(what).second)
            return;
    }
    Logger::printf("Orvel", Logger::LS_ERROR, "%s called on a thread that must not use it (%s)\n", what, rule);
}

} // namespace

bool ManagerThread::isMainThread()
{
    return std::this_thread::get_id() == gProgramMainThread;
}

bool ManagerThread::isLoadingThread()
{
    return tIsLoadingThread;
}

void ManagerThread::markLoadingThread()
{
    // The flag is per thread, so the loading thread has to call this itself.
    tIsLoadingThread = true;
}

bool ManagerThread::mayUseLoadingManagers()
{
    if (tIsLoadingThread)
        return true;
    // The main thread loses these managers while the loading thread is busy, which keeps the two
    // from using them together.
    return isMainThread() && !OrvelGame::isLoadingThreadBusy();
}

bool ManagerThread::mayUseScreenManager()
{
    return tIsLoadingThread || isMainThread();
}

bool ManagerThread::checkLoadingManager(const char* manager)
{
    if (mayUseLoadingManagers())
        return true;
    // A string literal is never null, so its negation is false and the assert fires whenever it is
    // reached.
    assert(!"the texture, file and sound managers belong to the main thread, or to the loading thread while it runs");
    reportWrongThreadOnce(manager, "main thread, or the loading thread while a screen loads");
    return false;
}

bool ManagerThread::checkScreenManager(const char* operation)
{
    if (mayUseScreenManager())
        return true;
    assert(!"the screen manager is used from the main thread and the loading thread only");
    reportWrongThreadOnce(operation, "main thread or loading thread");
    return false;
}

} // namespace Orvel
