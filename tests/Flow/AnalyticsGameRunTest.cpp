// A headless game run with an analytics endpoint in its services settings: the start-up events, the
// events the screens record while a player starts the first level and pauses it, and the lifecycle
// events all reach the loopback collector, signed with the configured secret and carrying the
// configured credentials. Without the settings file nothing is sent (every other flow test). What the
// client sends says how the desktop reaches the network ("onlineflag") and which language the game
// speaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "LinuxRootSession.h"
#include "Flow/ScreenTypes.h"
#include "Text/TextManager.h"
#include "analytics/QLAPersistentAnalyticsConnection.h"
#include "analytics/QueueFileWriter.h"
#include "analytics/ServiceStorage.h"
#include "analytics/network/utility/QLAClientInfo.h"
#include "Services/AnalyticsTestSupport.h"

namespace
{
class AnalyticsGameRunTest : public FlowTest::LinuxRootSession
{
protected:
    void SetUp() override
    {
        FlowTest::LinuxRootSession::SetUp();
        std::ofstream settings(dataFolder() + "/services.json");
        settings << "{\"analyticsEndpoint\": \"" << mCollector.analyticsURL() << "\", \"analyticsKey\": \""
                 << TestServers::kAnalyticsKey << "\", \"analyticsSecret\": \"" << TestServers::kAnalyticsSecret
                 << "\", \"analyticsUser\": \"" << TestServers::kAnalyticsUser << "\", \"analyticsPassword\": \""
                 << TestServers::kAnalyticsPassword << "\", \"allowLoopbackHttp\": true}\n";
    }

    void TearDown() override
    {
        FlowTest::LinuxRootSession::TearDown();
        TestServers::forgetServices();
        Orvel::TextManager::mCurrentLanguage = mLanguageBefore;
    }

    void writeDesktopSettings(const std::string& json) const
    {
        std::ofstream settings(dataFolder() + "/settings.json");
        settings << json << "\n";
    }

    std::multiset<std::string> storedMethods() const
    {
        std::multiset<std::string> methods;
        for (const TestServers::Collector::Stored& row : mCollector.stored())
            methods.insert(row.method);
        return methods;
    }

    // The methods of the requests a queue file keeps for the next launch (none when there is no file).
    static std::multiset<std::string> queuedMethods(const std::filesystem::path& file)
    {
        std::multiset<std::string> methods;
        const std::optional<std::string> bytes = Services::readWholeFile(file, Services::QueueFileWriter::kMaxFileBytes);
        std::vector<Services::ParamMap> maps;
        std::string error;
        if (!bytes || !Services::QLAPersistentAnalyticsConnection::parseStoredQueue(*bytes, maps, error))
            return methods;
        for (const Services::ParamMap& map : maps)
            if (const auto method = map.find("method"); method != map.end())
                methods.insert(method->second.text());
        return methods;
    }

    const Orvel::Language mLanguageBefore = Orvel::TextManager::mCurrentLanguage;
    TestServers::TempFolder mCollectorFolder;
    TestServers::Collector mCollector{TestServers::kAnalyticsSecret, TestServers::analyticsAuthorization(),
                                      mCollectorFolder.path() / "collector.db"};
};
} // namespace

TEST_F(AnalyticsGameRunTest, TheGamesEventsReachTheCollectorSigned)
{
    ASSERT_NE(startFirstLevelAsNewPlayer(), nullptr);
    backKey();
    ASSERT_TRUE(runUntil([] {
        return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY) != nullptr
            && !Orvel::ScreenManager::isTransitioning();
    }));
    lifecycle(Dadez::LifecycleEvent::WillResignActive);
    lifecycle(Dadez::LifecycleEvent::DidEnterBackground);
    lifecycle(Dadez::LifecycleEvent::WillEnterForeground);
    lifecycle(Dadez::LifecycleEvent::DidBecomeActive);

    std::multiset<std::string> expected = {"player_info", "user_info", "app_start", "app_background",
                                           "app_foreground"};
    for (const auto& event : game().analyticsEvents())
        expected.insert(event["event"].get<std::string>());
    ASSERT_GT(game().analyticsEvents().size(), 0u) << "the screens recorded events";
    EXPECT_TRUE(runUntilWithin([&] { return storedMethods().size() >= expected.size(); }));
    EXPECT_EQ(storedMethods(), expected);
    EXPECT_EQ(mCollector.rejected(), 0) << (mCollector.rejections().empty() ? "" : mCollector.rejections()[0]);

    // The menus' taps and the pause are sent side by side, so they reach the collector in any order.
    bool sawPause = false;
    for (const TestServers::Collector::Stored& row : mCollector.stored())
        if (row.method == "navigation_action" && row.data.find("\"button_pressed\" : \"pause\"") != std::string::npos)
            sawPause = true;
    EXPECT_TRUE(sawPause);

    // Quitting sends the end event once: it is answered within the wait quitting allows, or, on a
    // machine too slow for that, kept in the queue file for the next launch - never both, never neither.
    const std::filesystem::path queueFile = Services::QLAPersistentAnalyticsConnection::persistentAnalyticsFilePath();
    ASSERT_FALSE(queueFile.empty());
    quit();
    const bool answered = storedMethods().count("app_end") == 1;
    EXPECT_NE(answered, queuedMethods(queueFile).count("app_end") == 1);
    if (answered)
    {
        EXPECT_TRUE(queuedMethods(queueFile).empty()) << "every event was acknowledged, none is kept";
    }
}

namespace
{
struct DesktopCase
{
    const char* settings;
    const char* onlineflag;
    const char* language; // nullptr: the desktop's own language
};

class AnalyticsGameRunDesktopTest : public AnalyticsGameRunTest, public ::testing::WithParamInterface<DesktopCase>
{
};
} // namespace

TEST_P(AnalyticsGameRunDesktopTest, TheOnlineFlagAndLanguageFollowTheDesktop)
{
    const DesktopCase& row = GetParam();
    writeDesktopSettings(row.settings);
    start();
    ASSERT_TRUE(runUntilWithin([&] { return storedMethods().count("app_start") == 1; }));
    for (const TestServers::Collector::Stored& stored : mCollector.stored())
    {
        const auto flag = stored.fields.find("onlineflag");
        EXPECT_EQ(flag != stored.fields.end() ? flag->second : "missing", row.onlineflag) << stored.method;
    }
    const std::string language
        = row.language != nullptr ? std::string(row.language) : Orvel::TextManager::getISOCodeForCurrentLanguage();
    EXPECT_EQ(Services::QLAClientInfo::locale(), language);
    const Services::PlistValue info = Services::QLAClientInfo::clientInfo();
    const Services::PlistValue* sent = info.find("language");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->text(), language);
    quit();
}

INSTANTIATE_TEST_SUITE_P(Connectivity, AnalyticsGameRunDesktopTest,
                         ::testing::Values(DesktopCase{"{}", "0", nullptr},
                                           DesktopCase{R"({"connectivity": "cellular", "language": "de"})", "1", "de"},
                                           DesktopCase{R"({"connectivity": "wifi", "language": "fr"})", "2", "fr"}));
