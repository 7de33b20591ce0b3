/*
 * Measures the machine's network state on a worker thread and turns it into one status number.
 * After start(), _run() repeats the cycle of calling the measure function, reducing its facts with
 * statusFromFacts() and storing the result, while takeChange() compares that result with the last
 * one handed out. The mutex and condition variable cover stopping and the count of measurements,
 * not the measuring itself. An object built with a fixed status has no measure function, so
 * start() does nothing and the status stays.
 */
#include "Reachability.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace Dadez
{

namespace
{

bool isCarrierLink(const std::string& name)
{
    // rfind() with position 0 matches only at the start of the name: "wwan0" is a carrier link,
    // "xppp0" is not.
    for (const char* prefix : {"wwan", "ppp", "rmnet", "ccmni"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Connects without blocking longer than `timeout`; true when the connection was made.
bool connectWithin(const addrinfo& address, std::chrono::milliseconds timeout)
{
    const int socketFd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                  address.ai_protocol);
    if (socketFd < 0)
        return false;
    bool connected = ::connect(socketFd, address.ai_addr, address.ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS)
    {
        pollfd waiting{socketFd, POLLOUT, 0};
        // A result of 1 only says that the attempt has ended, perhaps by being refused, so
        // SO_ERROR is read for the outcome. A timeout or a failed poll leaves `connected` false.
        if (::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1)
        {
            int error = 0;
            socklen_t length = sizeof(error);
            connected = ::getsockopt(socketFd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    ::close(socketFd);
    return connected;
}

} // namespace

Reachability::Reachability(int fixedStatus)
    : mStatus(fixedStatus)
    , mReportedStatus(fixedStatus)
{
}

Reachability::Reachability(Measure measure, std::chrono::milliseconds interval)
    : mMeasure(std::move(measure))
    , mInterval(interval)
{
}

Reachability::~Reachability()
{
    {
        // Set under the mutex so that the worker cannot miss it between testing the flag and going
        // to sleep. The join then waits for a measurement in progress to finish.
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    if (mWorker.joinable())
        mWorker.join();
}

void Reachability::start()
{
    // A second call does nothing while the worker exists; assigning over a joinable std::thread
    // would end the program.
    if (mMeasure && !mWorker.joinable())
        mWorker = std::thread([this] { _run(); });
}

void Reachability::_run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStopping)
    {
        // Measuring can take as long as a probe does, so the mutex is released meanwhile for the
        // destructor and waitForMeasurements().
        lock.unlock();
        const int measured = statusFromFacts(mMeasure());
        mStatus.store(measured);
        lock.lock();
        // Counted after the status is stored, so whoever waits for this count finds the new status
        // in place.
        ++mMeasurements;
        mWake.notify_all();
        mWake.wait_for(lock, mInterval, [this] { return mStopping; });
    }
}

std::optional<int> Reachability::takeChange()
{
    const int now = mStatus.load();
    // Changes between two calls merge: a status that went away and came back is not reported.
    if (now == mReportedStatus)
        return std::nullopt;
    mReportedStatus = now;
    return now;
}

bool Reachability::waitForMeasurements(int count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mWake.wait_for(lock, limit, [this, count] { return mMeasurements.load() >= count; });
}

int Reachability::statusFromFacts(const NetworkFacts& facts)
{
    // A failed probe overrules the interfaces. Without a probe the value is absent and the
    // interfaces alone decide.
    if (facts.probeReached.has_value() && !*facts.probeReached)
        return kReachabilityNone;
    int status = kReachabilityNone;
    for (const NetworkFacts::Interface& link : facts.interfaces)
    {
        if (!link.up || !link.running || link.loopback || !link.hasAddress)
            continue;
        // The highest value among the usable links wins. A link without a carrier name, such as
        // "eth0", counts as Wi-Fi even when it is wired.
        status = std::max(status, isCarrierLink(link.name) && !link.wireless ? int(kReachabilityCarrier)
                                                                              : int(kReachabilityWifi));
    }
    return status;
}

NetworkFacts Reachability::measureMachine(const std::string& probeHost)
{
    NetworkFacts facts;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0)
    {
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
        {
            // getifaddrs() gives an entry per address, and its address may be null. An interface
            // with both IPv4 and IPv6 is therefore listed twice, which the maximum in
            // statusFromFacts() absorbs.
            const bool hasAddress = entry->ifa_addr != nullptr
                && (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
            if (!hasAddress)
                continue;
            NetworkFacts::Interface link;
            link.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
            link.up = (entry->ifa_flags & IFF_UP) != 0;
            link.running = (entry->ifa_flags & IFF_RUNNING) != 0;
            link.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
            link.hasAddress = true;
            std::error_code error;
            link.wireless = std::filesystem::exists("/sys/class/net/" + link.name + "/wireless", error);
            facts.interfaces.push_back(std::move(link));
        }
        ::freeifaddrs(list);
    }
    if (!probeHost.empty())
        facts.probeReached = probe(probeHost, kProbeTimeout);
    return facts;
}

bool Reachability::probe(const std::string& hostAndPort, std::chrono::milliseconds timeout)
{
    // The last colon separates the port, so "[::1]:443" splits into "[::1]" and "443", and the
    // brackets are removed below. A missing host or port counts as not reached.
    const size_t colon = hostAndPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == hostAndPort.size())
        return false;
    std::string host = hostAndPort.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string port = hostAndPort.substr(colon + 1);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    bool reached = false;
    // The timeout applies to each address in turn, and name resolution comes on top: three silent
    // addresses at 1000 ms each take about three seconds.
    for (const addrinfo* address = found; address != nullptr && !reached; address = address->ai_next)
        reached = connectWithin(*address, timeout);
    ::freeaddrinfo(found);
    return reached;
}

} // namespace Dadez
