// The service library's reachability asked from two download workers at once, each for its own
// host: each gets the status of the host it named.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "assets/EasyReachability.h"

using namespace Services;

namespace
{
// The answer depends on the host name alone, so a wrong status can only come from the reachability
// object mixing up its callers. The lock admits one worker at a time.
class TwoHosts : public ReachabilityFlagsSource
{
public:
    std::optional<uint32_t> flagsForHost(const std::string& host) override
    {
        std::lock_guard lock(mMutex);
        if (host == "open.invalid")
            return ReachabilityFlags::Reachable;
        return 0u;
    }
    std::optional<uint32_t> flagsForAddress(const sockaddr_in&) override { return std::nullopt; }

private:
    std::mutex mMutex;
};
} // namespace

TEST(ReachabilityThreadsTest, TwoWorkersAskingForTwoHostsEachGetTheirOwnHostsStatus)
{
    EasyReachability reachability;
    reachability.setFlagsSource(std::make_shared<TwoHosts>());
    std::atomic<int> wrongAnswers{0};
    // Both threads share the reachability object and the counter by reference, so they must be
    // joined before either goes away. Mistakes are counted in an atomic and checked once at the
    // end.
    auto ask = [&](const std::string& host, int32_t status) {
        for (int round = 0; round < 500; ++round)
            if (reachability.remoteHostStatusFor(host) != status)
                ++wrongAnswers;
    };
    std::thread open(ask, "open.invalid", ReachableViaWiFiNetwork);
    std::thread closed(ask, "closed.invalid", NotReachable);
    open.join();
    closed.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    // A thousand calls leave two queries, one for each host.
    EXPECT_EQ(reachability.queryCount(), 2u);
    const std::string last = reachability.hostName();
    // Which worker finishes last is not fixed, so either name is right, but a mixture of the two
    // is not.
    EXPECT_TRUE(last == "open.invalid" || last == "closed.invalid");
}
