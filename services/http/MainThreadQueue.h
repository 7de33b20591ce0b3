#pragma once
// Work handed from worker threads to the main thread. Workers post; the main thread drains the whole
// queue once a frame (the shell's frame loop, or a test's pump), so every callback of the network
// clients runs on the main thread in the order it was posted.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace Services
{
class MainThreadQueue
{
public:
    using Task = std::function<void()>;

    // The process-wide queue the services post to and the shell drains.
    static MainThreadQueue& shared();

    void post(Task task);
    // Runs every task posted before the call, in order; tasks they post run at the next drain.
    // Returns how many ran.
    size_t drain();
    // Blocks until a task is waiting or the time has passed; true when one is waiting.
    bool waitForWork(std::chrono::milliseconds timeout);
    size_t waiting() const;

private:
    mutable std::mutex mMutex;
    std::condition_variable mPosted;
    std::vector<Task> mTasks;
};
} // namespace Services
