// The download banners and overlays driven through their states by injected platform replies:
// the content-pack banner (size text, progress, installing look, fade-out and the word to open the
// pack, failure with its dialogue, cancel), the level-of-the-week banner (offer, start, byte
// progress with 64-bit counts, the installation that fades it, failure), the waiting overlays
// (time-out, connection replies, messages left to others) and the challenge-pack download screen
// (only the answer to its own connection question starts it).
#include "Screens/PackScreensTestSupport.h"

#include "Flow/MessageID.h"
#include "Screens/Packs/DownloadBanners.h"
#include "Screens/Packs/Screen_VexlerDownload.h"
#include "Screens/Packs/WaitingOverlays.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_PushButton.h"

using namespace PackTest;
using Dadez::Notification;

namespace
{

// Wraps one key and value in a list, so a reply that carries a single value can be written as one
// expression. The value may be a float, an int or a std::string, and the tests use each form.
Orvel::PropertyList with(const char* key, const Orvel::Property& value)
{
    Orvel::PropertyList list;
    list.setValueForKey(key, value);
    return list;
}

// Plays the platform's part by sending a message as if it had come from outside. The tests read
// the changed state on the very next line without running a frame, so they depend on the message
// being delivered within this call.
void reply(int id, const Orvel::PropertyList& properties = Orvel::PropertyList())
{
    Dadez::sendPlatformMessage(id, properties);
}

class Downloads : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        mStandIns.remove(Dadez::SCREEN_IAP_PROCESSING);
    }
    // Steps the banner by calling its update directly, without running game frames. At the default
    // step 30 calls are 0.5 s and 60 calls are one second, which is how the counts in the tests
    // map to fade times.
    template <class Banner>
    static void run(Banner& banner, int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            banner.update(dt);
    }
};

TEST_F(Downloads, TheContentPackBannerRunsFromItsStartToTheWordThatOpensThePack)
{
    Dadez::IAPAssetsNotification banner;
    banner.buildUI(Dadez::IAPAssetsNotification::kLayoutPath);
    // Created before the banner is shown, because the download request is sent inside
    // goNotifyDownload and a later recorder would miss it.
    FlowTest::MessageRecorder recorder;
    banner.goNotifyDownload("Downloading", -1.0f, "12.5");
    EXPECT_EQ(banner.subState(), 1);
    EXPECT_NE(recorder.find(Dadez::MID_RequestDownloadPackContent), nullptr) << "showing starts the download";
    auto* size = dynamic_cast<Orvel::Widget_Label*>(banner.widgets().getWidget(9));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->getText(), "Download size: 12.5 MB");
    run(banner, 40);
    EXPECT_EQ(banner.subState(), 3) << "faded in, downloading";
    const Orvel::Widget* backdrop = banner.widgets().getWidget(8);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->isVisible());
    EXPECT_FLOAT_EQ(backdrop->mTransparency, 1.0f) << "the banner's backdrop shows during the download";

    // For this banner progress is a fraction from 0 to 1 that goes to the bar as it is. Reaching
    // 1.0 is itself what moves the banner on to installing; no separate message does that.
    reply(Dadez::MID_NotifyPackContentDownloadProgress, with("downloadProgress", 0.5f));
    auto* bar = dynamic_cast<Orvel::Widget_ProgressBar*>(banner.widgets().getWidget(5));
    EXPECT_FLOAT_EQ(bar->getValue(), 0.5f);
    reply(Dadez::MID_NotifyPackContentDownloadProgress, with("downloadProgress", 1.0f));
    EXPECT_EQ(banner.subState(), 4) << "installing";
    // Widget 7 is the cancel button, so once installing begins the player can no longer stop the
    // download.
    EXPECT_FALSE(banner.widgets().getWidget(7)->isEnabled());
    EXPECT_TRUE(banner.widgets().getWidget(6)->isVisible());

    reply(Dadez::MID_NotifyPackContentInstalled);
    EXPECT_EQ(banner.subState(), 5);
    EXPECT_EQ(banner.getState(), Notification::STATE_LEAVING);
    // The two runs bracket the 0.6 s fade: 30 updates make 0.5 s, when the message must still be
    // absent, and 10 more bring it to about 0.67 s, when it must have been sent.
    run(banner, 30);
    EXPECT_EQ(recorder.find(Dadez::PackScreens::kNotifyPackContentReady), nullptr) << "not before 0.6 s";
    run(banner, 10);
    EXPECT_EQ(banner.subState(), 6);
    // Counted rather than looked up with find, which would not reveal a second copy of the
    // message.
    int ready = 0;
    for (int id : recorder.ids())
        ready += id == Dadez::PackScreens::kNotifyPackContentReady ? 1 : 0;
    EXPECT_EQ(ready, 1) << "once per installation";
}

TEST_F(Downloads, TheContentPackBannerReportsAFailureAndLeavesOnACancel)
{
    Dadez::IAPAssetsNotification banner;
    banner.buildUI(Dadez::IAPAssetsNotification::kLayoutPath);
    // Size text that is not a number is shown as 0.0 MB, and the banner still runs.
    banner.goNotifyDownload("Downloading", -1.0f, "not a number");
    auto* size = dynamic_cast<Orvel::Widget_Label*>(banner.widgets().getWidget(9));
    EXPECT_EQ(size->getText(), "Download size: 0.0 MB");
    // One second of updates takes the banner past its fade-in, so the failure arrives while it is
    // holding.
    run(banner, 60);
    ASSERT_EQ(banner.getState(), Notification::STATE_HOLDING);
    reply(Dadez::MID_NotifyPackContentDownloadFailed);
    EXPECT_EQ(banner.getState(), Notification::STATE_LEAVING);
    // The banner starts leaving at once, but the dialogue is looked for after a frame has run.
    frames(1);
    EXPECT_NE(screen<Orvel::GameScreen>(Dadez::SCREEN_DIALOGUE), nullptr) << "the failure is reported";

    // The same banner is shown again while still leaving after the failure, so goNotifyDownload
    // has to restart it from that state.
    banner.goNotifyDownload("Downloading", -1.0f, "3");
    run(banner, 60);
    FlowTest::MessageRecorder recorder;
    Orvel::Widget::WidgetActionRet pressed;
    // Pressing cancel sends the stop request and starts the fade-out straight away. The platform's
    // confirmation then finishes the banner at once, with no further updates in between.
    banner.handleEvent(7, pressed, nullptr);
    EXPECT_NE(recorder.find(Dadez::MID_RequestStopPackContentDownloads), nullptr);
    EXPECT_EQ(banner.getState(), Notification::STATE_LEAVING);
    reply(Dadez::MID_NotifyPackContentDownloadCancelled);
    EXPECT_EQ(banner.getState(), Notification::STATE_FINISHED);
}

TEST_F(Downloads, TheLevelOfTheWeekBannerCountsBytesInSixtyFourBitsAndFadesAfterTheInstall)
{
    Dadez::LOTWAssetsNotification banner;
    banner.buildUI(Dadez::LOTWAssetsNotification::kLayoutPath);
    banner.goNotifyDownload("New levels", -1.0f, "3000");
    // 3000 MB is 3,145,728,000 bytes, above the signed 32-bit limit of 2,147,483,647. The int64_t
    // cast comes before the multiplication so that the expected value does not overflow either.
    EXPECT_EQ(banner.expectedBytes(), int64_t(3000) * 1048576) << "past 32 bits";
    auto* size = dynamic_cast<Orvel::Widget_Label*>(banner.widgets().getWidget(9));
    EXPECT_EQ(size->getText(), "3000 MB");
    EXPECT_TRUE(size->isVisible());
    FlowTest::MessageRecorder recorder;
    Orvel::Widget::WidgetActionRet pressed;
    // Widget 3 accepts the offer. Here the request goes out on this press, whereas the
    // content-pack banner sends its request as soon as it is shown.
    banner.handleEvent(3, pressed, nullptr);
    EXPECT_NE(recorder.find(Dadez::MID_RequestDownloadLevelOfTheWeek), nullptr);

    reply(Dadez::MID_NotifyLevelOfTheWeekDownloadStarted);
    EXPECT_EQ(banner.subState(), 1);
    // Two fades have to pass, the offer going out and the progress coming in, so this run is
    // longer than the others: 65 updates are about 1.08 s.
    run(banner, 65);
    EXPECT_EQ(banner.subState(), 3) << "offer faded out, progress faded in";
    EXPECT_FALSE(banner.widgets().getWidget(3)->isVisible());
    EXPECT_TRUE(banner.widgets().getWidget(5)->isVisible());

    // Reports carry bytes since the previous report, as text so that they can exceed 32 bits.
    reply(Dadez::MID_NotifyLevelOfTheWeekDownloadProgress, with("downloadProgress", std::string("2145728000")));
    // 1,000,000,000 of the 3,145,728,000 bytes are still to come, so the bar stands at about 0.68.
    EXPECT_FALSE(banner.complete());
    EXPECT_EQ(banner.receivedBytes(), int64_t(2145728000));
    auto* bar = dynamic_cast<Orvel::Widget_ProgressBar*>(banner.widgets().getWidget(5));
    EXPECT_NEAR(bar->getValue(), 2145728000.0 / 3145728000.0, 1e-5);
    reply(Dadez::MID_NotifyLevelOfTheWeekInstalled);
    EXPECT_NE(banner.subState(), 4) << "an install before the download is complete changes nothing";
    reply(Dadez::MID_NotifyLevelOfTheWeekDownloadProgress, with("downloadProgress", std::string("999999999")));
    // The reports add up: 2,145,728,000 + 999,999,999 = 3,145,727,999, one byte short of the
    // total, so a comparison that rounds would wrongly count it as complete.
    EXPECT_FALSE(banner.complete());
    // The last byte comes as an int instead of text, so both forms of the value must be accepted.
    reply(Dadez::MID_NotifyLevelOfTheWeekDownloadProgress, with("downloadProgress", 1));
    EXPECT_TRUE(banner.complete());
    EXPECT_FALSE(banner.widgets().getWidget(7)->isEnabled());
    reply(Dadez::MID_NotifyLevelOfTheWeekInstalled);
    EXPECT_EQ(banner.subState(), 4);
    run(banner, 40);
    EXPECT_EQ(banner.subState(), 5);
}

TEST_F(Downloads, TheLevelOfTheWeekBannerHandlesZeroAndNegativeSizesAndFailures)
{
    Dadez::LOTWAssetsNotification banner;
    banner.buildUI(Dadez::LOTWAssetsNotification::kLayoutPath);
    // A size of zero hides the size label instead of showing "0 MB".
    banner.goNotifyDownload("New levels", -1.0f, "0");
    EXPECT_FALSE(banner.widgets().getWidget(9)->isVisible());
    reply(Dadez::MID_NotifyLevelOfTheWeekDownloadProgress, with("downloadProgress", 500));
    auto* bar = dynamic_cast<Orvel::Widget_ProgressBar*>(banner.widgets().getWidget(5));
    EXPECT_EQ(bar->getValue(), 0.0f) << "a total of zero gives no division";
    // 500 bytes received is more than the total of 0, yet a zero total does not count as a
    // finished download.
    EXPECT_FALSE(banner.complete());

    // A negative size selects a different offer text, one that says a download is needed.
    banner.goNotifyDownload("New levels", -1.0f, "-1");
    auto* offer = dynamic_cast<Orvel::Widget_Label*>(banner.widgets().getWidget(2));
    EXPECT_NE(offer->getText().find("download is needed"), std::string::npos);
    run(banner, 60);
    ASSERT_EQ(banner.getState(), Notification::STATE_HOLDING);
    reply(Dadez::MID_NotifyLevelOfTheWeekDownloadFailed);
    EXPECT_EQ(banner.getState(), Notification::STATE_LEAVING);
}

TEST_F(Downloads, TheContentPackOverlayGivesUpAfterFifteenSecondsOnce)
{
    // Must exist before the push, since the overlay asks for the catalogue as it opens.
    FlowTest::MessageRecorder recorder;
    push(Dadez::SCREEN_IAP_PROCESSING);
    auto* overlay = screen<Dadez::Screen_IAPProcessing>(Dadez::SCREEN_IAP_PROCESSING);
    ASSERT_NE(overlay, nullptr);
    EXPECT_NE(recorder.find(Dadez::MID_RequestPackContentCatalog), nullptr);
    // 15 s is 60 steps of 0.25 s. The limit of 80 steps, or 20 s, ends the loop if the overlay
    // does not give up, and the 0.3 s tolerance below is slightly more than one step.
    for (int i = 0; i < 80 && !overlay->givenUp(); ++i)
        frames(1, 0.25f);
    EXPECT_TRUE(overlay->givenUp());
    EXPECT_NEAR(overlay->waitingTime(), 15.0f, 0.3f);
    // Another 5 s after the time-out, enough for a repeated stop request to show up in the count
    // below.
    frames(20, 0.25f);
    int stops = 0;
    for (int id : recorder.ids())
        stops += id == Dadez::MID_RequestStopPackContentDownloads ? 1 : 0;
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(overlay->mWidgetMgr->getWidget(50)->isVisible());
    // The spinner has been turning for about 20 s by now, so the angle has to be wrapped rather
    // than left to grow. The bound is just above pi.
    const float angle = overlay->mWidgetMgr->getWidget(30)->getLocalAngleZ();
    EXPECT_LE(std::abs(angle), 3.1416f) << "the spinner stays within one turn";
    Orvel::Widget::WidgetActionRet pressed;
    // Widget 50, shown once the overlay has given up, closes it; the screen is gone after the next
    // frame.
    overlay->handleEvent(50, pressed, nullptr);
    frames(1);
    EXPECT_EQ(screen<Orvel::GameScreen>(Dadez::SCREEN_IAP_PROCESSING), nullptr);
}

TEST_F(Downloads, TheLevelOfTheWeekOverlayFailsOfflineAndLeavesOtherMessagesToOthers)
{
    push(Dadez::SCREEN_LOTW_PROCESSING);
    auto* overlay = screen<Dadez::Screen_LOTWProcessing>(Dadez::SCREEN_LOTW_PROCESSING);
    ASSERT_NE(overlay, nullptr);
    FlowTest::MessageRecorder later; // registered after the overlay
    reply(Dadez::MID_NotifyDialogueAccepted, with("ID", 3));
    EXPECT_NE(later.find(Dadez::MID_NotifyDialogueAccepted), nullptr) << "messages not meant for it go on";
    // Being connected leaves the overlay waiting in state 0, since it is still waiting for
    // content. Being offline moves it to the failed state 2 without waiting for the time-out.
    reply(Dadez::MID_NotifyConnectionStatus, with("IsConnected", 1));
    EXPECT_EQ(overlay->state(), 0);
    reply(Dadez::MID_NotifyConnectionStatus, with("IsConnected", 0));
    EXPECT_EQ(overlay->state(), 2);
    EXPECT_TRUE(overlay->mWidgetMgr->getWidget(40)->isVisible());
}

TEST_F(Downloads, TheLevelOfTheWeekOverlayFailsWithoutContentAfterItsWait)
{
    push(Dadez::SCREEN_LOTW_PROCESSING);
    auto* overlay = screen<Dadez::Screen_LOTWProcessing>(Dadez::SCREEN_LOTW_PROCESSING);
    ASSERT_NE(overlay, nullptr);
    // Brackets the time-out: after 3.4 s the overlay is still waiting, and after 3.6 s it has
    // failed. Changing the wait beyond that window means changing these counts.
    frames(34, 0.1f);
    EXPECT_EQ(overlay->state(), 0);
    frames(2, 0.1f);
    EXPECT_EQ(overlay->state(), 2);
}

TEST_F(Downloads, TheChallengeDownloadAnswersOnlyItsOwnConnectionQuestion)
{
    push(Dadez::SCREEN_VEXLER_DOWNLOAD);
    auto* download = screen<Dadez::Screen_VexlerDownload>(Dadez::SCREEN_VEXLER_DOWNLOAD);
    ASSERT_NE(download, nullptr);
    frames(40);
    EXPECT_FALSE(download->mWidgetMgr->getWidget(6)->isVisible());
    // Another screen's question and its answer start nothing here.
    reply(Dadez::MID_NotifyConnectionStatus, with("IsConnected", 1));
    EXPECT_FALSE(download->downloadPressed());

    FlowTest::MessageRecorder recorder;
    Orvel::Widget::WidgetActionRet pressed;
    // Pressed twice before any answer arrives, and then two answers follow. The first answer uses
    // up the question, so the second must not start another download.
    download->handleEvent(4, pressed, nullptr);
    download->handleEvent(4, pressed, nullptr);
    ASSERT_NE(recorder.find(Dadez::MID_RequestConnectionStatus), nullptr);
    reply(Dadez::MID_NotifyConnectionStatus, with("IsConnected", 1));
    reply(Dadez::MID_NotifyConnectionStatus, with("IsConnected", 1));
    EXPECT_TRUE(download->downloading());
    int checks = 0;
    for (int id : recorder.ids())
        checks += id == Dadez::MID_RequestPackContentCheck ? 1 : 0;
    EXPECT_EQ(checks, 1) << "two presses start one download";
    reply(Dadez::MID_NotifyPackContentDownloadProgress, with("downloadProgress", 0.25f));
    auto* bar = dynamic_cast<Orvel::Widget_ProgressBar*>(download->mWidgetMgr->getWidget(6));
    EXPECT_FLOAT_EQ(bar->getValue(), 0.25f);
    // A failure puts the screen back to where it can be tried again: the download button returns
    // and the bar goes back to 0. The offline part below presses that button again.
    reply(Dadez::MID_NotifyPackContentDownloadFailed);
    EXPECT_FALSE(download->downloading());
    EXPECT_TRUE(download->mWidgetMgr->getWidget(4)->isVisible());
    EXPECT_EQ(bar->getValue(), 0.0f);

    // Offline: the network dialogue, and the screen stays.
    download->handleEvent(4, pressed, nullptr);
    reply(Dadez::MID_NotifyConnectionStatus, with("IsConnected", 0));
    frames(1);
    EXPECT_NE(screen<Orvel::GameScreen>(Dadez::SCREEN_DIALOGUE), nullptr);
    EXPECT_NE(screen<Orvel::GameScreen>(Dadez::SCREEN_VEXLER_DOWNLOAD), nullptr);
}

} // namespace
