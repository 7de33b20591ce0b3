// Reachability statuses from flags, on a table of flags given by a stand-in source, and the change
// announcements of the service library's reachability with the previous and current status.
#include <gtest/gtest.h>

#include "Services/ServicesTestSupport.h"
#include "assets/EasyReachability.h"

using namespace Services;
namespace F = Services::ReachabilityFlags;

namespace
{
// Answers from fields that a test may change between calls, which is how the tests below imitate a
// network going up or down. A host missing from the table gives no flags at all, which is
// different from flags of 0.
class TableFlags : public ReachabilityFlagsSource
{
public:
    std::optional<uint32_t> flagsForHost(const std::string& host) override
    {
        ++hostReads[host];
        auto found = hosts.find(host);
        return found == hosts.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    }
    std::optional<uint32_t> flagsForAddress(const sockaddr_in& address) override
    {
        // The address arrives in network byte order and is turned into host order, so the
        // constants below compare the same on any machine.
        const uint32_t value = ntohl(address.sin_addr.s_addr);
        if (value == 0)
            return defaultRoute;
        // A9 is 169 and FE is 254, which makes this the link-local network; the zero address above
        // stands for the default route.
        if (value == 0xA9FE0000u)
            return linkLocal;
        return std::nullopt;
    }
    std::map<std::string, uint32_t> hosts;
    std::map<std::string, int> hostReads;
    std::optional<uint32_t> defaultRoute;
    std::optional<uint32_t> linkLocal;
};
} // namespace

TEST(ReachabilityTest, StatusesFollowTheFlags)
{
    struct Case
    {
        uint32_t flags;
        int32_t host;
    };
    // Without Reachable the status is 0 whatever else is set. Reachable alone gives 2,
    // TransientConnection lowers it to 1, and ConnectionRequired makes it 0 unless
    // IsCarrierNetwork is also set.
    const Case cases[] = {
        {0, 0},
        {F::Reachable, 2},
        {F::Reachable | F::TransientConnection, 1},
        {F::Reachable | F::ConnectionRequired, 0},
        {F::Reachable | F::ConnectionRequired | F::IsCarrierNetwork, 2},
        {F::TransientConnection, 0},
    };
    for (const Case& c : cases)
    {
        // A query is kept once made, so each case takes a new object and meets its flags for the
        // first time.
        EasyReachability reachability;
        auto table = std::make_shared<TableFlags>();
        table->hosts["content.example.org"] = c.flags;
        reachability.setFlagsSource(table);
        reachability.setHostName("content.example.org");
        EXPECT_EQ(reachability.remoteHostStatus(), c.host) << c.flags;
    }
}

TEST(ReachabilityTest, DefaultRouteAndLinkLocalNetwork)
{
    EasyReachability reachability;
    auto table = std::make_shared<TableFlags>();
    reachability.setFlagsSource(table);
    // IsCarrierNetwork outweighs ConnectionRequired here, and TransientConnection then makes the
    // status 1 rather than 2.
    table->defaultRoute = F::Reachable | F::ConnectionRequired | F::IsCarrierNetwork | F::TransientConnection;
    EXPECT_EQ(reachability.internetConnectionStatus(), 1);
    // IsDirect has opposite effects on the two questions: on the default route it gives 0, while
    // the link-local network needs it to give 2, as the last check shows by leaving it out.
    table->defaultRoute = F::Reachable | F::IsDirect;
    EXPECT_EQ(reachability.internetConnectionStatus(), 0);
    table->defaultRoute = std::nullopt;
    EXPECT_EQ(reachability.internetConnectionStatus(), 0);
    table->linkLocal = F::Reachable | F::IsDirect;
    EXPECT_EQ(reachability.localWiFiConnectionStatus(), 2);
    table->linkLocal = F::Reachable;
    EXPECT_EQ(reachability.localWiFiConnectionStatus(), 0);
}

TEST(ReachabilityTest, WithoutATargetTheStatusIsZeroAndTheErrorReported)
{
    EasyReachability reachability;
    std::string reported;
    reachability.setErrorReporter([&](const std::string& message) { reported = message; });
    EXPECT_EQ(reachability.remoteHostStatus(), 0);
    // The message is looked at right after the call, so the reporter has to run before
    // remoteHostStatus returns.
    EXPECT_EQ(reported, "No hostName or address specified. Cannot determine reachability.");
    reachability.setAddress("not an address");
    EXPECT_EQ(reachability.remoteHostStatus(), 0);
    EXPECT_NE(reported.find("Failed to convert an IP address string"), std::string::npos);
}

TEST(ReachabilityTest, ParsesAddressesAsInetAtonDoes)
{
    sockaddr_in address{};
    EXPECT_TRUE(EasyReachability::addressFromString("10.0.0.1", address));
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), 0x0A000001u);
    EXPECT_EQ(address.sin_family, AF_INET);
    // inet_aton lets the last part fill the remaining bytes, so a form with two parts is accepted.
    // A host name is refused rather than looked up.
    EXPECT_TRUE(EasyReachability::addressFromString("127.1", address));
    EXPECT_FALSE(EasyReachability::addressFromString("", address));
    EXPECT_FALSE(EasyReachability::addressFromString("content.example.org", address));
}

TEST(ReachabilityTest, QueriesAreKeptAndOnlyThoseMadeWhileNotificationsAreOnAreWatched)
{
    EasyReachability reachability;
    auto table = std::make_shared<TableFlags>();
    table->hosts["early.example.org"] = F::Reachable;
    table->hosts["late.example.org"] = F::Reachable;
    reachability.setFlagsSource(table);
    reachability.setHostName("early.example.org");
    // Asking twice for one host must leave one query, and it is made before notifications are on,
    // so turning them on later does not make it watched.
    reachability.remoteHostStatus();
    reachability.remoteHostStatus();
    EXPECT_EQ(reachability.queryCount(), 1u);
    reachability.setNetworkStatusNotificationsEnabled(true);
    reachability.setHostName("late.example.org");
    reachability.remoteHostStatus();
    EXPECT_FALSE(reachability.isWatched("early.example.org"));
    EXPECT_TRUE(reachability.isWatched("late.example.org"));
    reachability.stopListeningForReachabilityChanges();
    EXPECT_FALSE(reachability.isWatched("late.example.org"));
    // Stopping ends the watching but does not discard the queries, so both hosts are still
    // counted.
    EXPECT_EQ(reachability.queryCount(), 2u);
}

TEST(ReachabilityTest, ChangesAreAnnouncedWithThePreviousAndCurrentStatus)
{
    QLAReachability reachability;
    auto table = std::make_shared<TableFlags>();
    table->defaultRoute = F::Reachable;
    table->hosts["content.example.org"] = F::Reachable;
    reachability.setFlagsSource(table);
    // The status before any change is recorded as 2, which the first announcement then reports as
    // the previous one.
    reachability.setPreviousNetworkStatus(reachability.internetConnectionStatus());
    std::vector<std::pair<int32_t, int32_t>> seen;
    reachability.addStatusObserver([&](int32_t previous, int32_t current) { seen.emplace_back(previous, current); });
    // This has to come before the status is asked for: a query made earlier would not be watched.
    reachability.setNetworkStatusNotificationsEnabled(true);
    // The host alone is taken from the address and becomes the target; the scheme and path are
    // dropped.
    EXPECT_EQ(reachability.internetConnectionStatusForURL("https://content.example.org/drav/api/"), 2);
    EXPECT_EQ(reachability.hostName(), "content.example.org");
    reachability.pollForChanges(); // the first reading is the baseline

    table->hosts["content.example.org"] = 0;
    table->defaultRoute = std::nullopt;
    reachability.pollForChanges();
    // The first announcement is awaited before the flags are restored, so that the two changes are
    // reported as two separate steps, 2 to 0 and 0 to 2.
    TestServers::pumpUntil([&] { return seen.size() >= 1; }, 50);
    table->hosts["content.example.org"] = F::Reachable;
    table->defaultRoute = F::Reachable;
    reachability.pollForChanges();
    TestServers::pumpUntil([&] { return seen.size() >= 2; }, 50);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(2, 0));
    EXPECT_EQ(seen[1], std::make_pair(0, 2));

    // An address without a host answers 0 and leaves the target alone.
    EXPECT_EQ(reachability.internetConnectionStatusForURL("no host here"), 0);
    EXPECT_EQ(reachability.hostName(), "content.example.org");
}
