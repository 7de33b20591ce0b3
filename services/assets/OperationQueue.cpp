/*
 * Runs queued jobs on threads that are started as jobs arrive and kept until the queue is
 * destroyed. A job moves from mWaiting to mRunning when a worker takes it, and leaves mRunning
 * when its run returns. One mutex guards the lists, the width and the flags, and workers and
 * waiting callers sleep on the same condition variable.
 */
#include "assets/OperationQueue.h"

#include <algorithm>

namespace Services
{
OperationQueue::OperationQueue(int width) : mWidth(std::max(1, width)) {}

OperationQueue::~OperationQueue()
{
    cancelAll();
    waitUntilAllFinished();
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    for (std::thread& worker : mWorkers)
        worker.join();
}

void OperationQueue::add(std::shared_ptr<Operation> operation)
{
    {
        std::lock_guard lock(mMutex);
        mWaiting.push_back(std::move(operation));
        if (static_cast<int>(mWorkers.size()) < mWidth)
            mWorkers.emplace_back([this] { workerLoop(); });
    }
    mChanged.notify_all();
}

void OperationQueue::setWidth(int width)
{
    {
        std::lock_guard lock(mMutex);
        mWidth = std::max(1, width);
        // Narrowing ends no thread; the surplus workers sleep. With 4 jobs running and the width
        // set to 2, the next job starts when mRunning is down to 1.
        while (static_cast<int>(mWorkers.size()) < mWidth && !mWaiting.empty())
            mWorkers.emplace_back([this] { workerLoop(); });
    }
    mChanged.notify_all();
}

int OperationQueue::width() const
{
    std::lock_guard lock(mMutex);
    return mWidth;
}

void OperationQueue::suspend()
{
    std::lock_guard lock(mMutex);
    mSuspended = true;
}

void OperationQueue::resume()
{
    {
        std::lock_guard lock(mMutex);
        mSuspended = false;
    }
    mChanged.notify_all();
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(mMutex);
    return mSuspended;
}

int OperationQueue::count() const
{
    std::lock_guard lock(mMutex);
    return static_cast<int>(mWaiting.size() + mRunning.size());
}

int OperationQueue::running() const
{
    std::lock_guard lock(mMutex);
    return static_cast<int>(mRunning.size());
}

void OperationQueue::cancelAll()
{
    std::lock_guard lock(mMutex);
    for (auto& operation : mWaiting)
        operation->cancel();
    mWaiting.clear();
    for (auto& operation : mRunning)
        operation->cancel();
    mChanged.notify_all();
}

void OperationQueue::waitUntilAllFinished()
{
    std::unique_lock lock(mMutex);
    // Jobs waiting in a suspended queue don't hold this up, since none of them would start until
    // resume is called.
    mChanged.wait(lock, [this] { return mRunning.empty() && (mWaiting.empty() || mSuspended); });
}

void OperationQueue::workerLoop()
{
    for (;;)
    {
        std::shared_ptr<Operation> operation;
        {
            std::unique_lock lock(mMutex);
            mChanged.wait(lock, [this] {
                return mStopping ||
                       (!mSuspended && !mWaiting.empty() && static_cast<int>(mRunning.size()) < mWidth);
            });
            if (mStopping)
                return;
            operation = mWaiting.front();
            mWaiting.pop_front();
            // The job changes lists under one lock, so count() can't miss it in between.
            mRunning.push_back(operation);
        }
        operation->run();
        {
            std::lock_guard lock(mMutex);
            mRunning.erase(std::find(mRunning.begin(), mRunning.end(), operation));
        }
        // Waiting callers and workers share mChanged, so waking a single thread could pick one
        // whose condition still fails.
        mChanged.notify_all();
    }
}
} // namespace Services
