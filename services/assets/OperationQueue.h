#pragma once
// A first-in first-out queue of jobs run on worker threads, at most `width` at once. It can be
// suspended (no further job starts) and resumed; cancelling a job that has not started removes it
// silently, a running job sees its cancelled flag and ends itself.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Services
{
class Operation
{
public:
    virtual ~Operation() = default;
    virtual void run() = 0;
    void cancel() { mCancelled = true; }
    bool isCancelled() const { return mCancelled; }

private:
    std::atomic<bool> mCancelled{false};
};

class OperationQueue
{
public:
    explicit OperationQueue(int width);
    // Cancels every job and waits for the running ones.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void add(std::shared_ptr<Operation> operation);
    void setWidth(int width);
    int width() const;
    void suspend();
    void resume();
    bool isSuspended() const;
    // Jobs waiting and running.
    int count() const;
    int running() const;
    void cancelAll();
    void waitUntilAllFinished();

private:
    void workerLoop();

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::shared_ptr<Operation>> mWaiting;
    std::vector<std::shared_ptr<Operation>> mRunning;
    std::vector<std::thread> mWorkers;
    int mWidth;
    bool mSuspended = false;
    bool mStopping = false;
};
} // namespace Services
