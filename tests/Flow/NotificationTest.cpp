// Notices as the player meets them: queued by priority, one started per frame, pre-empted by a more
// urgent one, held for their time; subtitles held for their sound's length; the download messages.
#include <gtest/gtest.h>

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "Flow/NotificationSingleton.h"
#include "Widgets/Widget_Label.h"
#include "Graphics/GraphicsTestSupport.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/SoundManager.h"

using Dadez::Notification;
using Dadez::NotificationSingleton;

namespace
{

const char* const kLayoutPath = "/FlowTest/Notice.xml";

// Registers four notices with a service of its own, queues through mService and steps it with
// frame(). The pointers in mNotices let a test read the state of one notice while the service
// drives it.
class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvel::ScreenManager::reset();
        // The layout holds one label and no transitions, so a notice comes in and leaves without
        // any animation time. The frame counts in the tests below depend on that.
        GraphicsTest::writeContentText(kLayoutPath, R"(<Widgets>
  <Widget type="WT_LABEL" id="1" pos="0.5 0.1 0 0" size="0.8 0.1 0 0"/>
</Widgets>)");
        for (const char* name : {"standard", "results", "lotw_assets", "iap_assets"})
        {
            auto* notice = new Notification();
            notice->buildUI(kLayoutPath);
            // A fatal failure in SetUp keeps the test body from running, so the tests can use the
            // label without checking it again.
            ASSERT_NE(notice->getLabel(), nullptr);
            // Kept only for looking at: the fixture deletes none of the notices it has registered.
            mNotices[name] = notice;
            ASSERT_TRUE(mService.addNotification(name, notice));
        }
    }
    void TearDown() override { Orvel::ScreenManager::reset(); }

    // update() takes the frame time by address, hence the parameter by value whose address is
    // passed on. A step is 0.1 s unless a test says otherwise.
    void frame(float dt = 0.1f) { mService.update(&dt); }
    std::string onShow() const { return mService.noticeOnShowName(); }

    NotificationSingleton mService;
    std::map<std::string, Notification*> mNotices;
};

} // namespace

TEST_F(NotificationTest, ANameCanBeRegisteredOnce)
{
    auto* second = new Notification();
    EXPECT_FALSE(mService.addNotification("standard", second));
    // A refused notice stays with the caller, so the test has to free it.
    delete second;
}

TEST_F(NotificationTest, TwoAchievementsInOneFrameShowOneAfterTheOther)
{
    Orvel::AchievementNotifyParameters first{"ACHIEVEMENT_UNLOCKED_PREFIX first", 0.5f, 526};
    Orvel::AchievementNotifyParameters second{"ACHIEVEMENT_UNLOCKED_PREFIX second", 0.5f, 531};
    mService.notifyAchievement(&first);
    mService.notifyAchievement(&second);
    EXPECT_EQ(mService.queuedNotices(), 2u);
    frame();
    ASSERT_NE(mService.noticeOnShow(), nullptr);
    EXPECT_EQ(mService.queuedNotices(), 1u) << "one notice starts per frame";
    const std::string firstName = onShow();
    // The limit of 100 frames, ten seconds against a half second notice, turns one that never
    // finishes into a failed check and not an endless loop.
    int frames = 0;
    while (mService.noticeOnShow() != nullptr && frames < 100)
    {
        frame();
        ++frames;
    }
    EXPECT_EQ(mService.queuedNotices(), 1u) << "the second waits for the frame after the first finished";
    frame();
    EXPECT_NE(onShow(), "");
    // The second achievement goes to a different registered notice, so two in a row do not share
    // one object.
    EXPECT_NE(onShow(), firstName);
    EXPECT_EQ(mService.queuedNotices(), 0u);
}

TEST_F(NotificationTest, AMoreUrgentNoticePreEmptsABannerThatWaitsForever)
{
    // A time of -1 means no end: after twenty frames, two seconds, the banner is still holding.
    mService.notify("DOWNLOADING", "iap_assets", -1.0f, 1, Orvel::Vector2(0.0f, 0.0f));
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(onShow(), "iap_assets");
    EXPECT_EQ(mNotices["iap_assets"]->getState(), Notification::STATE_HOLDING);

    // The pre-emption happens inside notify(), before any frame runs. The newcomer's value is 0
    // against the banner's 1, although from the queue a 1 starts before a 0, as the next test
    // shows; a change to one comparison must not be copied blindly to the other.
    mService.notify("achievement", "standard", 2.0f, 0, Orvel::Vector2(0.0f, 0.0f));
    EXPECT_EQ(mNotices["iap_assets"]->getState(), Notification::STATE_LEAVING);
    // Three frames for three steps: the banner finishes leaving, the place on show is emptied, and
    // the achievement starts.
    frame();
    frame();
    frame();
    EXPECT_EQ(onShow(), "standard");
    // A banner queued while the achievement shows waits for it.
    mService.notify("DOWNLOADING", "iap_assets", -1.0f, 1, Orvel::Vector2(0.0f, 0.0f));
    EXPECT_EQ(mNotices["standard"]->getState(), Notification::STATE_HOLDING);
}

TEST_F(NotificationTest, TheGreatestPriorityValueComesFirst)
{
    mService.notify("achievement", "standard", 1.0f, 0, Orvel::Vector2(0.0f, 0.0f));
    mService.notify("banner", "lotw_assets", -1.0f, 1, Orvel::Vector2(0.0f, 0.0f));
    // Both are queued before any frame runs, so the choice is by value and not by arrival: the
    // banner with 1 starts first though it came second.
    frame();
    EXPECT_EQ(onShow(), "lotw_assets");
}

TEST_F(NotificationTest, NoticesHoldForTheirTimeAndFinish)
{
    mService.notify("hello", "standard", 1.0f, 0, Orvel::Vector2(0.0f, 0.0f));
    frame(0.1f); // starts
    EXPECT_EQ(mNotices["standard"]->getLabel()->getText(), "hello");
    frame(0.1f); // no in-transition: holding at once
    EXPECT_EQ(mNotices["standard"]->getState(), Notification::STATE_HOLDING);
    // These nine frames bring the hold to 1.0 s at most, and the time has to be exceeded, not just
    // reached. The 0.15 s frame after them takes it past 1.0 s by a margin that float rounding
    // cannot eat up.
    for (int i = 0; i < 9; ++i)
        frame(0.1f);
    EXPECT_EQ(mNotices["standard"]->getState(), Notification::STATE_HOLDING) << "1.0 s not yet exceeded";
    frame(0.15f);
    EXPECT_EQ(mNotices["standard"]->getState(), Notification::STATE_LEAVING);
    frame(0.1f); // leaves by its in-transition backwards, of no length
    EXPECT_EQ(mNotices["standard"]->getState(), Notification::STATE_FINISHED);
    // A finished notice is still the one on show until the next update takes it away.
    frame(0.1f);
    EXPECT_EQ(mService.noticeOnShow(), nullptr);
}

TEST_F(NotificationTest, ANoticeOfAnUnregisteredNameIsLoggedAndDropped)
{
    mService.notify("lost", "nobody", 1.0f, 0, Orvel::Vector2(0.0f, 0.0f));
    // Capture begins after notify() because an unknown name is accepted into the queue; the lookup
    // fails only when the frame tries to start the notice.
    testing::internal::CaptureStderr();
    frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(mService.noticeOnShow(), nullptr);
    EXPECT_EQ(mService.queuedNotices(), 0u);
    EXPECT_NE(log.find("names no registered notification \"nobody\""), std::string::npos) << log;
}

TEST_F(NotificationTest, SubtitlesLastTheirSoundOrAtLeastASecondAndAHalf)
{
    // The test relies on subtitles being switched on and does not set that itself, so it stops
    // here if they are off.
    ASSERT_TRUE(Dadez::GameSettings::subtitlesOn);
    // The time shown is the sound's length less 0.1 s, but at least 1.5 s: 2.0 gives 1.9, while
    // 1.0 would give 0.9 and is raised to 1.5.
    for (const auto& [sound, shown] : std::vector<std::pair<float, float>>{{2.0f, 1.9f}, {1.0f, 1.5f}})
    {
        Orvel::SubtitlePlayedParameters played{"vo_halvard_intro_01", sound};
        mService.subtitleCallback(&played);
        EXPECT_FALSE(mService.subtitleHidden());
        EXPECT_FLOAT_EQ(mService.subtitleTimeLeft(), shown) << sound;
        // Hiding is not immediate. It leaves a tenth of a second: after 0.05 s the subtitle is
        // still there, and after 0.05 + 0.06 = 0.11 s it is gone. The second round then starts
        // from a hidden subtitle.
        mService.hideSubtitle();
        frame(0.05f);
        EXPECT_FALSE(mService.subtitleHidden());
        frame(0.06f);
        EXPECT_TRUE(mService.subtitleHidden()) << "hidden within 0.1 s";
    }
    EXPECT_EQ(NotificationSingleton::speakerColour("Brenck"), Orvel::Color(40, 98, 119, 255));
    // A speaker without a colour of its own falls back to white.
    EXPECT_EQ(NotificationSingleton::speakerColour("Nobody"), Orvel::Color::White);
}

TEST_F(NotificationTest, NoSubtitleWhileANoticeShows)
{
    mService.notify("hello", "standard", 1.0f, 0, Orvel::Vector2(0.0f, 0.0f));
    // The notice has to be on show, not just queued, when the subtitle is asked for.
    frame();
    mService.showSubtitle("words", 3.0f, Orvel::Color::White);
    EXPECT_TRUE(mService.subtitleHidden());
}

TEST_F(NotificationTest, DownloadAndInsetMessages)
{
    Orvel::PropertyList available;
    available.setValueForKey("isDownloadAvailable", 1);
    available.setValueForKey("downloadSize", 2.5f);
    // Delivered straight to this service: the game's own one may sit before it on the bus.
    const auto deliver = [this](int id, const Orvel::PropertyList& properties)
    {
        Orvel::Message message(Orvel::kMessageCategoryGame, id);
        message.mProperties = properties;
        // The result matters to the checks: the availability message gives true, the inset message
        // false even though its height is taken.
        return mService.messageRx(message);
    };
    EXPECT_TRUE(deliver(Dadez::MID_NotifyLevelOfTheWeekAvailable, available));
    EXPECT_EQ(mService.queuedNotices(), 1u);
    // The size arrives as a number and is kept as text.
    EXPECT_EQ(mService.levelOfTheWeekDownloadSize(), "2.5");
    frame();
    EXPECT_EQ(onShow(), "lotw_assets");
    deliver(Dadez::MID_NotifyLevelOfTheWeekAvailable, available);
    EXPECT_EQ(mService.queuedNotices(), 0u) << "the banner already shows";

    Orvel::PropertyList inset;
    inset.setValueForKey("height", 44);
    EXPECT_FALSE(deliver(Dadez::MID_NotifyNotificationInset, inset));
    EXPECT_EQ(mService.notificationInset(), 44);
    deliver(Dadez::MID_NotifyNotificationInset, Orvel::PropertyList());
    EXPECT_EQ(mService.notificationInset(), 44) << "no height key leaves it";
}
