// The download banners after a headless start-up: the loading screen registers both with the
// notification service, so an offer of new level-of-the-week levels shows its banner over the main
// menu, and the content-pack banner's name is taken. The banners go with the game root.
#include <gtest/gtest.h>

#include <cmath>

#include "Flow/LinuxRootSession.h"
#include "Flow/MessageID.h"
#include "Flow/Notification.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Packs/DownloadBanners.h"
#include "Widgets/Widget_Label.h"

namespace
{

class DownloadBannersAtStart : public FlowTest::LinuxRootSession
{
};

TEST_F(DownloadBannersAtStart, TheLoadingScreenRegistersBothBanners)
{
    Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
    {
        // Before the start nothing holds the names.
        auto probe = std::make_unique<Dadez::Notification>();
        ASSERT_TRUE(notices->addNotification("lotw_assets", probe.release()));
        notices->clearNotifications();
    }
    start();
    ASSERT_TRUE(
        runUntil([] { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr; }));
    for (int i = 0; i < 10; ++i)
        frame();

    Orvel::PropertyList offer;
    offer.setValueForKey("isDownloadAvailable", 1);
    offer.setValueForKey("downloadSize", 2.5f);
    Dadez::sendPlatformMessage(Dadez::MID_NotifyLevelOfTheWeekAvailable, offer);
    ASSERT_TRUE(runUntil([notices] { return notices->noticeOnShowName() == "lotw_assets"; }, 30));
    auto* banner = dynamic_cast<Dadez::LOTWAssetsNotification*>(notices->noticeOnShow());
    ASSERT_NE(banner, nullptr) << "the level-of-the-week banner is the registered one";
    EXPECT_EQ(banner->expectedBytes(), static_cast<int64_t>(std::ceil(2.5 * 1048576.0)));
    for (const int id : {1, 2, 9})
    {
        auto* label = dynamic_cast<Orvel::Widget_Label*>(banner->widgets().getWidget(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_NE(label->getFont(), nullptr) << "banner label " << id << " has its font, loaded after the banner";
    }

    // A name is taken when the service refuses another notice under it.
    const auto taken = [notices](const char* name)
    {
        auto* probe = new Dadez::Notification();
        const bool added = notices->addNotification(name, probe);
        if (!added)
            delete probe;
        return !added;
    };
    EXPECT_TRUE(taken("iap_assets")) << "the content-pack banner holds its name";
    EXPECT_TRUE(taken("lotw_assets"));
    EXPECT_TRUE(taken("standard"));
    EXPECT_TRUE(taken("results"));
}

} // namespace
