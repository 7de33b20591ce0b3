/*
 * Tasks gather in one vector under a mutex: post adds a task and wakes waiters, and drain takes
 * the whole vector before running it.
 */
#include "http/MainThreadQueue.h"

#include <utility>

namespace Services
{
MainThreadQueue& MainThreadQueue::shared()
{
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::post(Task task)
{
    {
        std::lock_guard lock(mMutex);
        mTasks.push_back(std::move(task));
    }
    mPosted.notify_all();
}

size_t MainThreadQueue::drain()
{
    std::vector<Task> tasks;
    {
        std::lock_guard lock(mMutex);
        // Swapping under the lock and running after it lets a task call post without deadlocking
        // on mMutex.
        tasks.swap(mTasks);
    }
    for (Task& task : tasks)
        task();
    return tasks.size();
}

bool MainThreadQueue::waitForWork(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mMutex);
    return mPosted.wait_for(lock, timeout, [this] { return !mTasks.empty(); });
}

size_t MainThreadQueue::waiting() const
{
    std::lock_guard lock(mMutex);
    return mTasks.size();
}
} // namespace Services
