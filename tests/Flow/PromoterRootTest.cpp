// The launch promotion as the game asks for it on this machine: with a promoter endpoint in the
// services settings the game asks the loopback collector for an interstitial (type 1, signed) when it
// starts, shows the HTML that comes back over the game in the promotion view, and the player closes it
// from its drawn close button, after which the game's frames run again. A refused request shows
// nothing and the game runs on; without an endpoint nothing is asked.
#include <gtest/gtest.h>

#include <fstream>

#include "LinuxRootSession.h"
#include "Services/AnalyticsTestSupport.h"
#include "TouchEvent.h"
#include "promoter/QLAPromoter.h"

namespace
{
std::string promotionReply(const std::string& html)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>status</key><dict>"
           "<key>code</key><integer>1</integer><key>reason</key><string>OK</string></dict><key>response</key><dict>"
           "<key>data</key><dict><key>type</key><string>html</string><key>content</key><string>"
        + html + "</string></dict></dict></dict></plist>\n";
}

class PromoterRoot : public FlowTest::LinuxRootSession
{
protected:
    void SetUp() override
    {
        FlowTest::LinuxRootSession::SetUp();
        std::ofstream desktop(dataFolder() + "/settings.json");
        desktop << R"({"connectivity": "wifi"})" << "\n";
    }

    void TearDown() override
    {
        FlowTest::LinuxRootSession::TearDown();
        TestServers::forgetServices();
    }

    void writePromoterSettings()
    {
        std::ofstream settings(dataFolder() + "/services.json");
        settings << "{\"promoterEndpoint\": \"" << mCollector.promoterURL() << "\", \"promoterKey\": \"promo-key\", "
                 << "\"promoterSecret\": \"" << TestServers::kAnalyticsSecret << "\", \"allowLoopbackHttp\": true}\n";
    }

    void touch(Dadez::TouchAction action, float x, float y)
    {
        Dadez::TouchEvent event;
        event.action = action;
        event.id = Dadez::kTouchIdMouse;
        event.x = x / float(kWidth);
        event.y = y / float(kHeight);
        app().touch(event);
    }

    bool menuShown()
    {
        return runUntil([] {
            return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr
                && !Orvel::ScreenManager::isTransitioning();
        });
    }

    TestServers::TempFolder mCollectorFolder;
    TestServers::Collector mCollector{TestServers::kAnalyticsSecret, "", mCollectorFolder.path() / "collector.db"};
};
} // namespace

TEST_F(PromoterRoot, TheLaunchPromotionCoversTheGameUntilThePlayerClosesIt)
{
    writePromoterSettings();
    mCollector.setPromoterReply(promotionReply("&lt;html&gt;&lt;body&gt;&lt;a href=\"https://offers.example.com/"
                                               "x\"&gt;Play more&lt;/a&gt;&lt;/body&gt;&lt;/html&gt;"));
    start();
    ASSERT_TRUE(game().promoter().connected());
    ASSERT_TRUE(runUntilWithin([this] { return game().webPanels().promotion() != nullptr; }));
    EXPECT_TRUE(game().promoter().hasInterstitial());
    EXPECT_EQ(game().promoter().interstitialWidth(), float(kWidth));
    const Dadez::DesktopWebView* page = game().webPanels().promotionWebView();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->pageHtml().find("https://offers.example.com/x"), std::string::npos);

    ASSERT_EQ(mCollector.storedCount(), 1);
    EXPECT_EQ(mCollector.rejected(), 0) << (mCollector.rejections().empty() ? "" : mCollector.rejections()[0]);
    const TestServers::Collector::Stored request = mCollector.stored().front();
    EXPECT_EQ(request.method, "interstitial");
    EXPECT_EQ(request.fields.at("interstitial_type"), "1");
    EXPECT_EQ(request.fields.at("api_key"), "promo-key");

    // Touches go to the promotion; its close button ends it and the game's frames run again.
    const Services::QLAPromoCloseButton* button = game().webPanels().promotion()->closeButton();
    ASSERT_NE(button, nullptr);
    const Services::WebRect at = button->frame();
    touch(Dadez::TouchAction::Down, at.x + at.width / 2, at.y + at.height / 2);
    frame();
    touch(Dadez::TouchAction::Up, at.x + at.width / 2, at.y + at.height / 2);
    frame();
    EXPECT_FALSE(game().webPanels().shown());
    EXPECT_FALSE(game().promoter().hasInterstitial());
    EXPECT_FALSE(game().promoter().pausesFrameLoop());
    EXPECT_TRUE(menuShown());
    EXPECT_EQ(game().promoter().requestCount(), 1);
}

TEST_F(PromoterRoot, ARefusedRequestShowsNothingAndTheGameRunsOn)
{
    writePromoterSettings();
    mCollector.setMode(TestServers::Collector::Mode::Fail);
    start();
    ASSERT_TRUE(game().promoter().connected());
    ASSERT_TRUE(runUntilWithin([this] { return mCollector.requests() == 1; }));
    EXPECT_TRUE(menuShown());
    runUntil([] { return false; }, 30);
    EXPECT_FALSE(game().webPanels().shown());
    EXPECT_FALSE(game().promoter().hasInterstitial());
    EXPECT_EQ(mCollector.storedCount(), 0);
}

TEST_F(PromoterRoot, WithoutAnEndpointNothingIsAsked)
{
    start();
    EXPECT_FALSE(game().promoter().connected());
    EXPECT_EQ(game().promoter().requestCount(), 1) << "the launch asks, and nothing is sent";
    EXPECT_TRUE(menuShown());
    EXPECT_FALSE(game().webPanels().shown());
    EXPECT_EQ(mCollector.requests(), 0);
}
