// The player's choices on the settings, languages and reset pages, made by touch in the real program,
// land in the player database and are what the next start of the program comes up with: the main
// menu's settings button opens the settings page, the music switch turns the music off, the languages
// page picks French and confirms it, the reset page's code and its prompt erase the progress and keep
// the switches; the program is stopped and started again over the same user data.
#include <algorithm>

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/Menus/Screen_Languages.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"

namespace
{

// Gives null both when no screen has this id and when the one found is of another type, so callers
// need a single check.
template <typename Screen>
Screen* screen(unsigned int id)
{
    return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
}

// The main menu once its first-load slide has ended.
Dadez::Screen_MainMenu_v2* readyMenu()
{
    // Serves as the condition to wait on and as the way to fetch the menu afterwards. The null
    // check comes first because the later ones read the menu.
    auto* menu = screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2);
    return menu != nullptr && menu->widgetsLoaded() && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
            && !Orvel::ScreenManager::isTransitioning()
        ? menu
        : nullptr;
}

// A page of this type once it has its widget `id` and no transition runs.
template <typename Page>
Page* readyPage(unsigned int screenId, int id)
{
    // The caller picks the widget whose presence shows that the page has been filled, usually the
    // one it is about to tap.
    auto* page = screen<Page>(screenId);
    return page != nullptr && page->mWidgetMgr->getWidget(id) != nullptr && !Orvel::ScreenManager::isTransitioning()
        ? page
        : nullptr;
}

// Buttons are numbered in the order of the language list, so a language at index 2 has the id
// W_FirstButton + 2. A language missing from the list gives -1, which the caller must rule out
// before tapping.
int languageButton(Orvel::Language language)
{
    const auto& list = Dadez::GameSettings::mLanguageList;
    const auto at = std::find(list.begin(), list.end(), language);
    return at == list.end() ? -1 : Dadez::Screen_Languages::W_FirstButton + static_cast<int>(at - list.begin());
}

// The music switch and the current language are globals that outlive a test. The fixture notes
// them when it is constructed, before the program starts, and puts them back after the program has
// been torn down.
class SettingsRemembered : public FlowTest::LinuxRootSession
{
protected:
    // Starts the program, waits for the main menu and opens the settings page from it.
    Dadez::Screen_Settings* startAndOpenSettings()
    {
        start();
        // Null tells the caller that the menu, or later the settings page, did not become ready in
        // time; the tests assert on it.
        if (!runUntil([] { return readyMenu() != nullptr; }))
            return nullptr;
        Dadez::Screen_MainMenu_v2* menu = readyMenu();
        // The menu's widgets are tapped through its own camera, while those of the settings,
        // languages, reset and dialogue screens are tapped without one.
        tap(*menu->widgets()->getWidget(Dadez::Screen_MainMenu_v2::W_Settings), menu->camera());
        return runUntil(settingsReady) ? readySettings() : nullptr;
    }
    static Dadez::Screen_Settings* readySettings()
    {
        return readyPage<Dadez::Screen_Settings>(Dadez::SCREEN_SETTINGS, Dadez::Screen_Settings::W_Music);
    }
    static bool settingsReady() { return readySettings() != nullptr; }

    void TearDown() override
    {
        // The base class goes first, so nothing its teardown does to the two globals can undo the
        // values restored below.
        FlowTest::LinuxRootSession::TearDown();
        Dadez::GameSettings::musicOn = mMusicWas;
        Orvel::TextManager::mCurrentLanguage = mLanguageWas;
    }

    // Reads the first column of the first row as text. The marker for a missing row keeps it apart
    // from a stored "0" or an empty value.
    static std::string stored(const std::string& sql)
    {
        Orvel::DatabaseIterator it(DadezConstants::PLAYER_DATABASE_KEY, sql);
        return it.next() ? it.getStringAtIndex(0) : std::string("<no row>");
    }

    const bool mMusicWas = Dadez::GameSettings::musicOn;
    const Orvel::Language mLanguageWas = Orvel::TextManager::mCurrentLanguage;
};

TEST_F(SettingsRemembered, MusicOffAndFrenchChosenByTouchAreWhatTheNextStartComesUpWith)
{
    using Dadez::Screen_Settings;
    // The tap below flips the switch, so the test must begin with music on; likewise, French
    // proves something only if it was not the language already.
    ASSERT_TRUE(Dadez::GameSettings::musicOn);
    ASSERT_NE(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC);
    Screen_Settings* settings = startAndOpenSettings();
    ASSERT_NE(settings, nullptr) << "the main menu's settings button opens the settings page";
    tap(*settings->mWidgetMgr->getWidget(Screen_Settings::W_Music), nullptr);
    EXPECT_FALSE(Dadez::GameSettings::musicOn);
    EXPECT_EQ(stored("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), "0");

    using Dadez::Screen_Languages;
    const int french = languageButton(Orvel::FRENCH_NTSC);
    ASSERT_NE(french, -1);
    tap(*settings->mWidgetMgr->getWidget(Screen_Settings::W_Languages), nullptr);
    ASSERT_TRUE(runUntil([french] { return readyPage<Screen_Languages>(Dadez::SCREEN_LANGUAGES, french) != nullptr; }))
        << "the languages button opens the languages page";
    Screen_Languages* languages = readyPage<Screen_Languages>(Dadez::SCREEN_LANGUAGES, french);
    tap(*languages->mWidgetMgr->getWidget(french), nullptr);
    // A tap on a language only selects it; the current language is checked after the confirm
    // button, which applies it.
    EXPECT_EQ(languages->selectedLanguage(), Orvel::FRENCH_NTSC);
    tap(*languages->mWidgetMgr->getWidget(Screen_Languages::W_Confirm), nullptr);
    ASSERT_TRUE(runUntil(settingsReady)) << "confirming applies the language and goes back to the settings page";
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC);
    EXPECT_EQ(stored("SELECT EventStringValue FROM PlayerData WHERE EventName = 'PreferredLanguage'"), "FRENCH_NTSC");

    // The next start reads both back from the player database.
    Dadez::GameSettings::musicOn = true;
    // Both globals now hold the opposite of what was chosen. The restart happens in this same
    // process, so leftover values would otherwise pass the checks below without anything being
    // read from the database.
    Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
    restart();
    ASSERT_TRUE(runUntil([] { return readyMenu() != nullptr; })) << "the main menu opens again";
    EXPECT_FALSE(Dadez::GameSettings::musicOn) << "the music stays off";
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC) << "the game speaks French";
    EXPECT_EQ(stored("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), "0");
}

TEST_F(SettingsRemembered, AResetConfirmedByTouchErasesTheProgressAndKeepsTheMusicSwitchAcrossAStart)
{
    using Dadez::Screen_Settings;
    using Dadez::Screen_SettingsReset;
    Screen_Settings* settings = startAndOpenSettings();
    ASSERT_NE(settings, nullptr);
    // Progress is written straight to the database, so the zeros found after the reset can only
    // come from erasing it.
    ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(
        DadezConstants::PLAYER_DATABASE_KEY,
        "UPDATE LevelInfo SET Stars = 3, TimesFinished = 1 WHERE Name = 'first_steps'"));
    tap(*settings->mWidgetMgr->getWidget(Screen_Settings::W_Music), nullptr);
    // The switch must be off before the reset; one that also turned the switches back on would
    // then show up below.
    ASSERT_EQ(stored("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), "0");

    tap(*settings->mWidgetMgr->getWidget(Screen_Settings::W_Reset), nullptr);
    auto resetPage = []
    { return readyPage<Screen_SettingsReset>(Dadez::SCREEN_SETTINGS_RESET, Screen_SettingsReset::W_LastSpot); };
    ASSERT_TRUE(runUntil([&] { return resetPage() != nullptr; })) << "the reset button opens the reset page";
    Screen_SettingsReset* reset = resetPage();
    // The code is four taps in this order, given as offsets from W_FirstSpot, with spot 3 used
    // twice.
    for (int spot : {3, 2, 3, 1})
        tap(*reset->mWidgetMgr->getWidget(Screen_SettingsReset::W_FirstSpot + spot), nullptr);

    // The prompt's left button confirms; the final notice's bottom button closes it.
    constexpr int kConfirm = 300;
    constexpr int kClose = 320;
    // Finds a dialogue button that can be pressed now. The prompt and the final notice share one
    // screen id, so the widget must also be visible and enabled and its manager active. The plain
    // GameScreen type is enough, as only the widgets are needed.
    auto dialogueButton = [](int id) -> const Orvel::Widget*
    {
        const auto* dialogue = readyPage<Orvel::GameScreen>(Dadez::SCREEN_DIALOGUE, id);
        const Orvel::Widget* button = dialogue != nullptr ? dialogue->mWidgetMgr->getWidget(id) : nullptr;
        return button != nullptr && button->isVisible() && button->isEnabled() && dialogue->mWidgetMgr->mActive
            ? button
            : nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return dialogueButton(kConfirm) != nullptr; })) << "the code opens the prompt";
    // The condition is never true, so this simply uses up the limit of 30 and lets the dialogue
    // run on before the tap.
    runUntil([] { return false; }, 30);
    // The button is looked up again after the wait instead of keeping a pointer from before it.
    tap(*dialogueButton(kConfirm), nullptr);
    // The page is fetched anew on each check, and the null test guards the call to resetDone while
    // the page is not ready.
    ASSERT_TRUE(runUntil([&] { return resetPage() != nullptr && resetPage()->resetDone(); }))
        << "the confirmed reset runs";
    EXPECT_EQ(stored("SELECT Stars FROM LevelInfo WHERE Name = 'first_steps'"), "0") << "the progress is erased";
    EXPECT_EQ(stored("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), "0") << "the switch is kept";
    ASSERT_TRUE(runUntil([&] { return dialogueButton(kClose) != nullptr; })) << "the final notice";
    runUntil([] { return false; }, 30);
    tap(*dialogueButton(kClose), nullptr);
    ASSERT_TRUE(runUntil(settingsReady)) << "the reset page goes back to the settings page";

    // As in the test above, the global is turned on so that music being off after the restart must
    // come from the stored switch.
    Dadez::GameSettings::musicOn = true;
    restart();
    ASSERT_TRUE(runUntil([] { return readyMenu() != nullptr; }));
    EXPECT_FALSE(Dadez::GameSettings::musicOn) << "the music stays off after the reset";
    // Asked again after the restart, to show that starting the program does not bring the erased
    // progress back.
    EXPECT_EQ(stored("SELECT Stars FROM LevelInfo WHERE Name = 'first_steps'"), "0");
    EXPECT_EQ(stored("SELECT TimesFinished FROM LevelInfo WHERE Name = 'first_steps'"), "0");
}

} // namespace
