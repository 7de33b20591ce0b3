// The player's choices on the settings and languages pages, made by touch in the real program, land
// in the player database and are what the next start of the program comes up with: the main menu's
// settings button opens the settings page, the music switch turns the music off, the languages page
// picks French and confirms it; the program is stopped and started again over the same user data.
#include <algorithm>

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/Screen_Languages.h"
#include "Screens/Screen_MainMenu_v2.h"
#include "Screens/Screen_Settings.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"

namespace
{

template <typename Screen>
Screen* screen(unsigned int id)
{
    return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
}

// The main menu once its first-load slide has ended.
Dadez::Screen_MainMenu_v2* readyMenu()
{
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
    auto* page = screen<Page>(screenId);
    return page != nullptr && page->mWidgetMgr->getWidget(id) != nullptr && !Orvel::ScreenManager::isTransitioning()
        ? page
        : nullptr;
}

int languageButton(Orvel::Language language)
{
    const auto& list = Dadez::GameSettings::mLanguageList;
    const auto at = std::find(list.begin(), list.end(), language);
    return at == list.end() ? -1 : Dadez::Screen_Languages::W_FirstButton + static_cast<int>(at - list.begin());
}

class SettingsRemembered : public FlowTest::LinuxRootSession
{
protected:
    void TearDown() override
    {
        FlowTest::LinuxRootSession::TearDown();
        Dadez::GameSettings::musicOn = mMusicWas;
        Orvel::TextManager::mCurrentLanguage = mLanguageWas;
    }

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
    start();
    ASSERT_TRUE(runUntil([] { return readyMenu() != nullptr; })) << "the main menu opens";
    ASSERT_TRUE(Dadez::GameSettings::musicOn);
    ASSERT_NE(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC);
    Dadez::Screen_MainMenu_v2* menu = readyMenu();
    const Orvel::Widget* settingsButton = menu->widgets()->getWidget(Dadez::Screen_MainMenu_v2::W_Settings);
    ASSERT_NE(settingsButton, nullptr);
    tap(*settingsButton, menu->camera());

    using Dadez::Screen_Settings;
    auto settingsReady
        = [] { return readyPage<Screen_Settings>(Dadez::SCREEN_SETTINGS, Screen_Settings::W_Music) != nullptr; };
    ASSERT_TRUE(runUntil(settingsReady)) << "the settings button opens the settings page";
    Screen_Settings* settings = readyPage<Screen_Settings>(Dadez::SCREEN_SETTINGS, Screen_Settings::W_Music);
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
    EXPECT_EQ(languages->selectedLanguage(), Orvel::FRENCH_NTSC);
    tap(*languages->mWidgetMgr->getWidget(Screen_Languages::W_Confirm), nullptr);
    ASSERT_TRUE(runUntil(settingsReady)) << "confirming applies the language and goes back to the settings page";
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC);
    EXPECT_EQ(stored("SELECT EventStringValue FROM PlayerData WHERE EventName = 'PreferredLanguage'"), "FRENCH_NTSC");

    // The next start reads both back from the player database.
    Dadez::GameSettings::musicOn = true;
    Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
    restart();
    ASSERT_TRUE(runUntil([] { return readyMenu() != nullptr; })) << "the main menu opens again";
    EXPECT_FALSE(Dadez::GameSettings::musicOn) << "the music stays off";
    EXPECT_EQ(Orvel::TextManager::mCurrentLanguage, Orvel::FRENCH_NTSC) << "the game speaks French";
    EXPECT_EQ(stored("SELECT Value FROM Settings WHERE Name = 'MusicOn'"), "0");
}

} // namespace
