#pragma once
// Whether the network, a named host or an IPv4 address can be reached, as a small status: 0 not
// reachable, 1 reachable over a transient (carrier) connection, 2 reachable otherwise (Wi-Fi class).
// One query per target is kept; while change notifications are on, new queries are watched and a
// change of their flags is announced on the main thread.
//
// The flags come from a source behind an interface: this machine's (name resolution, the routing
// table) by default, a table in tests. Every field is guarded: the download workers and the main
// thread ask at the same time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <netinet/in.h>

namespace Services
{
class MainThreadQueue;

namespace ReachabilityFlags
{
inline constexpr uint32_t TransientConnection = 0x1;
inline constexpr uint32_t Reachable = 0x2;
inline constexpr uint32_t ConnectionRequired = 0x4;
inline constexpr uint32_t ConnectionOnTraffic = 0x8;
inline constexpr uint32_t InterventionRequired = 0x10;
inline constexpr uint32_t ConnectionOnDemand = 0x20;
inline constexpr uint32_t IsDirect = 0x20000;
inline constexpr uint32_t IsCarrierNetwork = 0x40000;
} // namespace ReachabilityFlags

enum NetworkStatus : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaWiFiNetwork = 2,
};

class ReachabilityFlagsSource
{
public:
    virtual ~ReachabilityFlagsSource() = default;
    // Nothing when the flags cannot be read.
    virtual std::optional<uint32_t> flagsForHost(const std::string& hostName) = 0;
    virtual std::optional<uint32_t> flagsForAddress(const sockaddr_in& address) = 0;
};

// This machine: a host is reachable when its name resolves (loopback names at once); the default
// route when the routing table has one; the link-local network never (no ad-hoc links here).
class SystemReachabilityFlags : public ReachabilityFlagsSource
{
public:
    std::optional<uint32_t> flagsForHost(const std::string& hostName) override;
    std::optional<uint32_t> flagsForAddress(const sockaddr_in& address) override;
};

class EasyReachability
{
public:
    static EasyReachability& sharedReachability();
    EasyReachability();
    virtual ~EasyReachability();

    void setFlagsSource(std::shared_ptr<ReachabilityFlagsSource> source);
    void setMainThreadQueue(MainThreadQueue* queue);

    void setHostName(std::string hostName);
    std::string hostName() const;
    void setAddress(std::string address);
    std::string address() const;

    int32_t remoteHostStatus();
    // Makes the host the target and gives its status in one step: the status is that of the host
    // asked for even while another thread names another host at the same time.
    int32_t remoteHostStatusFor(const std::string& host);
    int32_t internetConnectionStatus();
    int32_t localWiFiConnectionStatus();
    bool isHostReachable(const std::string& hostName);
    static bool isReachableWithoutRequiringConnection(uint32_t flags);
    bool isNetworkAvailableFlags(uint32_t* flags);
    bool isAdHocWiFiNetworkAvailableFlags(uint32_t* flags);
    static bool addressFromString(const std::string& text, sockaddr_in& address);

    void setNetworkStatusNotificationsEnabled(bool enabled);
    bool networkStatusNotificationsEnabled() const;
    // Stops watching every query; the queries stay.
    void stopListeningForReachabilityChanges();
    // Reads the flags of every watched query again and announces each that changed (the shell calls
    // it now and then, standing in for the system's change callbacks).
    void pollForChanges();
    // How many targets have a query, and whether the target's query is watched.
    size_t queryCount() const;
    bool isWatched(const std::string& target) const;

    using ChangeObserver = std::function<void()>;
    int addObserver(ChangeObserver observer);
    void removeObserver(int id);
    // The assertion messages of programming errors (no target, a handle that cannot be made).
    using ErrorReporter = std::function<void(const std::string&)>;
    void setErrorReporter(ErrorReporter reporter);

protected:
    // Runs on the main thread for every change of a watched query.
    virtual void announceChange();
    void notifyObservers();

private:
    struct Query
    {
        bool isAddress = false;
        sockaddr_in address{};
        bool watched = false;
        std::optional<uint32_t> lastFlags;
    };

    std::optional<uint32_t> readFlags(const std::string& target, const Query& query);
    // The query of the target, made (and watched when notifications are on) when missing.
    bool ensureHostQuery(const std::string& hostName);
    bool ensureAddressQuery(const std::string& addressText);
    int32_t statusOfTarget(const std::string& target, bool isAddress);
    bool fixedTargetFlags(const char* target, uint32_t* flags);
    void reportError(const std::string& message);

    mutable std::mutex mMutex;
    std::shared_ptr<ReachabilityFlagsSource> mSource;
    std::string mHostName;
    std::string mAddress;
    std::map<std::string, Query> mQueries;
    std::atomic<bool> mNotificationsEnabled{false};
    MainThreadQueue* mMainThread;
    std::map<int, ChangeObserver> mObservers;
    int mNextObserver = 1;
    ErrorReporter mErrorReporter;
};

// The service library's reachability: the same, remembering the previous internet status; each
// change is announced with the previous and the current status.
class QLAReachability : public EasyReachability
{
public:
    static QLAReachability& sharedReachability();
    QLAReachability();

    // 0 for an address without a host; otherwise the host becomes the target (the address is cleared).
    int32_t internetConnectionStatusForURL(const std::string& url);
    int32_t previousNetworkStatus() const { return mPreviousNetworkStatus; }
    void setPreviousNetworkStatus(int32_t status) { mPreviousNetworkStatus = status; }

    using StatusObserver = std::function<void(int32_t previousStatus, int32_t currentStatus)>;
    int addStatusObserver(StatusObserver observer);
    void removeStatusObserver(int id);

protected:
    void announceChange() override;

private:
    std::atomic<int32_t> mPreviousNetworkStatus{0};
    std::mutex mStatusObserversMutex;
    std::map<int, StatusObserver> mStatusObservers;
    int mNextStatusObserver = 1;
};
} // namespace Services
