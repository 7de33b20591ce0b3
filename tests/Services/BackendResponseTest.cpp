// The backend connection's replies, its HTTP requests and the download traffic helper against the
// loopback servers: synchronous and asynchronous sending, the standard reply fields, the activity
// count, cancelled returns, error pages, and the helper's counting, arming and traffic.
#include <gtest/gtest.h>

#include "Services/AnalyticsTestSupport.h"
#include "analytics/network/QLADownloadHelper.h"
#include "analytics/network/QLAHTTPPostRequest.h"

using Services::PlistValue;
using TestServers::Collector;

namespace
{
class BackendResponseTest : public TestServers::AnalyticsServiceTest
{
protected:
    // The connection is made on first use and then shared within a test, so a login state set
    // through one call is seen by the next.
    std::shared_ptr<Services::QLABackendConnection> connection()
    {
        if (!mConnection)
            mConnection = Services::QLABackendConnection::initWithURL(mCollector.baseURL() + "/vantory",
                                                                      TestServers::kAnalyticsKey,
                                                                      TestServers::kAnalyticsSecret);
        return mConnection;
    }
    void TearDown() override
    {
        mConnection.reset();
        AnalyticsServiceTest::TearDown();
    }

    std::shared_ptr<Services::QLABackendConnection> mConnection;
};
} // namespace

TEST_F(BackendResponseTest, ReadingTheReplySendsOnceSynchronouslyAndTakesTheStandardFields)
{
    // The call only prepares the request; ok() is the first read of the reply, so that is where it
    // is sent and waited for.
    auto login = connection()->loginUsername("player", "secret words");
    EXPECT_EQ(mCollector.requests(), 0) << "nothing goes out before the reply is asked for";
    EXPECT_TRUE(login->ok());
    EXPECT_EQ(login->statusText(), "OK");
    EXPECT_EQ(login->content(), nullptr);
    EXPECT_EQ(mCollector.requests(), 1);
    login->statusCode();
    EXPECT_EQ(mCollector.requests(), 1) << "the reply is kept";
    EXPECT_EQ(mCollector.rejected(), 0) << (mCollector.rejections().empty() ? "" : mCollector.rejections()[0]);
    // The space must arrive as typed: the signature is computed over text with "+" for each space,
    // but the field itself is sent unchanged.
    EXPECT_EQ(mCollector.stored()[0].fields.at("password"), "secret words");

    // The collector's standard answer holds only a status, so the login fields are fed in by hand.
    PlistValue reply = PlistValue::dictionary();
    reply.set("authenticated", PlistValue::string("player"));
    reply.set("authenticated_id", PlistValue::string("42"));
    reply.set("authenticated_email", PlistValue::string(""));
    connection()->_processStandardResponseFields(reply);
    EXPECT_TRUE(connection()->authenticated());
    EXPECT_EQ(connection()->authenticatedID(), "42");
    auto logout = connection()->logout();
    EXPECT_FALSE(connection()->authenticated()) << "cleared before anything is sent";
    EXPECT_EQ(logout->params().at("method").text(), "vantory.auth.logout");
}

TEST_F(BackendResponseTest, AsynchronousReturnsFollowTheirArgumentsAndCancelSuppressesThem)
{
    // Transfers ended by earlier tests' tear-down never answer: counts are taken from here.
    const int under = Services::QLABackendResponse::QLABackendResponseCount();
    auto first = connection()->getCommentsForApp("dadez", "level-1", 2);
    auto second = connection()->addComment("nice", "level-1", "dadez", 2);
    auto cancelled = connection()->getCommentsForApp("dadez", "level-2", 2);
    int noArguments = 0;
    int withData = 0;
    int cancelledReturns = 0;
    std::optional<PlistValue> heardData;
    // The three callback forms are used once each: no arguments, response with caller data, and
    // response alone.
    first->returnTarget(Services::QLABackendResponse::Return0([&] { ++noArguments; }));
    second->returnTarget(
        [&](Services::QLABackendResponse& answered, const std::optional<PlistValue>& data) {
            ++withData;
            heardData = data;
            EXPECT_TRUE(answered.ok());
        },
        PlistValue::string("caller data"));
    cancelled->returnTarget(Services::QLABackendResponse::Return1([&](Services::QLABackendResponse&) { ++cancelledReturns; }));
    // Cancelling comes after the target is set, so the transfer is already counted and stays
    // counted: the expected rise is 3, not 2.
    cancelled->cancel();
    EXPECT_EQ(Services::QLABackendResponse::QLABackendResponseCount(), under + 3);
    EXPECT_TRUE(Services::QLABackendResponse::networkActivityIndicatorVisible());
    // The wait is on the count, since the cancelled call gives no callback to wait for.
    ASSERT_TRUE(TestServers::pumpUntil([&] { return Services::QLABackendResponse::QLABackendResponseCount() == under; }));
    // Transfers left over from earlier tests keep the indicator on, so it can be expected off only
    // when the starting count was 0.
    if (under == 0)
    {
        EXPECT_FALSE(Services::QLABackendResponse::networkActivityIndicatorVisible());
    }
    EXPECT_EQ(noArguments, 1);
    EXPECT_EQ(withData, 1);
    EXPECT_EQ(heardData->text(), "caller data");
    EXPECT_EQ(cancelledReturns, 0);
    EXPECT_EQ(mCollector.requests(), 3) << "a cancelled transfer still runs to its end";
    EXPECT_EQ(mCollector.rejected(), 0);
}

TEST_F(BackendResponseTest, AnErrorPageIsDeliveredWithItsStatusAndTold)
{
    TestServers::FaultServer faults;
    int told = 0;
    const int observer = Services::BackendConnectionFailure::addObserver([&told] { ++told; });
    auto request = Services::QLAHTTPRequest::dataWithURL(faults.baseURL() + "/error500");
    bool done = false;
    // Only the first callback ends the wait: if a 500 were reported through the second, done would
    // stay false and the assertion below would end the test.
    request->setTarget([&done](Services::QLAHTTPRequest&) { done = true; }, [](Services::QLAHTTPRequest&) {});
    request->startRequest();
    ASSERT_TRUE(TestServers::pumpUntil([&] { return done; }));
    EXPECT_EQ(request->lastResponseCode(), 500);
    EXPECT_EQ(request->data(), "<html>server error</html>");
    EXPECT_EQ(told, 1);
    // The observer refers to the local counter, so it has to be removed before that goes out of
    // scope.
    Services::BackendConnectionFailure::removeObserver(observer);

    // A reply that is not a property list reads as an empty map with status 0.
    auto refused = Services::QLABackendResponse::initWithConnection(
        Services::QLABackendConnection::initWithURL(faults.baseURL() + "/error500", "k", "s"), {});
    EXPECT_EQ(refused->statusCode(), 0);
    EXPECT_FALSE(refused->ok());
    EXPECT_EQ(refused->statusText(), std::nullopt);
}

TEST_F(BackendResponseTest, APostRequestSendsAFreshRequestForItsAddressAtEveryStart)
{
    TestServers::FaultServer server;
    server.serve("/fresh", "fresh body");
    // The prepared request differs from a plain GET in method, header and body, so anything
    // carried over would show; only the address may survive.
    Services::HttpRequest prepared;
    prepared.url = server.baseURL() + "/fresh";
    prepared.method = "DELETE";
    prepared.headers.emplace_back("X-Prepared", "yes");
    prepared.body = "prepared body";
    auto request = Services::QLAHTTPPostRequest::dataWithRequest(prepared);
    EXPECT_EQ(request->url(), prepared.url);
    const Services::HttpRequest made = request->request();
    EXPECT_EQ(made.url, prepared.url);
    EXPECT_EQ(made.method, "GET");
    EXPECT_TRUE(made.headers.empty());
    EXPECT_TRUE(made.body.empty());

    int done = 0;
    // Both outcomes count, so a failed transfer ends the wait and then shows up in the status and
    // body checks instead of as a time-out.
    request->setTarget([&done](Services::QLAHTTPRequest&) { ++done; }, [&done](Services::QLAHTTPRequest&) { ++done; });
    for (int start = 1; start <= 2; ++start)
    {
        request->startRequest();
        // The same object is started again only after its previous run has reported: done is 1
        // after the first pass and 2 after the second.
        ASSERT_TRUE(TestServers::pumpUntil([&] { return done == start; }));
        EXPECT_EQ(request->lastResponseCode(), 200);
        EXPECT_EQ(request->data(), "fresh body");
    }
    const auto seen = server.requestHeaders();
    ASSERT_EQ(seen.size(), 2u) << "every start sends";
    for (const auto& headers : seen)
    {
        EXPECT_EQ(headers.at(":path"), "/fresh");
        // Both spellings are counted, so the sum is 0 only when the header is absent, whichever
        // way the map compares names.
        EXPECT_EQ(headers.count("X-Prepared") + headers.count("x-prepared"), 0u) << "nothing of the prepared request";
    }

    // The plain request sends what it was given.
    auto plain = Services::QLAHTTPRequest::dataWithRequest(prepared);
    EXPECT_EQ(plain->request().headers.size(), 1u);
}

TEST_F(BackendResponseTest, StoredCredentialsAnswerChallengesOnlyAndATwiceRefusedLoginEnds)
{
    // Each row gives the login, the final status and, for each request the server should see in
    // order, whether it carries an Authorization header. {false, true} is a bare request followed
    // by one answer to the challenge; without a login there is no second request.
    const struct
    {
        std::optional<std::string> username;
        std::optional<std::string> password;
        long status;
        std::vector<bool> attemptsWithCredentials;
    } cases[] = {
        {"player", "open sesame", 200, {false, true}},
        {"player", "wrong", 401, {false, true}},
        {std::nullopt, std::nullopt, 401, {false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.password.value_or("no credentials"));
        // A new server for each case starts with an empty request list, so the attempts compared
        // below belong to this case alone.
        TestServers::FaultServer server;
        auto request = Services::QLAHTTPRequest::dataWithURL(server.baseURL() + "/challenge");
        bool done = false;
        request->setTarget([&done](Services::QLAHTTPRequest&) { done = true; },
                           [&done](Services::QLAHTTPRequest&) { done = true; });
        request->startRequestWithUsername(c.username, c.password);
        ASSERT_TRUE(TestServers::pumpUntil([&] { return done; }));
        EXPECT_EQ(request->lastResponseCode(), c.status);
        EXPECT_EQ(request->data(), c.status == 200 ? "welcome" : "who are you");
        std::vector<bool> attempts;
        for (const auto& headers : server.requestHeaders())
            attempts.push_back(headers.count("Authorization") > 0);
        EXPECT_EQ(attempts, c.attemptsWithCredentials) << "nothing sent unasked, at most one answer to a challenge";
    }
}

TEST(DownloadHelper, CountsAlwaysAndActsOnlyWhenEnabledOnWifi)
{
    Services::QLADownloadHelper& helper = Services::QLADownloadHelper::sharedDownloadHelper();
    // The last argument reports the network status: 2 is taken as Wi-Fi and 1 as a carrier
    // connection. The helper is one shared object, so a count left by earlier tests has to be
    // cleared first.
    helper.configure(false, "https://traffic.invalid", [] { return 2; });
    // Requests ended by earlier tests' tear-down never count down: counts are taken from here.
    for (int left = helper.downloadCount(); left > 0; --left)
        helper.decrementDownloadCount();
    helper.incrementDownloadCount();
    helper.incrementDownloadCount();
    EXPECT_EQ(helper.downloadCount(), 2);
    EXPECT_FALSE(helper.enabled());
    helper.decrementDownloadCount();
    helper.decrementDownloadCount();
    // A third decrement against two increments: the count goes 2, 1, 0 and then stays at 0.
    helper.decrementDownloadCount();
    EXPECT_EQ(helper.downloadCount(), 0) << "never below zero";

    // A batch that starts on a carrier connection stays disabled.
    int status = 1;
    helper.configure(true, "https://traffic.invalid", [&status] { return status; });
    helper.incrementDownloadCount();
    // Wi-Fi arrives while the count is already 1. The choice was made when the count left 0, so
    // the second increment does not turn the helper on.
    status = 2;
    helper.incrementDownloadCount();
    EXPECT_FALSE(helper.enabled());
    helper.decrementDownloadCount();
    helper.decrementDownloadCount();
    Services::MainThreadQueue::shared().drain();

    // Enabled: each increment arms the check 5 s after it.
    helper.incrementDownloadCount();
    EXPECT_TRUE(helper.enabled());
    Services::MainThreadQueue::shared().drain();
    EXPECT_EQ(helper.state(), Services::QLADownloadHelper::CheckArmed);
    const auto start = Services::QLADownloadHelper::Clock::now();
    // Times are passed in, so nothing waits: a reset at start + 2 s puts the check at start + 7 s,
    // and a poll at start + 6 s is still too early to fire it.
    helper.resetTrafficCheck(start + std::chrono::seconds(2));
    EXPECT_EQ(helper.fireDate(), start + std::chrono::seconds(7));
    helper.poll(start + std::chrono::seconds(6));
    EXPECT_EQ(helper.state(), Services::QLADownloadHelper::CheckArmed);
    // The only download ends before the check is due, which must return the helper to Idle.
    helper.decrementDownloadCount();
    Services::MainThreadQueue::shared().drain();
    EXPECT_EQ(helper.state(), Services::QLADownloadHelper::Idle);
    // Replacing the settings also replaces the status function, which refers to a variable about
    // to go out of scope.
    helper.configure(false, "", {});
    // A base address ending in a slash must not yield two slashes in a row.
    EXPECT_EQ(Services::QLADownloadHelper::trafficURL("https://h.test/", 3), "https://h.test/network/3.gif");
}

TEST(DownloadHelper, TrafficThreadsSendHeadRequestsUntilTheBatchEnds)
{
    TestServers::FaultServer traffic;
    for (int n = 1; n <= 10; ++n)
        traffic.serve("/network/" + std::to_string(n) + ".gif", "GIF89a");
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings(TestServers::loopbackSettings());
    Services::QLADownloadHelper& helper = Services::QLADownloadHelper::sharedDownloadHelper();
    helper.configure(true, traffic.baseURL(), [] { return 2; });
    // The answer counter belongs to a shared helper and may already be above 0, so only its growth
    // is compared.
    const int before = helper.trafficRequestsAnswered();
    for (int left = helper.downloadCount(); left > 0; --left)
        helper.decrementDownloadCount();
    helper.incrementDownloadCount();
    Services::MainThreadQueue::shared().drain();
    // The increment armed the check for 5 s later; polling with a time 6 s ahead makes it due at
    // once.
    helper.poll(Services::QLADownloadHelper::Clock::now() + std::chrono::seconds(6));
    EXPECT_EQ(helper.state(), Services::QLADownloadHelper::TrafficRunning);
    // An answer is counted only once the server has had the request, so the batch may end here.
    ASSERT_TRUE(TestServers::pumpUntil([&] { return helper.trafficRequestsAnswered() >= before + 2; }));
    helper.suspend();
    helper.resume();
    helper.decrementDownloadCount();
    Services::MainThreadQueue::shared().drain();
    EXPECT_EQ(helper.state(), Services::QLADownloadHelper::Idle);
    helper.configure(false, "", {});
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings({});
    int heads = 0;
    for (const auto& headers : traffic.requestHeaders())
    {
        EXPECT_EQ(headers.at(":path").rfind("/network/", 0), 0u) << headers.at(":path");
        EXPECT_EQ(headers.at(":method"), "HEAD");
        heads += headers.at(":method") == "HEAD" ? 1 : 0;
    }
    EXPECT_GE(heads, 2) << "every answer counted was to a request the server saw";
}

TEST_F(BackendResponseTest, NewConnectionSettingsEndTheRequestsInFlightAsFailed)
{
    TestServers::FaultServer stalled;
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings(TestServers::loopbackSettings());
    auto silent = Services::QLABackendConnection::initWithURL(stalled.baseURL() + "/vantory/stall",
                                                              TestServers::kAnalyticsKey, TestServers::kAnalyticsSecret);
    const int before = Services::QLABackendResponse::QLABackendResponseCount();
    auto call = silent->getCommentsForApp("dadez", "level-1", 2);
    int returns = 0;
    bool failed = false;
    call->returnTarget(Services::QLABackendResponse::Return1([&](Services::QLABackendResponse& answered) {
        ++returns;
        failed = !answered.ok();
    }));
    EXPECT_EQ(Services::QLABackendResponse::QLABackendResponseCount(), before + 1);
    // The settings may change only once the server has seen the request; before that the call
    // might not be in flight yet.
    ASSERT_TRUE(TestServers::pumpUntil([&] { return !stalled.requestHeaders().empty(); }));

    // The client that carried the request goes; the request is told it failed, once.
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings(TestServers::loopbackSettings());
    ASSERT_TRUE(TestServers::pumpUntil([&] { return returns > 0; }));
    // A second return still waiting in the queue would run here and be caught by the count below.
    Services::MainThreadQueue::shared().drain();
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(failed);
    EXPECT_EQ(Services::QLABackendResponse::QLABackendResponseCount(), before);
}
