#pragma once
// Keeps the link busy while requests of the service library are outstanding on a Wi-Fi class
// connection: once a batch has gone 5 s without its check being renewed, two background threads send
// small HEAD requests to the traffic host, each at most one every 0.5 s, until the batch ends. It acts
// only when enabled in the service settings (off by default) and with a traffic host set; otherwise it
// only counts.
//
// Counting runs on any thread under the lock; the state, the check's deadline and the threads change
// only on the main thread (poll() stands where the run-loop timer fired).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Services
{
class HttpClient;
class MainThreadQueue;

class QLADownloadHelper
{
public:
    using Clock = std::chrono::steady_clock;
    enum State
    {
        Idle = 0,
        CheckArmed = 1,
        TrafficRunning = 2,
    };

    static QLADownloadHelper& sharedDownloadHelper();
    ~QLADownloadHelper();

    // The switch of the settings, the traffic host ("https://host") and where the reachability
    // status comes from (2: Wi-Fi class).
    void configure(bool enabledSetting, std::string trafficHost, std::function<int32_t()> reachabilityStatus);

    void incrementDownloadCount();
    void decrementDownloadCount();
    void downloadReceivedData();
    void suspend();
    void resume();

    // Main thread: starts the traffic when the check's deadline has passed.
    void poll(Clock::time_point now = Clock::now());
    // Main-thread steps (posted by the counting operations).
    void resetTrafficCheck(Clock::time_point now = Clock::now());
    void stopTrafficCheck();
    void startTraffic();

    int32_t downloadCount() const;
    State state() const;
    bool enabled() const;
    // The check's deadline; max() when not armed.
    Clock::time_point fireDate() const;
    // HEAD requests of the traffic threads that the traffic host has answered (a request only
    // queued, or cancelled before it went out, is not counted).
    int trafficRequestsAnswered() const { return mAnswered.load(); }

    static std::string trafficURL(const std::string& host, int number);

private:
    QLADownloadHelper() = default;
    void _netThread(std::string url, std::shared_ptr<std::atomic<bool>> cancelled);
    void _sendHeadRequest(HttpClient& client, MainThreadQueue& answers, const std::string& url,
                          const std::atomic<bool>& cancelled);

    mutable std::mutex mDataLock;
    int32_t mDownloadCount = 0;
    State mHelperState = Idle;
    Clock::time_point mFireDate = Clock::time_point::max();
    struct TrafficThread
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    std::vector<TrafficThread> mBackgroundThreads;
    bool mEnabled = false;
    std::atomic<int32_t> mSuspendCount{0};
    std::atomic<int> mAnswered{0};
    bool mEnabledSetting = false;
    std::string mTrafficHost;
    std::function<int32_t()> mReachabilityStatus;
};
} // namespace Services
