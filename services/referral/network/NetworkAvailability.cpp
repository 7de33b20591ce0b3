/*
 * Turns reachability flags into a yes or no on network access. hasConnectivity takes the source
 * set through setFlagsSource, or else a new system one, and lets hasConnectivityForFlags judge the
 * flags it reads.
 */
#include "referral/network/NetworkAvailability.h"

#include <mutex>

namespace Services
{
namespace
{
std::mutex& sourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ReachabilityFlagsSource>& storedSource()
{
    static std::shared_ptr<ReachabilityFlagsSource> source;
    return source;
}
} // namespace

bool NetworkAvailability::hasConnectivityForFlags(std::optional<uint32_t> flags)
{
    using namespace ReachabilityFlags;
    if (!flags)
        return false;
    const uint32_t bits = *flags;
    // Reachable with ConnectionRequired and ConnectionOnDemand gives true; adding
    // InterventionRequired makes it false, unless IsCarrierNetwork is set.
    if ((bits & Reachable) != 0 && (bits & ConnectionRequired) != 0)
    {
        const bool automatic = (bits & (ConnectionOnTraffic | ConnectionOnDemand)) != 0 && (bits & InterventionRequired) == 0;
        return automatic || (bits & IsCarrierNetwork) != 0;
    }
    return (bits & Reachable) != 0;
}

bool NetworkAvailability::hasConnectivity()
{
    // Copied under the lock and used outside it, so a slow read does not block setFlagsSource and
    // a replaced source lives until the read ends.
    std::shared_ptr<ReachabilityFlagsSource> source;
    {
        std::lock_guard lock(sourceMutex());
        source = storedSource();
    }
    if (!source)
        source = std::make_shared<SystemReachabilityFlags>();
    sockaddr_in zero{};
    zero.sin_family = AF_INET;
    return hasConnectivityForFlags(source->flagsForAddress(zero));
}

void NetworkAvailability::setFlagsSource(std::shared_ptr<ReachabilityFlagsSource> source)
{
    std::lock_guard lock(sourceMutex());
    storedSource() = std::move(source);
}
} // namespace Services
