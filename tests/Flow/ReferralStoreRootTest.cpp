// The store of other apps as the game opens it on this machine: the game asks (message 1010), the
// store is drawn over the game in real frames while the game's own frames stand still, and the
// player closes it with a tap on its drawn close button, through the host's touch path.
#include <gtest/gtest.h>

#include "Flow/MessageID.h"
#include "LinuxRootSession.h"
#include "TouchEvent.h"
#include "Text/TextManager.h"
#include "Utilities/PlatformManager.h"
#include "referral/source/QLNReferralStoreDeviceInfo.h"
#include "support/FrameCapture.h"

namespace
{
class ReferralStoreRoot : public FlowTest::LinuxRootSession
{
protected:
    void TearDown() override
    {
        FlowTest::LinuxRootSession::TearDown();
        Services::QLNReferralStoreDeviceInfo::setPlatformFacts({});
        Orvel::TextManager::mCurrentLanguage = mLanguageBefore;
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

    const Orvel::Language mLanguageBefore = Orvel::TextManager::mCurrentLanguage;
};
} // namespace

TEST_F(ReferralStoreRoot, TheGameAsksForTheStoreAndThePlayerClosesItFromItsDrawnButton)
{
    start();
    ASSERT_TRUE(runUntil([] { return Orvel::ScreenManager::peekTop() != nullptr && !Orvel::OrvelGame::isLoadingThreadBusy(); }));
    frame();

    const size_t eventsBefore = game().analyticsEvents().size();
    Dadez::sendPlatformMessage(Dadez::MID_RequestOpenReferralStore);
    ASSERT_TRUE(game().webPanels().shown());
    Services::QLNReferralStoreViewController* store = game().webPanels().referralStore();
    ASSERT_NE(store, nullptr);
    // No store pages in the settings: the offline page from the content.
    EXPECT_NE(game().webPanels().referralWebView()->pageHtml().find("No connection"), std::string::npos);
    ASSERT_EQ(game().analyticsEvents().size(), eventsBefore + 1);
    EXPECT_EQ(game().analyticsEvents().back()["event"], "ad_action");
    EXPECT_EQ(game().analyticsEvents().back()["parameters"]["Creative"], "Main_Button");
    // The store's context is complete as the store makes it: its ten keys and no identity keys added.
    EXPECT_EQ(game().analyticsEvents().back()["parameters"].size(), 10u);
    EXPECT_FALSE(game().analyticsEvents().back()["parameters"].contains("device_id"));

    frame();
    const auto shot = TestSupport::FrameCapture::read();
    const Services::WebRect button = store->closeButtonRect();
    EXPECT_EQ(button, (Services::WebRect{276, 1, 44, 44}));
    const Dadez::Rgba8 centre = shot.pixel(int(button.x + 22), int(button.y + 22));
    EXPECT_GT(centre.r, 200) << "the close button's cross is drawn over the game";
    EXPECT_EQ(shot.pixel(160, 240), (Dadez::Rgba8{244, 234, 210, 255})) << "the page's band";

    // Touches go to the store, not to the screens below: a tap beside the button leaves it shown.
    touch(Dadez::TouchAction::Down, 100, 400);
    touch(Dadez::TouchAction::Up, 100, 400);
    EXPECT_TRUE(game().webPanels().shown());

    touch(Dadez::TouchAction::Down, button.x + 22, button.y + 22);
    frame();
    touch(Dadez::TouchAction::Up, button.x + 22, button.y + 22);
    EXPECT_FALSE(game().webPanels().shown());
    EXPECT_EQ(game().analyticsEvents().back()["parameters"]["Creative"], "Close_Button");
    frame();
    const auto after = TestSupport::FrameCapture::read();
    EXPECT_NE(after.pixel(160, 240), (Dadez::Rgba8{244, 234, 210, 255}));
}

TEST_F(ReferralStoreRoot, TheStoreIsToldTheGamesLanguageAndScreen)
{
    struct Case
    {
        Orvel::Language language;
        const char* described;
    };
    start();
    ASSERT_TRUE(runUntil([] { return Orvel::ScreenManager::peekTop() != nullptr && !Orvel::OrvelGame::isLoadingThreadBusy(); }));
    for (const Case& row : {Case{Orvel::GERMAN, "de-DE"}, Case{Orvel::PORTUGUESE_BRAZILIAN, "pt-BR"},
                            Case{Orvel::CASTILIANSPANISH, "es-ES"}})
    {
        SCOPED_TRACE(row.described);
        Orvel::TextManager::mCurrentLanguage = row.language;
        Dadez::sendPlatformMessage(Dadez::MID_RequestOpenReferralStore);
        ASSERT_TRUE(game().webPanels().shown());
        const Services::QLNReferralStoreDeviceInfo described = Services::QLNReferralStoreDeviceInfo::deviceInfo();
        EXPECT_EQ(described.language, row.described);
        EXPECT_EQ(described.viewWidth, float(kWidth));
        EXPECT_EQ(described.viewHeight, float(kHeight));
        EXPECT_EQ(described.pixelDensityRatio, Orvel::PlatformManager::getInstancePtr()->mContentScale == 2.0f ? 2 : 1);
        const Services::WebRect button = game().webPanels().referralStore()->closeButtonRect();
        touch(Dadez::TouchAction::Down, button.x + 22, button.y + 22);
        frame();
        touch(Dadez::TouchAction::Up, button.x + 22, button.y + 22);
        ASSERT_FALSE(game().webPanels().shown());
    }
}
