// The network's reachability as the game's connection status (0 none, 1 carrier network, 2 Wi-Fi or
// another unmetered link): measured from the machine's interfaces (getifaddrs) and, when a host is
// configured, a TCP probe of it. Measuring runs on a worker thread of its own; the main thread reads
// the last status and learns of changes once per frame. A status set in the settings stays fixed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Dadez
{

enum ReachabilityStatus
{
    kReachabilityNone = 0,
    kReachabilityCarrier = 1,
    kReachabilityWifi = 2,
};

// What one measurement saw.
struct NetworkFacts
{
    struct Interface
    {
        std::string name;
        bool up = false;
        bool running = false;
        bool loopback = false;
        bool hasAddress = false;
        bool wireless = false;
    };
    std::vector<Interface> interfaces;
    // Whether the configured host answered; nothing when no host is configured.
    std::optional<bool> probeReached;
};

class Reachability
{
public:
    using Measure = std::function<NetworkFacts()>;
    static constexpr std::chrono::seconds kMeasureInterval{10};
    static constexpr std::chrono::seconds kProbeTimeout{3};

    // A fixed status: no worker, no changes.
    explicit Reachability(int fixedStatus);
    // A measured status: `measure` runs on the worker thread every `interval` once start() is called.
    Reachability(Measure measure, std::chrono::milliseconds interval);
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    void start();
    // The last status measured (or the fixed one); any thread.
    int status() const { return mStatus.load(); }
    // Main thread: the status when it changed since the last call, else nothing.
    std::optional<int> takeChange();
    // Waits until `count` measurements have been made (at most `limit`); for tests.
    bool waitForMeasurements(int count, std::chrono::milliseconds limit);

    // The status the facts give: no usable interface, or a configured host that did not answer,
    // is 0; a wireless or wired interface is 2; a carrier's modem link (wwan, ppp, rmnet) is 1.
    static int statusFromFacts(const NetworkFacts& facts);
    // This machine's facts; `probeHost` is "host:port" or empty.
    static NetworkFacts measureMachine(const std::string& probeHost);
    static bool probe(const std::string& hostAndPort, std::chrono::milliseconds timeout);

private:
    void _run();

    Measure mMeasure;
    std::chrono::milliseconds mInterval{0};
    std::atomic<int> mStatus{kReachabilityNone};
    std::atomic<int> mMeasurements{0};
    int mReportedStatus = kReachabilityNone;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::thread mWorker;
};

} // namespace Dadez
