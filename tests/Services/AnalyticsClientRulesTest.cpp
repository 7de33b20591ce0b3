// The analytics client's own rules beside its queue: the push-token upload against the loopback
// collector (signed in the general form, one connection for every upload), and who decides whether the
// queue may post (the first setting of the process, later changes only, a delegate's answer).
#include <gtest/gtest.h>

#include "Services/AnalyticsTestSupport.h"
#include "analytics/QLAPersistentAnalyticsConnection.h"

using TestServers::Collector;

namespace
{
class AnalyticsClientRules : public TestServers::AnalyticsServiceTest
{
protected:
    void TearDown() override
    {
        Services::QLAAnalytics::setPushTokenEndpoint({});
        Services::QLAAnalytics::setLocaleLanguage("en");
        TestServers::AnalyticsServiceTest::TearDown();
    }
};

class AnswersNetwork : public Services::QLAAnalyticsDelegate
{
public:
    std::optional<bool> analyticsCanUseNetwork() override { return answer; }
    std::optional<bool> answer;
};
} // namespace

TEST_F(AnalyticsClientRules, APushTokenGoesUpSignedAsHexWithTheLanguageOverOneConnection)
{
    // The token form carries no credentials header: a collector of its own that checks none.
    Collector tokens{TestServers::kAnalyticsSecret, "", mFolder.path() / "tokens.db"};
    Services::QLAAnalytics::setPushTokenEndpoint(tokens.tokenURL());
    Services::QLAAnalytics::setLocaleLanguage("fr");
    Services::QLAAnalytics& analytics = TestServers::makeAnalyticsClient(mCollector);

    analytics.sendDeviceToken(std::string("\x0A\xFF", 2), TestServers::kAnalyticsKey, TestServers::kAnalyticsSecret);
    ASSERT_TRUE(TestServers::pumpUntil([&] { return tokens.requests() == 1; }));
    const auto first = analytics.tokenConnection();
    ASSERT_NE(first, nullptr);
    // A later upload reuses the connection and ignores its own key and secret.
    analytics.sendDeviceToken(std::string("\x01\x02\x03", 3), "other-key", "other-secret");
    ASSERT_TRUE(TestServers::pumpUntil([&] { return tokens.requests() == 2; }));
    EXPECT_EQ(analytics.tokenConnection(), first);

    EXPECT_EQ(tokens.rejected(), 0) << (tokens.rejections().empty() ? "" : tokens.rejections()[0]);
    const std::vector<Collector::Stored> stored = tokens.stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].method, "save_notification");
    EXPECT_EQ(stored[0].fields.at("device_token"), "0AFF");
    EXPECT_EQ(stored[0].fields.at("locale"), "fr");
    EXPECT_EQ(stored[0].fields.at("locale_language"), "fr");
    EXPECT_EQ(stored[1].fields.at("device_token"), "010203");
}

TEST_F(AnalyticsClientRules, NoTokenEndpointSendsNothing)
{
    Services::QLAAnalytics& analytics = TestServers::makeAnalyticsClient(mCollector);
    analytics.sendDeviceToken("\x0A", TestServers::kAnalyticsKey, TestServers::kAnalyticsSecret);
    EXPECT_EQ(analytics.tokenConnection(), nullptr);
}

TEST_F(AnalyticsClientRules, OnlyAChangeOfPermissionReachesTheQueueAndADelegateDecidesWhatIsCurrent)
{
    Services::QLAAnalytics& analytics = TestServers::makeAnalyticsClient(mCollector);
    Services::QLAPersistentAnalyticsConnection& queue = *analytics.connection();
    // The client's construction made the process's first setting: posting allowed outright.
    EXPECT_TRUE(queue.canPost());
    EXPECT_TRUE(analytics.canUseNetwork());

    // A later setting with the value already current does nothing, even where the queue differs.
    queue.setCanPost(false);
    analytics.setCanUseNetwork(true);
    EXPECT_FALSE(queue.canPost());
    analytics.setCanUseNetwork(false);
    EXPECT_FALSE(queue.canPost());
    EXPECT_FALSE(analytics.canUseNetwork());
    analytics.setCanUseNetwork(true);
    EXPECT_TRUE(queue.canPost());

    // A delegate's answer is what is current; the stored flag is only asked without one.
    AnswersNetwork delegate;
    analytics.setDelegate(&delegate);
    delegate.answer = false;
    EXPECT_FALSE(analytics.canUseNetwork());
    analytics.setCanUseNetwork(false);
    EXPECT_TRUE(queue.canPost()) << "unchanged from the delegate's answer: nothing set";
    analytics.setCanUseNetwork(true);
    EXPECT_TRUE(queue.canPost());
    delegate.answer = true;
    queue.setCanPost(false);
    analytics.setCanUseNetwork(true);
    EXPECT_FALSE(queue.canPost()) << "the delegate already answers true";
    delegate.answer.reset();
    EXPECT_TRUE(analytics.canUseNetwork()) << "no answer: the stored flag";
    analytics.setDelegate(nullptr);
}
