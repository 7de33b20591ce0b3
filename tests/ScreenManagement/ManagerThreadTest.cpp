// Which thread may use the engine's managers: the main thread, which lends the texture, file and
// sound managers to the loading thread while a screen loads; no other thread.
#include <gtest/gtest.h>

#include <thread>

#include "OrvelGame.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/ManagerThread.h"

using Orvel::ManagerThread;
using Orvel::OrvelGame;

namespace
{

struct ThreadAnswers
{
    bool main = true;
    bool loadingManagers = true;
    bool screenManager = true;
};

template <typename Before>
ThreadAnswers askOnAnotherThread(Before before)
{
    ThreadAnswers answers;
    std::thread(
        [&]
        {
            before();
            answers.main = ManagerThread::isMainThread();
            answers.loadingManagers = ManagerThread::mayUseLoadingManagers();
            answers.screenManager = ManagerThread::mayUseScreenManager();
        })
        .join();
    return answers;
}

} // namespace

TEST(ManagerThread, MainThreadLendsTheLoadingManagersWhileALoadRuns)
{
    ASSERT_TRUE(ManagerThread::isMainThread());
    EXPECT_FALSE(ManagerThread::isLoadingThread());
    EXPECT_TRUE(ManagerThread::mayUseLoadingManagers());
    EXPECT_TRUE(ManagerThread::mayUseScreenManager());

    OrvelGame::mLoadingThreadIsRunning = true;
    EXPECT_FALSE(ManagerThread::mayUseLoadingManagers());
    EXPECT_TRUE(ManagerThread::mayUseScreenManager()); // the overlay and the touches go on
    OrvelGame::mLoadingThreadIsRunning = false;
    EXPECT_TRUE(ManagerThread::mayUseLoadingManagers());
}

TEST(ManagerThread, LoadingThreadMayUseEveryManagerAndNoOtherThreadMayUseAny)
{
    const ThreadAnswers other = askOnAnotherThread([] {});
    EXPECT_FALSE(other.main);
    EXPECT_FALSE(other.loadingManagers);
    EXPECT_FALSE(other.screenManager);

    const ThreadAnswers loading = askOnAnotherThread([] { ManagerThread::markLoadingThread(); });
    EXPECT_FALSE(loading.main);
    EXPECT_TRUE(loading.loadingManagers);
    EXPECT_TRUE(loading.screenManager);
}

#ifdef NDEBUG
// A release build logs the offence and skips what can be skipped: a screen change queued from a
// thread of its own never reaches the queue.
TEST(ManagerThread, ReleaseBuildRefusesScreenChangesFromAnotherThread)
{
    Orvel::ScreenManager::reset();
    bool checked = true;
    std::thread(
        [&]
        {
            checked = ManagerThread::checkLoadingManager("TextureManager");
            Orvel::ScreenManager::popScreen(true);
        })
        .join();
    EXPECT_FALSE(checked);
    EXPECT_TRUE(Orvel::ScreenManager::mPrepList.empty());
    EXPECT_TRUE(ManagerThread::checkLoadingManager("TextureManager"));
}
#endif
