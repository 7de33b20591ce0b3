#pragma once
// Whether the referral store has a network: the reachability flags of the default route (the zero
// IPv4 address), read through a flags source (this machine's, unless one is set).

#include <cstdint>
#include <memory>
#include <optional>

#include "assets/EasyReachability.h"

namespace Services
{
class NetworkAvailability
{
public:
    static bool hasConnectivity();
    // The answer for flags as read (nothing: they could not be read).
    static bool hasConnectivityForFlags(std::optional<uint32_t> flags);
    // Nothing puts back this machine's source.
    static void setFlagsSource(std::shared_ptr<ReachabilityFlagsSource> source);
};
} // namespace Services
