// Shared by the analytics tests: a service folder of the test's own, the layer's loopback settings, the
// collector, and the analytics client made the way the shell makes it.
#pragma once

#include <gtest/gtest.h>

#include "Services/Collector.h"
#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "analytics/QLAAnalytics.h"
#include "analytics/ServiceStorage.h"
#include "analytics/network/QLABackendConnection.h"
#include "analytics/network/QLAHTTPRequest.h"
#include "analytics/network/utility/DeviceIdentity.h"

namespace TestServers
{
// The collector is given the secret and the client both the key and the secret, so these constants
// tie the two sides together and have to change as a set.
constexpr const char* kAnalyticsKey = "key-1";
constexpr const char* kAnalyticsSecret = "s3cret";
constexpr const char* kAnalyticsUser = "5C4E9F1A-0B2D-4C6E-8F10-32547698BADC";
constexpr const char* kAnalyticsPassword = "00112233445566778899AABBCCDDEEFF0011223344556677";

// Gives "FD ", the user, a colon and the password. The collector gets this string while
// makeAnalyticsClient passes the same two constants separately, so the client has to arrive at the
// same text itself.
inline std::string analyticsAuthorization()
{
    return std::string("FD ") + kAnalyticsUser + ":" + kAnalyticsPassword;
}

// The folder comes first, then the resets, so that identity, end flag and shared connection left
// by an earlier test are not carried into the new folder.
inline void useServiceFolder(const std::filesystem::path& folder)
{
    Services::ServiceStorage::setFolder(folder);
    Services::DeviceIdentity::reset();
    Services::QLAPersistentAnalyticsConnection::resetEndFlag();
    Services::QLABackendConnection::resetSharedQLABackendConnection();
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings(loopbackSettings());
}

// The client goes first and the queue is drained while the folder is still set. The second drain
// runs what was posted meanwhile, before the storage loses its folder.
inline void forgetServices()
{
    Services::QLAAnalytics::destroy();
    Services::MainThreadQueue::shared().drain();
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings({});
    Services::MainThreadQueue::shared().drain();
    Services::ServiceStorage::setFolder({});
    Services::DeviceIdentity::reset();
    Services::QLAPersistentAnalyticsConnection::resetEndFlag();
    Services::QLABackendConnection::resetSharedQLABackendConnection();
}

// The reference is to the shared client that forgetServices destroys, so it must not be used after
// TearDown.
inline Services::QLAAnalytics& makeAnalyticsClient(const Collector& collector)
{
    return Services::QLAAnalytics::initWithURL(collector.analyticsURL(), kAnalyticsKey, kAnalyticsSecret, true,
                                               {kAnalyticsUser, kAnalyticsPassword});
}

inline Services::PlistValue context(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Services::PlistValue map = Services::PlistValue::dictionary();
    for (const auto& [key, value] : entries)
        map.set(key, Services::PlistValue::string(value));
    return map;
}

class AnalyticsServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { useServiceFolder(mFolder.path() / "services"); }
    void TearDown() override { forgetServices(); }

    std::filesystem::path queueFile() const { return mFolder.path() / "services" / "caches" / "analyticsQueue.plist"; }

    TempFolder mFolder;
    // Declared after mFolder because its database path is taken from that folder; members are
    // built in this order and destroyed in reverse.
    Collector mCollector{kAnalyticsSecret, analyticsAuthorization(), mFolder.path() / "collector.db"};
};
} // namespace TestServers
