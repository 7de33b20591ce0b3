// The settings page: each switch flips what the player hears and is remembered in the player
// database (and read back by the next start), the toggles show the state they stand for, the cloud
// and social replies, the ways to the other pages, and leaving once.
#include "FrontendTestSupport.h"

#include <fstream>
#include <sstream>

#include "Flow/MessageID.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Menus/FrontendSettings.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_Toggle.h"

namespace
{

using Dadez::FrontendSettings;
using Dadez::Screen_Settings;
using FrontendTest::FrontendFixture;

// Drives the settings screen with presses and replies, then checks the outcome where it lands: the
// static GameSettings flags, the SoundManager volumes, the rows of the Settings table, the widgets
// and the queue of screen changes. Each test first calls openSettings and stops if it gives null.
// The static helpers look widgets up by id and turn a missing one into a plain value instead of a
// crash. Flags and volumes live outside the screen, so a test can change them behind its back to
// tell which one the screen goes by.
class SettingsScreenTest : public FrontendFixture
{
protected:
    // The backdrop is opened first so that the settings screen comes up over it; only the settings
    // screen is handed back.
    Screen_Settings* openSettings()
    {
        open<Orvel::GameScreen>(Dadez::SCREEN_SETTINGS_BACKGROUND);
        return open<Screen_Settings>(Dadez::SCREEN_SETTINGS);
    }
    // False stands for off and also for a missing or differently typed widget, so a check for off
    // means most after a check for on with the same id.
    static bool toggleOn(const Screen_Settings& screen, int id)
    {
        const auto* toggle = dynamic_cast<const Orvel::Widget_Toggle*>(screen.mWidgetMgr->getWidget(id));
        return toggle != nullptr && toggle->mOn;
    }
    // The placeholder makes a missing label fail the comparison with a readable value.
    static std::string labelText(const Screen_Settings& screen, int id)
    {
        const auto* label = dynamic_cast<const Orvel::Widget_Label*>(screen.mWidgetMgr->getWidget(id));
        return label != nullptr ? label->getText() : std::string("<none>");
    }
    // A missing widget counts as hidden.
    static bool visible(const Screen_Settings& screen, int id)
    {
        const Orvel::Widget* widget = screen.mWidgetMgr->getWidget(id);
        return widget != nullptr && widget->isVisible();
    }
};

TEST_F(SettingsScreenTest, EachSwitchIsRememberedInThePlayerDatabase)
{
    Screen_Settings* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    struct Case
    {
        int toggle;
        int label;
        const char* row;
        // A pointer to the static flag, so the loop reads the live value after the press and not a
        // copy taken when the table was built.
        bool* flag;
    };
    const Case cases[] = {
        {Screen_Settings::W_Sound, Screen_Settings::W_SoundLabel, "AudioOn", &Dadez::GameSettings::soundOn},
        {Screen_Settings::W_Music, Screen_Settings::W_MusicLabel, "MusicOn", &Dadez::GameSettings::musicOn},
        {Screen_Settings::W_Voice, Screen_Settings::W_VoiceLabel, "VoiceOn", &Dadez::GameSettings::voiceOn},
        {Screen_Settings::W_Subtitles, Screen_Settings::W_SubtitlesLabel, "SubtitlesOn",
         &Dadez::GameSettings::subtitlesOn},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        // The switches have to start on; otherwise the single press below would turn them on and
        // every later check would be reversed.
        EXPECT_TRUE(toggleOn(*settings, c.toggle));
        press(*settings, c.toggle);
        EXPECT_FALSE(*c.flag);
        EXPECT_FALSE(toggleOn(*settings, c.toggle));
        EXPECT_EQ(labelText(*settings, c.label), Orvel::TextManager::getString("OFF"));
        // The row is read straight after the press with the screen still open, so the choice has
        // to be stored at once and not on leaving. Switches are stored as "0" and "1".
        EXPECT_EQ(text(std::string("SELECT Value FROM Settings WHERE Name = '") + c.row + "'"), "0");
    }
    Orvel::SoundManager* sound = Orvel::SoundManager::getInstancePtr();
    // Three volumes for four switches: subtitles have only their flag and their row.
    EXPECT_EQ(sound->mSoundVolume, 0.0f);
    EXPECT_EQ(sound->mMusicVolume, 0.0f);
    EXPECT_EQ(sound->mVoiceVolume, 0.0f);

    // The next start reads them back.
    Dadez::GameSettings::soundOn = Dadez::GameSettings::musicOn = true;
    // Only the memory is set back to on; the rows still hold "0". Without this the flags would
    // already be false and the read-back would prove nothing.
    Dadez::GameSettings::voiceOn = Dadez::GameSettings::subtitlesOn = true;
    // Raised for the same reason: the 0 left by the presses would satisfy the check below even if
    // nothing were applied.
    sound->setSoundVolume(1.0f);
    FrontendSettings::applyStoredAudioSettings();
    for (const Case& c : cases)
        EXPECT_FALSE(*c.flag) << c.row;
    EXPECT_EQ(sound->mSoundVolume, 0.0f);

    // And back on.
    press(*settings, Screen_Settings::W_Music);
    EXPECT_TRUE(Dadez::GameSettings::musicOn);
    // Music returns at its own constant level, not at full volume.
    EXPECT_FLOAT_EQ(sound->mMusicVolume, DadezConstants::MUSIC_VOL);
    EXPECT_EQ(text("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), "1");
    EXPECT_EQ(labelText(*settings, Screen_Settings::W_MusicLabel), Orvel::TextManager::getString("ON"));
}

// The languages button shows an aeroplane before its word, and the game's fonts draw that glyph.
TEST_F(SettingsScreenTest, TheLanguagesButtonCarriesTheAeroplane)
{
    Screen_Settings* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    const auto* button
        = dynamic_cast<const Orvel::Widget_PushButton*>(settings->mWidgetMgr->getWidget(Screen_Settings::W_Languages));
    ASSERT_NE(button, nullptr);
    // The three bytes are the UTF-8 form of U+2708, which is 9992 in decimal, the id looked for in
    // the font files below.
    EXPECT_EQ(button->mText, "\xE2\x9C\x88 " + Orvel::TextManager::getString("LANGUAGES"));
    for (const char* font : {"LeftHook", "LeftHook-outline"})
    {
        std::ifstream file(content() + "/Dadez/Fonts/" + font + ".fnt");
        std::stringstream text;
        // A font file that can't be opened leaves the text empty, so the search below fails for it
        // too.
        text << file.rdbuf();
        EXPECT_NE(text.str().find("id=\"9992\""), std::string::npos) << font << " has the aeroplane glyph";
    }
}

TEST_F(SettingsScreenTest, TheMusicToggleFollowsTheVolumeNotTheFlag)
{
    Screen_Settings* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // Volume and flag are made to disagree: silent, yet flagged on. A press that merely flipped
    // the flag would give false; going by the volume it has to give true.
    Orvel::SoundManager::getInstancePtr()->setMusicVolume(0.0f);
    Dadez::GameSettings::musicOn = true;
    press(*settings, Screen_Settings::W_Music);
    EXPECT_TRUE(Dadez::GameSettings::musicOn) << "the first press turns music on";
    EXPECT_GT(Orvel::SoundManager::getInstancePtr()->mMusicVolume, 0.0f);
}

TEST_F(SettingsScreenTest, CloudAndSocialRepliesShowWhatTheyReport)
{
    Screen_Settings* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(mRecorder.find(Dadez::MID_NotifySettingsShown), nullptr) << "the screen says it is showing";
    EXPECT_FALSE(visible(*settings, Screen_Settings::W_ClearCloud));

    press(*settings, Screen_Settings::W_Cloud, true);
    // The choice is stored at the press, before any reply; the toggle itself is checked only once
    // the cloud has reported that it is available.
    EXPECT_TRUE(Dadez::GameSettings::getCloudSyncSetting());
    Orvel::PropertyList available;
    available.setValueForKey("iCloudAvailable", 1);
    send(Dadez::MID_NotifyCloudAvailable, available);
    EXPECT_TRUE(toggleOn(*settings, Screen_Settings::W_Cloud));

    // The setting takes three values in this test: 1 for allowed, 0 for refused and -1 after
    // logging out. It is set before the login reply, which picks the publishing button to show
    // from it.
    Dadez::GameSettings::setAllowFacebookPublishing(1);
    Orvel::PropertyList in;
    in.setValueForKey("isLoggedIn", 1);
    send(Dadez::MID_NotifyFacebookLoggedIn, in);
    EXPECT_TRUE(visible(*settings, Screen_Settings::W_Logout));
    EXPECT_TRUE(visible(*settings, Screen_Settings::W_PublishingOn));
    EXPECT_FALSE(visible(*settings, Screen_Settings::W_PublishingOff));
    // The visible button shows the present state, so pressing the "on" button switches publishing
    // off and the "off" button takes its place.
    press(*settings, Screen_Settings::W_PublishingOn);
    EXPECT_EQ(Dadez::GameSettings::getAllowFacebookPublishing(), 0);
    EXPECT_TRUE(visible(*settings, Screen_Settings::W_PublishingOff));
    press(*settings, Screen_Settings::W_Logout);
    // Logging out forgets the choice instead of storing a refusal, and with no login none of the
    // three buttons is left to show.
    EXPECT_EQ(Dadez::GameSettings::getAllowFacebookPublishing(), -1);
    for (int id : {Screen_Settings::W_Logout, Screen_Settings::W_PublishingOn, Screen_Settings::W_PublishingOff})
        EXPECT_FALSE(visible(*settings, id)) << id;
}

TEST_F(SettingsScreenTest, ThePagesAreReachedOverTheBackdropAndTheBackKeyLeavesOnce)
{
    Screen_Settings* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    press(*settings, Screen_Settings::W_Credits);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_CREDITS), 1);
    // Emptied so that the next count covers only the next press.
    Orvel::ScreenManager::mPrepList.clear();
    press(*settings, Screen_Settings::W_Reset);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS_RESET), 1);
    Orvel::ScreenManager::mPrepList.clear();
    settings->backKeyPressed();
    // The second press must add nothing: the count below stays at 1.
    settings->backKeyPressed();
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_MAIN_MENU_V2), 1);
}

} // namespace
