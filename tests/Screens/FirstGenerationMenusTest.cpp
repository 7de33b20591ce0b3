// The first-generation menus through the screen factory: the main menu's load frame by frame (with
// pending database updates, and a second load in the same process), its slide in and the settings
// row's rise, its buttons and the holiday test; the menu backdrop's drift, also started by the play
// navigation; the profile settings' column revealing and collapsing its entries over a table of times.
#include "FactoryScreensSupport.h"

#include <cmath>

#include "Data/DadezConstants.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Screens/FirstGeneration/Screen_MainMenu.h"
#include "Screens/FirstGeneration/Screen_MenuBackground.h"
#include "Screens/FirstGeneration/Screen_SettingsProfile.h"
#include "Utilities/SoundManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_ProgressBar.h"
#include "Widgets/Widget_Toggle.h"

namespace
{

using Dadez::Screen_MainMenu;
using Dadez::Screen_MenuBackground;
using Dadez::Screen_SettingsProfile;
using FactoryScreensTest::FactoryScreensFixture;

constexpr float kPi = 3.14159265358979f;

class FirstGenerationMenusTest : public FactoryScreensFixture
{
protected:
    void SetUp() override
    {
        FactoryScreensFixture::SetUp();
        Screen_MainMenu::resetLoadState();
        // No holiday unless a case asks for one.
        exec("UPDATE TimebasedEventInfo SET StartDate = '2000-01-01 00:00:00', EndDate = '2000-01-02 00:00:00'");
    }
    void TearDown() override
    {
        Screen_MainMenu::resetLoadState();
        Dadez::GameSettings::mChristmasTheme = false;
        Dadez::GameSettings::isSkulker = false;
        Dadez::GameSettings::currentStoryline = 1000;
        FactoryScreensFixture::TearDown();
    }

    struct LoadFrame
    {
        size_t step = 0;
        int progress = 0;
        float bar = -1.0f;
        std::vector<int> messages;
        bool loaded = false;
    };

    // Pushes the menu with "FirstLoad" and runs one frame at a time until it is loaded.
    std::vector<LoadFrame> firstLoad(int limit = 100)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("FirstLoad", 1);
        Orvel::ScreenManager::pushScreen(Dadez::SCREEN_MAIN_MENU, properties);
        Orvel::ScreenManager::commitScreenChanges();
        std::vector<LoadFrame> log;
        Screen_MainMenu* menu = nullptr;
        while (static_cast<int>(log.size()) < limit && (menu == nullptr || !menu->isLoaded()))
        {
            const size_t before = mRecorder.mReceived.size();
            frame();
            menu = dynamic_cast<Screen_MainMenu*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU));
            if (menu == nullptr)
            {
                ADD_FAILURE() << "the menu was not built";
                break;
            }
            LoadFrame record;
            record.step = menu->currentStep();
            record.progress = menu->progressCount();
            record.loaded = menu->isLoaded();
            if (auto* bar = dynamic_cast<Orvel::Widget_ProgressBar*>(menu->mWidgetMgr->getWidget(Screen_MainMenu::W_ProgressBar)))
                record.bar = bar->getValue();
            for (size_t i = before; i < mRecorder.mReceived.size(); ++i)
                record.messages.push_back(mRecorder.mReceived[i].getID());
            log.push_back(record);
        }
        return log;
    }
    static int firstFrameWith(const std::vector<LoadFrame>& log, int message)
    {
        for (size_t i = 0; i < log.size(); ++i)
            if (std::count(log[i].messages.begin(), log[i].messages.end(), message) > 0)
                return static_cast<int>(i) + 1;
        return -1;
    }
    Screen_MainMenu* menu() const
    {
        return dynamic_cast<Screen_MainMenu*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU));
    }
    void restack()
    {
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        mLoader.registerWithScreenManager();
        mRecorder.mReceived.clear();
    }
};

TEST_F(FirstGenerationMenusTest, TheFirstLoadRunsItsStepsOneAFrameWithPendingUpdates)
{
    struct Case
    {
        const char* name;
        int pendingUpdates;
        int databaseFrames; // frames of the database step
    };
    // The second load in the same process does not ask for the count again.
    const Case cases[] = {{"two updates behind", 2, 4}, {"again in the same process", 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        restack();
        if (c.pendingUpdates > 0)
        {
            const int seed = std::stoi(text("SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'"));
            exec("UPDATE Settings SET Value = " + std::to_string(seed - c.pendingUpdates)
                 + " WHERE Name = 'DatabaseVersion'");
        }
        const std::vector<LoadFrame> log = firstLoad();
        ASSERT_FALSE(log.empty());
        Screen_MainMenu* loaded = menu();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->progressTotal(), 9);
        EXPECT_EQ(loaded->stepCount(), 8u);
        // The database step, then ten atlas calls, five single steps, nine outro frames.
        const int ready = firstFrameWith(log, Dadez::MID_NotifyDatabaseReady);
        EXPECT_EQ(ready, c.databaseFrames);
        EXPECT_EQ(firstFrameWith(log, Dadez::MID_RequestPrepareContentDownloads), ready);
        EXPECT_EQ(log[size_t(ready - 1)].progress, c.pendingUpdates);
        EXPECT_EQ(log[size_t(ready + 10 - 1)].progress, c.pendingUpdates + 10) << "ten atlas calls";
        EXPECT_EQ(static_cast<int>(log.size()), c.databaseFrames + 10 + 5 + 9);
        EXPECT_EQ(log.back().progress, c.pendingUpdates + 15);
        EXPECT_EQ(firstFrameWith(log, Dadez::MID_NotifySoundManagerReinitialized), ready + 10 + 5);
        EXPECT_EQ(firstFrameWith(log, Dadez::MID_RequestInitCloudSync), static_cast<int>(log.size()));
        for (size_t i = 0; i < log.size(); ++i)
        {
            EXPECT_LE(log[i].bar, 1.0f) << "frame " << i + 1;
            EXPECT_EQ(log[i].loaded, i + 1 == log.size()) << "frame " << i + 1;
        }
        EXPECT_EQ(log.back().bar, 1.0f);
        // The slide runs from the start offset to the end offset, measured on every first load.
        EXPECT_TRUE(loaded->introRunning());
        EXPECT_NEAR(loaded->introStartOffset(), FrontendTest::kWidth * -0.2355f, 0.01f);
        EXPECT_NEAR(loaded->introEndOffset(), 0.0f, 0.01f) << "art and reference stand on one x";
        Orvel::ScreenManager::popAllScreens();
        frame();
    }
}

TEST_F(FirstGenerationMenusTest, AfterTheLoadTheMenuSlidesInAndTheSettingsRowRises)
{
    firstLoad();
    Screen_MainMenu* loaded = menu();
    ASSERT_NE(loaded, nullptr);
    Orvel::Widget* play = loaded->mWidgetMgr->getWidget(Screen_MainMenu::W_Play);
    Orvel::Widget* settings = loaded->mWidgetMgr->getWidget(Screen_MainMenu::W_Settings);
    Orvel::Widget* social = loaded->mWidgetMgr->getWidget(Screen_MainMenu::W_Social);
    ASSERT_TRUE(play && settings && social);
    const float playBase = loaded->basePosition(Screen_MainMenu::W_Play).x;
    const float start = loaded->introStartOffset();
    // The last load frame started the slide and ran its first 1/60 s. A frame of 0 keeps the place;
    // the cosine ease moves the menu from the start offset; past the end it stands on its place.
    auto at = [&](float elapsed) { return playBase + start * (0.5f + 0.5f * std::cos(kPi * elapsed / 0.5f)); };
    frame(0.0f);
    EXPECT_NEAR(play->getLocalPosition2D().x, at(1.0f / 60.0f), 0.01f);
    frame(0.25f);
    EXPECT_NEAR(play->getLocalPosition2D().x, at(0.25f + 1.0f / 60.0f), 0.01f);
    frame(0.3f);
    EXPECT_TRUE(loaded->introFinished());
    EXPECT_NEAR(play->getLocalPosition2D().x, playBase, 0.01f);
    // The settings row rises from 115 % of its layout y to it.
    const float layoutY = 0.8f * FrontendTest::kHeight;
    EXPECT_NEAR(settings->getLocalPosition2D().y, layoutY * 1.15f, 0.5f);
    frame(0.0f);
    EXPECT_TRUE(loaded->settingsRowStarted());
    frame(0.6f);
    EXPECT_NEAR(settings->getLocalPosition2D().y, layoutY, 0.5f);
    EXPECT_NEAR(social->getLocalPosition2D().y, layoutY, 0.5f) << "widget 210 ends on widget 202's y";
    frames(5);
    save("first_generation_main_menu");
    EXPECT_GT(shareDrawn(*play), 0.2);
    EXPECT_GT(shareDrawn(*settings), 0.2);
    EXPECT_FALSE(loaded->mWidgetMgr->getWidget(Screen_MainMenu::W_DeveloperAnimationTest)->isVisible());
}

TEST_F(FirstGenerationMenusTest, WithoutFirstLoadTheMenuRunsAtOnceAndItsButtonsGoOn)
{
    auto* menuScreen = open<Screen_MainMenu>(Dadez::SCREEN_MAIN_MENU);
    ASSERT_NE(menuScreen, nullptr);
    EXPECT_TRUE(menuScreen->isLoaded());
    EXPECT_FALSE(menuScreen->introRunning());
    EXPECT_NE(mRecorder.find(Dadez::MID_RequestVersion), nullptr);
    frame();
    EXPECT_NE(mRecorder.find(Dadez::MID_RequestCheckForContent), nullptr) << "asked on the first running frame";
    // More games waits for the connection (the desktop shell answers at once): Wi-Fi opens the store,
    // anything else shows the no-connection dialogue.
    Orvel::ScreenManager::mPrepList.clear();
    mRecorder.mReceived.clear();
    Orvel::Widget* moreGames = menuScreen->mWidgetMgr->getWidget(Screen_MainMenu::W_MoreGames);
    ASSERT_NE(moreGames, nullptr);
    tap(*moreGames);
    const Orvel::Message* answer = mRecorder.find(Dadez::MID_NotifyConnectionStatus);
    ASSERT_NE(answer, nullptr);
    const bool onWifi = answer->getValueForKey("IsConnectedToWifi")->asInt() == 1;
    EXPECT_EQ(mRecorder.find(Dadez::MID_RequestOpenReferralStore) != nullptr, onWifi);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_DIALOGUE), onWifi ? 0 : 1);
    // An answer without a press opens nothing; a reply without the key is logged and ignored.
    Orvel::ScreenManager::mPrepList.clear();
    mRecorder.mReceived.clear();
    Orvel::PropertyList wifi;
    wifi.setValueForKey("IsConnectedToWifi", 1);
    send(Dadez::MID_NotifyConnectionStatus, wifi);
    send(Dadez::MID_NotifyConnectionStatus, Orvel::PropertyList());
    EXPECT_EQ(mRecorder.find(Dadez::MID_RequestOpenReferralStore), nullptr);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_DIALOGUE), 0);
    // A build-information reply missing a key is ignored; a whole one shows the dialogue.
    Orvel::ScreenManager::mPrepList.clear();
    Orvel::PropertyList partial;
    partial.setValueForKey("buildInfo", std::string("Build 7"));
    send(Dadez::MID_NotifyBuildInfo, partial);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_DIALOGUE), 0);
    partial.setValueForKey("version", std::string("1.0.0"));
    send(Dadez::MID_NotifyBuildInfo, partial);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_DIALOGUE), 1);
    // A device-model reply without its model is logged and changes nothing.
    Orvel::Widget* settingsRow = menuScreen->mWidgetMgr->getWidget(Screen_MainMenu::W_Settings);
    ASSERT_NE(settingsRow, nullptr);
    const Orvel::Vector2 settingsAt = settingsRow->getLocalPosition2D();
    testing::internal::CaptureStderr();
    send(Dadez::MID_NotifyDeviceModel, Orvel::PropertyList());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("device model without \"modelName\" ignored"), std::string::npos) << log;
    EXPECT_EQ(settingsRow->getLocalPosition2D().y, settingsAt.y);
    // Play goes on to the hub.
    Orvel::ScreenManager::mPrepList.clear();
    Orvel::Widget* play = menuScreen->mWidgetMgr->getWidget(Screen_MainMenu::W_Play);
    ASSERT_NE(play, nullptr);
    tap(*play);
    EXPECT_TRUE(Dadez::GameSettings::isSkulker);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_HUB), 1);
}

TEST_F(FirstGenerationMenusTest, TheMenuTakesTheStoredSoundSwitchAndAMissingOneMeansOn)
{
    // The menu's entry settings read the "AudioOn" row: a stored switch is followed, and a database
    // without the row (one from before the switch existed) plays sound, as a new player's does.
    struct Case
    {
        const char* what;
        const char* sql;
        bool soundBefore;
        bool soundAfter;
    };
    const Case cases[] = {
        {"no row", "DELETE FROM Settings WHERE Name = 'AudioOn'", false, true},
        {"stored off", "INSERT OR REPLACE INTO Settings (Name, Value) VALUES ('AudioOn', 0)", true, false},
        {"stored on", "INSERT OR REPLACE INTO Settings (Name, Value) VALUES ('AudioOn', 1)", false, true},
    };
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        restack();
        exec(c.sql);
        Dadez::GameSettings::soundOn = c.soundBefore;
        sound->setSoundVolume(c.soundBefore ? DadezConstants::SFX_VOL : 0.0f);
        ASSERT_NE(open<Screen_MainMenu>(Dadez::SCREEN_MAIN_MENU), nullptr);
        EXPECT_EQ(Dadez::GameSettings::soundOn, c.soundAfter);
        EXPECT_FLOAT_EQ(sound->mSoundVolume, c.soundAfter ? DadezConstants::SFX_VOL : 0.0f);
    }
    Dadez::GameSettings::soundOn = true;
}

TEST_F(FirstGenerationMenusTest, TheHolidayEventCountsWhileItRunsBothEndsIncluded)
{
    struct Case
    {
        const char* name;
        const char* start;
        const char* end;
        bool running;
    };
    const Case cases[] = {
        {"running", "datetime('now', 'localtime', '-1 day')", "datetime('now', 'localtime', '+1 day')", true},
        {"not yet", "datetime('now', 'localtime', '+1 day')", "datetime('now', 'localtime', '+2 day')", false},
        {"over", "datetime('now', 'localtime', '-2 day')", "datetime('now', 'localtime', '-1 day')", false},
        {"ends later today", "datetime('now', 'localtime', '-1 minute')", "datetime('now', 'localtime', '+1 minute')", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        exec(std::string("UPDATE TimebasedEventInfo SET StartDate = ") + c.start + ", EndDate = " + c.end
             + " WHERE EventName = 'Christmas'");
        EXPECT_EQ(Screen_MainMenu::isTimebasedEvent("Christmas"), c.running);
    }
    EXPECT_FALSE(Screen_MainMenu::isTimebasedEvent("No such event"));
    EXPECT_FALSE(Screen_MainMenu::isTimebasedEvent("x' OR '1'='1")) << "the name is a value, not SQL";
}

TEST_F(FirstGenerationMenusTest, TheBackdropDriftsEasingInAndOut)
{
    auto* backdrop = open<Screen_MenuBackground>(Dadez::SCREEN_MENU_BACKGROUND);
    ASSERT_NE(backdrop, nullptr);
    ASSERT_EQ(backdrop->animations().size(), 2u);
    auto* tiles = dynamic_cast<Orvel::Widget_Label*>(backdrop->mWidgetMgr->getWidget(Screen_MenuBackground::W_Tiles));
    ASSERT_NE(tiles, nullptr);
    EXPECT_GT(shareDrawn(*tiles), 0.2);
    struct Case
    {
        bool easeOutOnly;
        float timeLeft;
        float speed; // share of full speed
    };
    backdrop->animate(Orvel::Vector2(0.0f, 3.0f), 1.0f, false);
    EXPECT_NEAR(backdrop->direction().y, 1.0f, 1e-6f) << "made unit length";
    const Case cases[] = {{false, 1.0f, 0.0f},  {false, 0.75f, std::cos(kPi / 4.0f)}, {false, 0.5f, 1.0f},
                          {false, 0.25f, std::sin(kPi / 4.0f)}, {false, 0.0f, 0.0f},  {true, 1.0f, 1.0f},
                          {true, 0.5f, std::sin(kPi / 4.0f)},   {true, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        backdrop->animate(Orvel::Vector2(0.0f, 1.0f), 1.0f, c.easeOutOnly);
        EXPECT_NEAR(backdrop->velocityAt(c.timeLeft).y, c.speed, 1e-4f) << c.easeOutOnly << " " << c.timeLeft;
    }
    // A drift moves the tiles by speed factor 2 along the direction and stops after its time.
    backdrop->animate(Orvel::Vector2(0.0f, 1.0f), 1.0f, false);
    const float before = tiles->mTileRect.position.y;
    frames(30);
    const float half = tiles->mTileRect.position.y;
    EXPECT_GT(half, before);
    frames(40);
    const float after = tiles->mTileRect.position.y;
    frames(10);
    EXPECT_EQ(tiles->mTileRect.position.y, after) << "the drift ended and the offset stays";
    EXPECT_NEAR(after - before, 2.0f * 2.0f / kPi * 1.0f, 0.05f) << "the eased speed integrates to 2/pi a unit";
    // Duration 0 starts nothing; a tiny direction is kept as it is.
    backdrop->animate(Orvel::Vector2(1e-9f, 0.0f), 0.0f, false);
    EXPECT_EQ(backdrop->direction().x, 1e-9f);
    for (const auto& entry : backdrop->animations())
        EXPECT_EQ(entry.second.timeLeft, 0.0f);
}

TEST_F(FirstGenerationMenusTest, ThePlayNavigationDriftsAStackedBackdrop)
{
    // A drift asked for by the properties waits for the layout; one without a duration starts nothing.
    Orvel::PropertyList withoutDuration;
    withoutDuration.setValueForKey("AnimateDirection", Orvel::Vector2(1.0f, 0.0f));
    auto* backdrop = open<Screen_MenuBackground>(Dadez::SCREEN_MENU_BACKGROUND, withoutDuration);
    ASSERT_NE(backdrop, nullptr);
    for (const auto& entry : backdrop->animations())
        EXPECT_EQ(entry.second.timeLeft, 0.0f);
    restack();
    Orvel::PropertyList drift;
    drift.setValueForKey("AnimateDirection", Orvel::Vector2(2.0f, 0.0f));
    drift.setValueForKey("AnimateDuration", 0.5f);
    backdrop = open<Screen_MenuBackground>(Dadez::SCREEN_MENU_BACKGROUND, drift);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FALSE(backdrop->driftPending());
    EXPECT_TRUE(backdrop->easeOutOnly());
    for (const auto& entry : backdrop->animations())
        EXPECT_EQ(entry.second.timeLeft, 0.5f);

    // The play navigation finds the backdrop under the menus and drifts it up for a second.
    open<Orvel::GameScreen>(Dadez::SCREEN_SETTINGS_PROFILE);
    frames(40);
    Dadez::ScreenSettings::goGame(Orvel::PropertyList());
    EXPECT_EQ(backdrop->direction().x, 0.0f);
    EXPECT_EQ(backdrop->direction().y, 1.0f);
    EXPECT_EQ(backdrop->duration(), 1.0f);
    EXPECT_FALSE(backdrop->easeOutOnly());
    for (const auto& entry : backdrop->animations())
        EXPECT_EQ(entry.second.timeLeft, 1.0f);
    auto* tiles = dynamic_cast<Orvel::Widget_Label*>(backdrop->mWidgetMgr->getWidget(Screen_MenuBackground::W_Tiles));
    const float before = tiles->mTileRect.position.y;
    // The menus slide away for the first half of the transition; the backdrop is still stacked then.
    frames(10);
    ASSERT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_BACKGROUND), backdrop);
    EXPECT_GT(tiles->mTileRect.position.y, before) << "the tiles drift while the menus slide away";
}

TEST_F(FirstGenerationMenusTest, TheProfileColumnRevealsAndCollapsesOverATableOfTimes)
{
    open<Orvel::GameScreen>(Dadez::SCREEN_SETTINGS_BACKGROUND);
    mRecorder.mReceived.clear();
    auto* profile = open<Screen_SettingsProfile>(Dadez::SCREEN_SETTINGS_PROFILE);
    ASSERT_NE(profile, nullptr);
    // The platform is asked in this order; the answers reveal the entries.
    const std::vector<int> asked = mRecorder.ids();
    const std::vector<int> expected = {Dadez::MID_RequestCloudAvailable, Dadez::MID_RequestAccountLoggedIn,
                                       Dadez::MID_RequestFacebookLoggedIn, Dadez::MID_RequestTwitterLoggedIn};
    std::vector<int> requests;
    for (int id : asked)
        if (std::find(expected.begin(), expected.end(), id) != expected.end())
            requests.push_back(id);
    EXPECT_EQ(requests, expected);
    const auto& column = profile->column();
    ASSERT_EQ(column.size(), 5u);
    Orvel::Widget* reset = column[0].widget;
    const float resetY = reset->getLocalPosition2D().y;
    const float gap = 0.01f * FrontendTest::kHeight;
    const float resetHalf = reset->getBaseSize().y / 2.0f;
    // Collapsed entries stand where the column ends after the reset button.
    for (size_t i = 1; i < column.size(); ++i)
    {
        EXPECT_FALSE(column[i].widget->isVisible());
        EXPECT_NEAR(column[i].widget->getLocalPosition2D().y, resetY + resetHalf + gap, 0.01f) << i;
    }
    // A social sign-in with publishing on reveals the sign-out and the publishing row.
    Dadez::GameSettings::setAllowFacebookPublishing(1);
    Orvel::PropertyList signedIn;
    signedIn.setValueForKey("isLoggedIn", 1);
    send(Dadez::MID_NotifyFacebookLoggedIn, signedIn);
    Orvel::Widget* signOut = column[1].widget;
    EXPECT_TRUE(signOut->isVisible());
    const float signOutHalf = signOut->getBaseSize().y / 2.0f;
    EXPECT_NEAR(signOut->getLocalPosition2D().y, resetY + resetHalf + gap + signOutHalf + gap, 0.01f);
    EXPECT_EQ(column[4].timer, 0.0f) << "the publishing row";
    EXPECT_TRUE(dynamic_cast<Orvel::Widget_Toggle*>(profile->mWidgetMgr->getWidget(Screen_SettingsProfile::W_PublishingToggle))->mOn);

    // Signing out (a tap on the sign-out button) collapses both over a second of frames: fade over
    // the first half, shrink over the second.
    ASSERT_TRUE(signOut->isEnabled());
    tap(*signOut);
    EXPECT_EQ(Dadez::GameSettings::getAllowFacebookPublishing(), -1);
    struct Step
    {
        float dt;
        float timer;
        float scale;
    };
    const Step steps[] = {
        {0.0f, 1.0f, 1.0f},
        {0.25f, 0.75f, 1.0f},
        {0.35f, 0.4f, 0.5f + 0.5f * std::sin(0.8f * kPi - kPi / 2.0f)},
        {0.2f, 0.2f, 0.5f + 0.5f * std::sin(0.4f * kPi - kPi / 2.0f)},
        {0.3f, -0.1f, 0.0f},
    };
    for (const Step& step : steps)
    {
        frame(step.dt);
        EXPECT_NEAR(column[1].timer, step.timer, 1e-5f) << step.dt;
        EXPECT_NEAR(signOut->getLocalScale2D().x, step.scale, 1e-4f) << "timer " << step.timer;
    }
    EXPECT_FALSE(signOut->isEnabled());
    // A later answer cannot reveal an entry that collapsed.
    send(Dadez::MID_NotifyFacebookLoggedIn, signedIn);
    EXPECT_NEAR(column[1].timer, -0.1f, 1e-5f);
    Dadez::GameSettings::setAllowFacebookPublishing(-1);
    // The cloud row shows the stored switch.
    Orvel::PropertyList cloud;
    cloud.setValueForKey("iCloudAvailable", 1);
    send(Dadez::MID_NotifyCloudAvailable, cloud);
    EXPECT_EQ(column[3].timer, 0.0f);
    frames(3);
    EXPECT_GT(shareDrawn(*reset), 0.2);
    // Back goes to the settings once.
    Orvel::ScreenManager::mPrepList.clear();
    profile->backKeyPressed();
    profile->backKeyPressed();
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 1);
}

} // namespace
