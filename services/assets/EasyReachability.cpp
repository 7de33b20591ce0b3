/*
 * Works out whether a host, an IP address or the network at large can be reached, and tells
 * observers when the answer changes. A target gets an entry in a map guarded by a mutex, a
 * replaceable source supplies its flag bits, and those bits are reduced to not reachable, carrier
 * data or WiFi. Change detection is by polling: pollForChanges must be called repeatedly, compares
 * new flags of watched targets with the last ones, and posts the announcement to the main thread
 * queue. The derived class adds observers that receive the previous and current status. Sources
 * and observers are called with the mutex released, since they may be slow or call back in.
 */
#include "assets/EasyReachability.h"

#include <arpa/inet.h>
#include <fstream>
#include <netdb.h>
#include <sstream>
#include <sys/socket.h>
#include <vector>

#include "Utilities/Logger.h"
#include "http/MainThreadQueue.h"
#include "http/UrlPolicy.h"

namespace Services
{
namespace
{
const char* kDefaultRoute = "0.0.0.0";
const char* kLinkLocal = "169.254.0.0";

// Reads the kernel's IPv4 table, where each row starts with the interface name and the destination
// in hexadecimal; an all-zero destination marks the default route. If the file cannot be opened,
// no row is read and the answer is false.
bool routingTableHasDefaultRoute()
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line); // column names
    while (std::getline(routes, line))
    {
        std::istringstream fields(line);
        std::string interfaceName, destination;
        fields >> interfaceName >> destination;
        if (destination == "00000000" && interfaceName != "lo")
            return true;
    }
    return false;
}
} // namespace

std::optional<uint32_t> SystemReachabilityFlags::flagsForHost(const std::string& hostName)
{
    if (isLoopbackHost(hostName))
        return ReachabilityFlags::Reachable | ReachabilityFlags::IsDirect;
    addrinfo hints{};
    // Fixing the socket type keeps the resolver from listing the same address once per type. The
    // family stays unspecified, so a host with only IPv6 addresses also counts as found.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup is a definite reading of no flags, not an empty optional, so polling can
    // compare it with earlier readings. There is no list to free in that case.
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0)
        return 0u;
    freeaddrinfo(found);
    return ReachabilityFlags::Reachable;
}

std::optional<uint32_t> SystemReachabilityFlags::flagsForAddress(const sockaddr_in& address)
{
    const uint32_t host = ntohl(address.sin_addr.s_addr);
    if (host == 0)
        return routingTableHasDefaultRoute() ? ReachabilityFlags::Reachable : 0u;
    if ((host >> 24) == 127)
        return ReachabilityFlags::Reachable | ReachabilityFlags::IsDirect;
    // 0xA9FE is 169.254, the link-local range, which gets no flags even when a default route
    // exists.
    if ((host >> 16) == 0xA9FE)
        return 0u;
    return routingTableHasDefaultRoute() ? ReachabilityFlags::Reachable : 0u;
}

EasyReachability& EasyReachability::sharedReachability()
{
    static EasyReachability instance;
    return instance;
}

EasyReachability::EasyReachability()
    : mSource(std::make_shared<SystemReachabilityFlags>()), mMainThread(&MainThreadQueue::shared())
{
}

EasyReachability::~EasyReachability()
{
    stopListeningForReachabilityChanges();
}

void EasyReachability::setFlagsSource(std::shared_ptr<ReachabilityFlagsSource> source)
{
    std::lock_guard lock(mMutex);
    mSource = std::move(source);
    // Drops the entries with their baselines and watch marks, so readings of the old source are
    // not compared with those of the new one. Targets must be queried again before they are
    // polled.
    mQueries.clear();
}

void EasyReachability::setMainThreadQueue(MainThreadQueue* queue)
{
    std::lock_guard lock(mMutex);
    // The queue is held by plain pointer and not owned here, so it has to outlive its use by
    // pollForChanges.
    mMainThread = queue;
}

void EasyReachability::setHostName(std::string hostName)
{
    std::lock_guard lock(mMutex);
    mHostName = std::move(hostName);
}

std::string EasyReachability::hostName() const
{
    std::lock_guard lock(mMutex);
    return mHostName;
}

void EasyReachability::setAddress(std::string address)
{
    std::lock_guard lock(mMutex);
    mAddress = std::move(address);
}

std::string EasyReachability::address() const
{
    std::lock_guard lock(mMutex);
    return mAddress;
}

void EasyReachability::setErrorReporter(ErrorReporter reporter)
{
    std::lock_guard lock(mMutex);
    mErrorReporter = std::move(reporter);
}

void EasyReachability::reportError(const std::string& message)
{
    // The reporter is copied out and called unlocked, so it may call methods of this object that
    // take the mutex.
    ErrorReporter reporter;
    {
        std::lock_guard lock(mMutex);
        reporter = mErrorReporter;
    }
    Orvel::Logger::printf("Reachability", Orvel::Logger::LS_ERROR, "%s\n", message.c_str());
    if (reporter)
        reporter(message);
}

// A target that still needs a connection set up counts as reachable only on a carrier network.
// Reachable with ConnectionRequired gives false; adding IsCarrierNetwork makes it true.
bool EasyReachability::isReachableWithoutRequiringConnection(uint32_t flags)
{
    const bool reachable = (flags & ReachabilityFlags::Reachable) != 0;
    const bool noConnectionRequired = (flags & ReachabilityFlags::ConnectionRequired) == 0;
    const bool carrier = (flags & ReachabilityFlags::IsCarrierNetwork) != 0;
    return reachable && (noConnectionRequired || carrier);
}

bool EasyReachability::addressFromString(const std::string& text, sockaddr_in& address)
{
    if (text.empty())
        return false;
    in_addr parsed{};
    // inet_aton returns zero on failure and also accepts short forms, so "10.1" is read as
    // 10.0.0.1. The output is written only after this check and stays untouched when parsing
    // fails.
    if (inet_aton(text.c_str(), &parsed) == 0)
        return false;
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr = parsed;
    return true;
}

// Holding a shared pointer keeps the source alive if setFlagsSource replaces it during the call,
// and lets a slow name lookup run without blocking other users of the mutex.
std::optional<uint32_t> EasyReachability::readFlags(const std::string& target, const Query& query)
{
    std::shared_ptr<ReachabilityFlagsSource> source;
    {
        std::lock_guard lock(mMutex);
        source = mSource;
    }
    return query.isAddress ? source->flagsForAddress(query.address) : source->flagsForHost(target);
}

bool EasyReachability::ensureHostQuery(const std::string& hostName)
{
    std::lock_guard lock(mMutex);
    // An existing entry is left as it is, with its baseline and watch mark; the notification
    // setting is copied only when the entry is made.
    auto [query, made] = mQueries.try_emplace(hostName);
    if (made)
        query->second.watched = mNotificationsEnabled;
    return true;
}

bool EasyReachability::ensureAddressQuery(const std::string& addressText)
{
    sockaddr_in address{};
    if (!addressFromString(addressText, address))
    {
        // Must come before the lock below, because reportError takes the same mutex.
        reportError("Failed to convert an IP address string to a sockaddr_in: " + addressText);
        return false;
    }
    std::lock_guard lock(mMutex);
    auto [query, made] = mQueries.try_emplace(addressText);
    if (made)
    {
        query->second.isAddress = true;
        query->second.address = address;
        query->second.watched = mNotificationsEnabled;
    }
    return true;
}

// The host name wins when both fields are set; the address is used only while the host name is
// empty. With neither, the empty target is reported as an error further on.
int32_t EasyReachability::remoteHostStatus()
{
    std::string target;
    bool isAddress = false;
    {
        std::lock_guard lock(mMutex);
        if (!mHostName.empty())
            target = mHostName;
        else if (!mAddress.empty())
        {
            target = mAddress;
            isAddress = true;
        }
    }
    return statusOfTarget(target, isAddress);
}

int32_t EasyReachability::remoteHostStatusFor(const std::string& host)
{
    {
        std::lock_guard lock(mMutex);
        mHostName = host;
    }
    // The host itself is the target, not the shared field read again: a second caller naming its
    // own host in between changes nothing here.
    return statusOfTarget(host, false);
}

int32_t EasyReachability::statusOfTarget(const std::string& target, bool isAddress)
{
    if (target.empty())
    {
        reportError("No hostName or address specified. Cannot determine reachability.");
        return NotReachable;
    }
    if (!(isAddress ? ensureAddressQuery(target) : ensureHostQuery(target)))
        return NotReachable;
    Query query;
    {
        std::lock_guard lock(mMutex);
        // Works on a copy so that the mutex is free while the flags are read.
        query = mQueries[target];
    }
    const auto flags = readFlags(target, query);
    if (!flags || !isReachableWithoutRequiringConnection(*flags))
        return NotReachable;
    return (*flags & ReachabilityFlags::TransientConnection) ? ReachableViaCarrierDataNetwork
                                                            : ReachableViaWiFiNetwork;
}

// On a successful reading the flags are written even if the result is false. A null pointer is
// allowed, and without a reading the caller's value is left alone, so callers start it at zero.
bool EasyReachability::fixedTargetFlags(const char* target, uint32_t* flags)
{
    if (!ensureAddressQuery(target))
        return false;
    Query query;
    {
        std::lock_guard lock(mMutex);
        Query& stored = mQueries[target];
        // The fixed targets watch themselves at every call while notifications are on.
        if (mNotificationsEnabled)
            stored.watched = true;
        query = stored;
    }
    const auto read = readFlags(target, query);
    if (!read)
        return false;
    if (flags != nullptr)
        *flags = *read;
    return isReachableWithoutRequiringConnection(*read);
}

bool EasyReachability::isNetworkAvailableFlags(uint32_t* flags)
{
    return fixedTargetFlags(kDefaultRoute, flags);
}

bool EasyReachability::isAdHocWiFiNetworkAvailableFlags(uint32_t* flags)
{
    return fixedTargetFlags(kLinkLocal, flags);
}

int32_t EasyReachability::internetConnectionStatus()
{
    uint32_t flags = 0;
    if (!isNetworkAvailableFlags(&flags))
        return NotReachable;
    // A direct route leads to the device itself or its local network, so it does not count as an
    // internet connection.
    if (flags & ReachabilityFlags::IsDirect)
        return NotReachable;
    return (flags & ReachabilityFlags::TransientConnection) ? ReachableViaCarrierDataNetwork : ReachableViaWiFiNetwork;
}

int32_t EasyReachability::localWiFiConnectionStatus()
{
    uint32_t flags = 0;
    if (isAdHocWiFiNetworkAvailableFlags(&flags) && (flags & ReachabilityFlags::IsDirect))
        return ReachableViaWiFiNetwork;
    return NotReachable;
}

bool EasyReachability::isHostReachable(const std::string& hostName)
{
    if (hostName.empty())
        return false;
    // This query is not stored in the map, so a check made here neither adds to queryCount nor
    // gets polled.
    Query oneOff;
    const auto flags = readFlags(hostName, oneOff);
    return flags && isReachableWithoutRequiringConnection(*flags);
}

void EasyReachability::setNetworkStatusNotificationsEnabled(bool enabled)
{
    // Only sets the value that later queries consult; watch marks already in the map stay as they
    // are.
    mNotificationsEnabled = enabled;
}

bool EasyReachability::networkStatusNotificationsEnabled() const
{
    return mNotificationsEnabled;
}

// Clears the marks but keeps entries and their last flags. With notifications still on, the next
// call for a fixed target marks it again.
void EasyReachability::stopListeningForReachabilityChanges()
{
    std::lock_guard lock(mMutex);
    for (auto& [target, query] : mQueries)
        query.watched = false;
}

size_t EasyReachability::queryCount() const
{
    std::lock_guard lock(mMutex);
    return mQueries.size();
}

bool EasyReachability::isWatched(const std::string& target) const
{
    std::lock_guard lock(mMutex);
    auto found = mQueries.find(target);
    return found != mQueries.end() && found->second.watched;
}

void EasyReachability::pollForChanges()
{
    // A snapshot of the watched entries, so the readings below run unlocked while other threads
    // change the map.
    std::vector<std::pair<std::string, Query>> watched;
    {
        std::lock_guard lock(mMutex);
        for (const auto& [target, query] : mQueries)
            if (query.watched)
                watched.emplace_back(target, query);
    }
    for (const auto& [target, query] : watched)
    {
        const auto flags = readFlags(target, query);
        bool changed = false;
        {
            std::lock_guard lock(mMutex);
            // The entry is looked up again because setFlagsSource may have emptied the map during
            // the reading.
            auto stored = mQueries.find(target);
            if (stored == mQueries.end())
                continue;
            // The first reading only sets the baseline.
            changed = stored->second.lastFlags.has_value() && stored->second.lastFlags != flags;
            // An empty reading is stored too. Reachable followed by an empty one is a change, and
            // the next value after that is a fresh baseline without an announcement.
            stored->second.lastFlags = flags;
        }
        if (!changed)
            continue;
        MainThreadQueue* queue;
        {
            std::lock_guard lock(mMutex);
            queue = mMainThread;
        }
        // Posted once per changed target, so two changes in one poll give two announcements. The
        // lambda holds a bare this, so the object must still exist when the queue runs it.
        queue->post([this] { announceChange(); });
    }
}

int EasyReachability::addObserver(ChangeObserver observer)
{
    std::lock_guard lock(mMutex);
    const int id = mNextObserver++;
    mObservers[id] = std::move(observer);
    return id;
}

void EasyReachability::removeObserver(int id)
{
    std::lock_guard lock(mMutex);
    mObservers.erase(id);
}

void EasyReachability::notifyObservers()
{
    std::map<int, ChangeObserver> observers;
    {
        std::lock_guard lock(mMutex);
        // Iterating over a copy lets an observer add or remove observers during the call. One
        // removed midway is still called in this round.
        observers = mObservers;
    }
    for (auto& [id, observer] : observers)
        observer();
}

void EasyReachability::announceChange()
{
    notifyObservers();
}

QLAReachability& QLAReachability::sharedReachability()
{
    static QLAReachability instance;
    return instance;
}

QLAReachability::QLAReachability()
{
    // Gives the first announcement a real previous status to report.
    mPreviousNetworkStatus = internetConnectionStatus();
}

int32_t QLAReachability::internetConnectionStatusForURL(const std::string& url)
{
    UrlParts parts;
    if (!splitUrl(url, parts) || parts.host.empty())
        return NotReachable;
    setHostName(parts.host);
    // The host name and address set here remain afterwards, so a later remoteHostStatus call asks
    // about this URL's host.
    setAddress({});
    return remoteHostStatus();
}

int QLAReachability::addStatusObserver(StatusObserver observer)
{
    std::lock_guard lock(mStatusObserversMutex);
    const int id = mNextStatusObserver++;
    mStatusObservers[id] = std::move(observer);
    return id;
}

void QLAReachability::removeStatusObserver(int id)
{
    std::lock_guard lock(mStatusObserversMutex);
    mStatusObservers.erase(id);
}

void QLAReachability::announceChange()
{
    const int32_t current = internetConnectionStatus();
    // Stores the new status and fetches the old in one step, so each announcement starts where the
    // last ended: WiFi to none, then none to carrier. Both values can be equal when flags changed
    // but the status did not.
    const int32_t previous = mPreviousNetworkStatus.exchange(current);
    std::map<int, StatusObserver> observers;
    {
        std::lock_guard lock(mStatusObserversMutex);
        observers = mStatusObservers;
    }
    for (auto& [id, observer] : observers)
        observer(previous, current);
    notifyObservers();
}
} // namespace Services
