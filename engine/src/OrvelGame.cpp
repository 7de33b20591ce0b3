/*
 * Passes achievement messages on to the server call and loads screens, either on the calling
 * thread or on a detached one. A launch fills one shared record and raises the running flag; the
 * thread raises a hand-back request when it finishes, and serviceLoadingThread turns that request
 * into the removal of the loading overlay. The atomic flags are the only sign of completion, since
 * a detached thread cannot be joined.
 */
#include "OrvelGame.h"

#include <cassert>
#include <pthread.h>

#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/ManagerThread.h"

namespace Orvel
{
std::atomic<bool> OrvelGame::mLoadingThreadIsRunning{false};
std::atomic<bool> OrvelGame::mLoadingThreadShouldTerminate{false};
std::atomic<bool> OrvelGame::mLoadingThreadHandBackPending{false};

namespace
{
constexpr MessageCategory kEveryCategory = 63;
constexpr int kAchievementUnlockedMessageId = 0;

OrvelGame::LoadingThreadParameters& loadingThreadParameters()
{
    // Static, because the thread reads the record after the launching call has returned. There is
    // just one, so a new launch must wait until the previous load is over.
    static OrvelGame::LoadingThreadParameters parameters;
    return parameters;
}
} // namespace

OrvelGame::OrvelGame()
    : MessageReceiver(kEveryCategory)
{
    Logger::printf("Orvel", Logger::LS_DEBUG, "OrvelGame::OrvelGame()\n");
}

OrvelGame::~OrvelGame() = default;

bool OrvelGame::messageRx(const Message& message)
{
    if (message.mID != kAchievementUnlockedMessageId)
        return false;
    sendAchievementToServer(message.mProperties);
    return true;
}

void OrvelGame::launchLoadingThreadForGameScreen(GameScreen* screen, PropertyList& properties)
{
    pthread_attr_t attributes;
    int returnVal = pthread_attr_init(&attributes);
    assert(!returnVal);
    returnVal = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    assert(!returnVal);

    // The flags are set before the thread exists: a check right after the launch already sees it
    // busy, and a quick thread's own final stores cannot be overwritten.
    mLoadingThreadShouldTerminate.store(false);
    mLoadingThreadHandBackPending.store(false);
    mLoadingThreadIsRunning.store(true, std::memory_order_release);

    LoadingThreadParameters& parameters = loadingThreadParameters();
    parameters.game = this;
    parameters.screen = screen;
    parameters.properties = properties;

    pthread_t thread;
    const int threadError = pthread_create(&thread, &attributes, &OrvelGame::LoadingScreenThreadEntryFunc, &parameters);
    returnVal = pthread_attr_destroy(&attributes);
    assert(!returnVal);
    assert(threadError == 0);
    (void)returnVal;
    (void)threadError;
}

void OrvelGame::killLoadingScreenThread()
{
    // Only raises the request and returns without waiting for the thread to stop.
    mLoadingThreadShouldTerminate.store(true);
}

void OrvelGame::_applyThreadGLContext()
{
}

void* OrvelGame::LoadingScreenThreadEntryFunc(void* parameters)
{
    auto* record = static_cast<LoadingThreadParameters*>(parameters);
    ManagerThread::markLoadingThread();
    record->game->loadingThreadFunction(record->screen, record->properties);
    // The hand-back request is raised before the running flag falls, so the first frame that sees
    // the flag cleared also sees the request.
    mLoadingThreadHandBackPending.store(true, std::memory_order_release);
    mLoadingThreadIsRunning.store(false, std::memory_order_release);
    return nullptr;
}

void OrvelGame::loadScreenOnThisThread(GameScreen* screen, const PropertyList& properties)
{
    screen->loadPropertyList(properties);
    screen->enter();
}

bool OrvelGame::isLoadingThreadBusy()
{
    // The running flag is read first: once it is seen cleared, the request raised before it is
    // visible too. In the opposite order a thread finishing between the two reads would look idle
    // with its hand-back still pending.
    return mLoadingThreadIsRunning.load(std::memory_order_acquire)
        || mLoadingThreadHandBackPending.load(std::memory_order_acquire);
}

bool OrvelGame::serviceLoadingThread()
{
    if (mLoadingThreadIsRunning.load(std::memory_order_acquire))
        return true;
    // The exchange takes the request and clears it in one step, so each finished load asks for the
    // overlay's removal once.
    if (mLoadingThreadHandBackPending.exchange(false, std::memory_order_acq_rel))
    {
        // The loading thread drew through its own context's state cache, so the main context's
        // cache is still true and nothing has to be re-synchronised here.
        ScreenManager::requestDestroyLoadingOverlay();
    }
    return false;
}
} // namespace Orvel
