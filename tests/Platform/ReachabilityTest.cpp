// The network's reachability as the game's connection status: the facts of a measurement mapped to
// the three statuses, the probe against a server the test runs, and the worker thread handing its
// measurements to the main thread.
#include "Reachability.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

using Dadez::NetworkFacts;
using Dadez::Reachability;

namespace
{

// Builds an interface that counts as connected: up, running and with an address. The tests then
// switch off one fact at a time.
NetworkFacts::Interface link(const std::string& name, bool wireless = false)
{
    NetworkFacts::Interface facts;
    facts.name = name;
    facts.up = true;
    facts.running = true;
    facts.hasAddress = true;
    facts.wireless = wireless;
    return facts;
}

// A TCP listener on 127.0.0.1 at a port the system picks; closed with the object.
class LoopbackListener
{
public:
    // The port stays 0 when any of the steps fails, which the test checks before it uses the
    // listener.
    LoopbackListener()
    {
        mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname() reads this as the size of the buffer and writes back the size it used.
        socklen_t length = sizeof(address);
        // The port in the zeroed address is 0, which lets the system choose, so it can only be
        // asked for after bind(). The chain stops at the first call that fails.
        if (::bind(mSocket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(mSocket, 4) == 0
            && ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            mPort = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(mSocket); }
    int port() const { return mPort; }

private:
    int mSocket = -1;
    int mPort = 0;
};

} // namespace

TEST(Reachability, FactsBecomeTheGamesStatuses)
{
    // Each of these three differs from a working link in a single fact, so that fact alone must
    // rule it out.
    NetworkFacts::Interface loopback = link("lo");
    loopback.loopback = true;
    NetworkFacts::Interface down = link("eth1");
    down.up = false;
    NetworkFacts::Interface cableOut = link("eth2");
    cableOut.running = false;
    const struct
    {
        const char* what;
        // The second member is the probe's answer. Left empty it means that no host was asked, and
        // the interfaces alone decide; a silent host gives no connection even with a working
        // interface.
        NetworkFacts facts;
        int status;
    } cases[] = {
        {"nothing", {}, Dadez::kReachabilityNone},
        {"loopback only", {{loopback}, {}}, Dadez::kReachabilityNone},
        {"down or unplugged", {{down, cableOut}, {}}, Dadez::kReachabilityNone},
        {"wired", {{loopback, link("eth0")}, {}}, Dadez::kReachabilityWifi},
        {"wireless", {{link("wlp2s0", true)}, {}}, Dadez::kReachabilityWifi},
        {"modem", {{link("wwan0")}, {}}, Dadez::kReachabilityCarrier},
        {"dial-up", {{link("ppp0")}, {}}, Dadez::kReachabilityCarrier},
        {"modem and wireless", {{link("wwan0"), link("wlan0", true)}, {}}, Dadez::kReachabilityWifi},
        {"wired, host answers", {{link("eth0")}, true}, Dadez::kReachabilityWifi},
        {"wired, host silent", {{link("eth0")}, false}, Dadez::kReachabilityNone},
        {"modem, host silent", {{link("wwan0")}, false}, Dadez::kReachabilityNone},
    };
    // An interface that is not a modem or dial-up link counts as wifi, a cable included, and wifi
    // wins when both kinds are there.
    for (const auto& c : cases)
        EXPECT_EQ(Reachability::statusFromFacts(c.facts), c.status) << c.what;
}

TEST(Reachability, TheProbeReachesAListeningHostOnly)
{
    // Kept outside the block so that the same port can be tried again once its listener has
    // closed.
    int closedPort = 0;
    {
        LoopbackListener listener;
        ASSERT_NE(listener.port(), 0);
        // Nobody calls accept(): the system completes the connection from the listen queue, and
        // that is enough for the probe.
        EXPECT_TRUE(Reachability::probe("127.0.0.1:" + std::to_string(listener.port()), std::chrono::seconds(2)));
        closedPort = listener.port();
    }
    EXPECT_FALSE(Reachability::probe("127.0.0.1:" + std::to_string(closedPort), std::chrono::seconds(2)));
    // In turn: nothing at all, no colon, no host, no port, and a port that is not a number.
    for (const char* malformed : {"", "127.0.0.1", ":80", "127.0.0.1:", "127.0.0.1:port"})
        EXPECT_FALSE(Reachability::probe(malformed, std::chrono::seconds(1))) << malformed;
}

TEST(Reachability, TheWorkerMeasuresAndTheMainThreadLearnsOfEachChangeOnce)
{
    // Counted on the worker's thread, hence atomic, and declared first so that it outlives the
    // object whose worker uses it.
    std::atomic<int> calls{0};
    Reachability reachability(
        [&calls] {
            // Offline at first, then on a wired network.
            return ++calls == 1 ? NetworkFacts{} : NetworkFacts{{link("eth0")}, {}};
        },
        std::chrono::milliseconds(1));
    // Before start() nothing has been measured, and the status is that of no connection.
    EXPECT_EQ(reachability.status(), Dadez::kReachabilityNone);
    reachability.start();
    // The first measurement is offline and the later ones are wired, so after three the wired
    // status is in. The 30 seconds are only an upper bound.
    ASSERT_TRUE(reachability.waitForMeasurements(3, std::chrono::seconds(30)));
    EXPECT_EQ(reachability.status(), Dadez::kReachabilityWifi);
    // The first measurement matched the starting status and was no change, so the switch to wifi
    // is the only one to report. The worker goes on measuring the same wired facts, which bring no
    // second report.
    EXPECT_EQ(reachability.takeChange(), std::optional<int>(Dadez::kReachabilityWifi));
    EXPECT_EQ(reachability.takeChange(), std::nullopt);
}

TEST(Reachability, AFixedStatusNeverChanges)
{
    // Built from a status instead of a measuring function; start() must leave that status as it
    // is.
    Reachability reachability(Dadez::kReachabilityCarrier);
    reachability.start();
    EXPECT_EQ(reachability.status(), Dadez::kReachabilityCarrier);
    EXPECT_EQ(reachability.takeChange(), std::nullopt);
}

TEST(Reachability, ThisMachinesFactsListItsInterfaces)
{
    // With no host named there is nothing to probe, so the answer stays unset, which is not the
    // same as false.
    const NetworkFacts facts = Reachability::measureMachine("");
    EXPECT_FALSE(facts.probeReached.has_value());
    // Every machine the tests run on has its loopback interface.
    EXPECT_TRUE(std::any_of(facts.interfaces.begin(), facts.interfaces.end(),
                            [](const NetworkFacts::Interface& link) { return link.loopback; }));
}
