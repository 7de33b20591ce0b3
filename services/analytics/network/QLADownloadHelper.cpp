/*
 * Counts outstanding requests and, when enabled, drives a small state machine from Idle through
 * CheckArmed to TrafficRunning and back. The counting calls do not change the state themselves:
 * they post resetTrafficCheck() or stopTrafficCheck() to the main-thread queue. poll() has to be
 * called regularly, as nothing else here notices that the deadline has passed. The traffic threads
 * share only atomics with the rest and never take mDataLock.
 */
#include "analytics/network/QLADownloadHelper.h"

#include <random>

#include "analytics/network/QLAHTTPRequest.h"
#include "http/MainThreadQueue.h"

namespace Services
{
QLADownloadHelper& QLADownloadHelper::sharedDownloadHelper()
{
    static QLADownloadHelper helper;
    return helper;
}

QLADownloadHelper::~QLADownloadHelper()
{
    // Destroying a std::thread that is still joinable ends the process, so the threads are joined
    // first.
    stopTrafficCheck();
}

void QLADownloadHelper::configure(bool enabledSetting, std::string trafficHost,
                                  std::function<int32_t()> reachabilityStatus)
{
    std::lock_guard<std::mutex> lock(mDataLock);
    mEnabledSetting = enabledSetting;
    mTrafficHost = std::move(trafficHost);
    mReachabilityStatus = std::move(reachabilityStatus);
}

// Whether traffic is allowed is decided once, when the count goes from 0 to 1, and holds for the
// whole batch; new settings or a resume() wait for the next one. The reachability function runs
// under mDataLock, so it must not call back into a method that takes that lock.
void QLADownloadHelper::incrementDownloadCount()
{
    std::lock_guard<std::mutex> lock(mDataLock);
    ++mDownloadCount;
    if (mDownloadCount == 1)
        mEnabled = mEnabledSetting && !mTrafficHost.empty() && mReachabilityStatus && mReachabilityStatus() == 2
            && mSuspendCount.load() == 0;
    if (mEnabled)
        MainThreadQueue::shared().post([this] { resetTrafficCheck(); });
}

void QLADownloadHelper::decrementDownloadCount()
{
    std::lock_guard<std::mutex> lock(mDataLock);
    if (mDownloadCount > 0)
        --mDownloadCount;
    if (mEnabled && mDownloadCount == 0)
        MainThreadQueue::shared().post([this] { stopTrafficCheck(); });
}

void QLADownloadHelper::downloadReceivedData()
{
    std::lock_guard<std::mutex> lock(mDataLock);
    if (mEnabled)
        MainThreadQueue::shared().post([this] { resetTrafficCheck(); });
}

void QLADownloadHelper::suspend()
{
    ++mSuspendCount;
}

// Lowers the count without passing zero, even when threads race. A plain decrement on an unmatched
// call would leave -1, and the next suspend() would then reach only 0 and suspend nothing.
void QLADownloadHelper::resume()
{
    int32_t count = mSuspendCount.load();
    while (count > 0 && !mSuspendCount.compare_exchange_weak(count, count - 1))
    {
    }
}

void QLADownloadHelper::poll(Clock::time_point now)
{
    bool due = false;
    {
        // The lock is released before startTraffic(), which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(mDataLock);
        due = mHelperState == CheckArmed && now >= mFireDate;
    }
    if (due)
        startTraffic();
}

// Each renewal pushes the deadline back: armed at 10 s it falls due at 15 s, and renewed at 12 s
// it falls due at 17 s. Running traffic is left alone.
void QLADownloadHelper::resetTrafficCheck(Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mDataLock);
    if (mHelperState == TrafficRunning)
        return;
    mFireDate = now + std::chrono::seconds(5);
    mHelperState = CheckArmed;
}

void QLADownloadHelper::startTraffic()
{
    std::lock_guard<std::mutex> lock(mDataLock);
    if (mHelperState == TrafficRunning)
        return;
    mHelperState = TrafficRunning;
    std::random_device device;
    for (int i = 0; i < 2; ++i)
    {
        // Gives 1 to 10; the two threads draw separately and may get the same number.
        const int number = static_cast<int>(device() % 10) + 1;
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        mBackgroundThreads.push_back(
            {std::thread(&QLADownloadHelper::_netThread, this, trafficURL(mTrafficHost, number), cancelled), cancelled});
    }
}

// The threads are moved out under the lock but joined outside it, so counting on other threads is
// not held up by the join. Every flag is set before the first join, which lets the threads wind
// down together.
void QLADownloadHelper::stopTrafficCheck()
{
    std::vector<TrafficThread> threads;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        if (mHelperState == Idle)
            return;
        mFireDate = Clock::time_point::max();
        threads = std::move(mBackgroundThreads);
        mBackgroundThreads.clear();
        mHelperState = Idle;
    }
    for (TrafficThread& traffic : threads)
        traffic.cancelled->store(true);
    for (TrafficThread& traffic : threads)
        traffic.thread.join();
}

int32_t QLADownloadHelper::downloadCount() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mDownloadCount;
}

QLADownloadHelper::State QLADownloadHelper::state() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mHelperState;
}

bool QLADownloadHelper::enabled() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mEnabled;
}

QLADownloadHelper::Clock::time_point QLADownloadHelper::fireDate() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mFireDate;
}

std::string QLADownloadHelper::trafficURL(const std::string& host, int number)
{
    // Trailing slashes are dropped, so "host//" with 7 gives "host/network/7.gif".
    std::string base = host;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/network/" + std::to_string(number) + ".gif";
}

void QLADownloadHelper::_netThread(std::string url, std::shared_ptr<std::atomic<bool>> cancelled)
{
    // Each thread waits for its own answers on a queue of its own.
    MainThreadQueue answers;
    HttpSettings settings = QLAConnectionQueueManager::sharedConnectionQueueManager().httpSettings();
    settings.timeoutSeconds = 5;
    HttpClient client(settings, answers, 1);
    while (!cancelled->load())
    {
        const auto started = Clock::now();
        if (mSuspendCount.load() == 0)
            _sendHeadRequest(client, answers, url, *cancelled);
        const auto spent = Clock::now() - started;
        // Rounds start about 500 ms apart: a request that took 120 ms leaves 380 ms, slept in 19
        // steps of 20 ms so that a cancel is noticed soon. A slower request leaves no rest.
        const auto rest = std::chrono::milliseconds(500) - spent;
        for (auto left = rest; left > Clock::duration::zero() && !cancelled->load();
             left -= std::chrono::milliseconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    client.cancelAll();
}

void QLADownloadHelper::_sendHeadRequest(HttpClient& client, MainThreadQueue& answers, const std::string& url,
                                         const std::atomic<bool>& cancelled)
{
    HttpRequest request;
    request.url = url;
    request.method = "HEAD";
    request.followRedirects = false;
    // Only that an answer came is looked at, not what it says.
    bool done = false;
    HttpCallbacks callbacks;
    callbacks.onFinished = [this, &done](const HttpResult& result) {
        done = true;
        if (result.completed)
            ++mAnswered;
    };
    const HttpClient::TransferId id = client.start(request, std::move(callbacks));
    // A refused start brings no callback, so there is nothing to wait for or cancel.
    if (id == 0)
        return;
    // The transfer's own limit (5 s) ends it within this bound unless its start was held up.
    for (int round = 0; round < 600 && !done && !cancelled.load(); ++round)
    {
        answers.waitForWork(std::chrono::milliseconds(10));
        answers.drain();
    }
    // An answer still to come must never be heard: its callback refers to this call's `done`, and the
    // next request's wait drains the same queue.
    if (!done)
        client.cancel(id);
}
} // namespace Services
