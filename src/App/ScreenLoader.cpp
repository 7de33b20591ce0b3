/*
 * Maps screen ids to functions that build the screens, and hooks that map into the screen manager.
 * registerWithScreenManager has to run before the manager can ask here for a screen; from then on
 * it calls screenFromName with a record that carries the id in and the new screen out. The same
 * table answers ScreenAvailability, so one added row serves both. A requested id must pass
 * DeveloperMode::mayBuild before the table is read.
 */
#include "App/ScreenLoader.h"

#include "Flow/ScreenAvailability.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Developer/Screen_AchievementsTest.h"
#include "Screens/Developer/Screen_AnimationTest.h"
#include "Screens/Developer/Screen_DebugInfoOverlay.h"
#include "Screens/Developer/Screen_DebugMenu.h"
#include "Screens/Developer/Screen_DropboxMainMenu.h"
#include "Screens/Editor/Screen_Editor.h"
#include "Screens/Editor/Screen_EditorLevelSelect.h"
#include "Screens/Editor/Screen_EditorObjectEditor.h"
#include "Screens/Editor/Screen_EditorObjectSelect.h"
#include "Screens/FirstGeneration/Screen_MainMenu.h"
#include "Screens/FirstGeneration/Screen_MenuBackground.h"
#include "Screens/FirstGeneration/Screen_SettingsProfile.h"
#include "Screens/Packs/Screen_Achievements.h"
#include "Screens/Packs/Screen_Challenges.h"
#include "Screens/Packs/Screen_Collection.h"
#include "Screens/Story/Screen_ComicStrip.h"
#include "Screens/Menus/Screen_Credits.h"
#include "Screens/Story/Screen_Dialogue.h"
#include "Screens/Menus/Screen_FullScreenAlert.h"
#include "Screens/Play/Screen_GameTransition.h"
#include "Screens/Play/Screen_Game_DadezStory.h"
#include "Screens/Play/Screen_Game_Sandbox.h"
#include "Screens/Play/Screen_Hints.h"
#include "Screens/Menus/Screen_Languages.h"
#include "Screens/Packs/Screen_LevelSelect_InspiredBy.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Menus/Screen_Loading.h"
#include "Screens/Menus/Screen_LoadingOverlay.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Menus/Screen_Processing.h"
#include "Screens/Menus/Screen_TimedPromotion.h"
#include "Screens/Play/Screen_MenuOverlay.h"
#include "Screens/Play/Screen_PerformanceTest.h"
#include "Screens/Story/Screen_PuppetShow.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Screens/Packs/Screen_ScrollGroup.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Screens/Menus/Screen_SettingsBackground.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "Screens/Packs/Screen_VexlerDownload.h"
#include "Screens/Story/Screen_Video.h"
#include "Screens/Play/Screen_VisualHints.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "Screens/FirstGeneration/Screen_Hub.h"
#include "Screens/FirstGeneration/Screen_LevelSelect.h"
#include "Screens/FirstGeneration/Screen_WorldSelect.h"
#include "Screens/Packs/Screen_ZuzozEver.h"
#include "Screens/Packs/WaitingOverlays.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace
{
// The header names the same number, so the two change together.
constexpr unsigned int kScreenLoaderKey = 50;

// Gives a screen class with a default constructor a maker of one common type, whose address can
// stand as a table row. The conversion on return makes the compiler reject a class that is not a
// GameScreen. A class whose constructor needs arguments cannot use it, which is why the
// SCREEN_SCROLL_GROUP row has a lambda that passes the id.
template <class Screen>
Orvel::GameScreen* makeScreen()
{
    // Nothing here keeps a copy of the pointer, so whoever receives it must see to its deletion.
    return new Screen();
}
} // namespace

// The map is a function-local static: it is built on the first call, the language keeps two
// threads from building it at once, and it is const afterwards, so callers may hold on to the
// reference. To add a screen, include its header and add a row with its id. Two rows with the same
// id would compile, but the map keeps just one of them, and the other screen would not be built.
const std::map<unsigned int, ScreenLoader::ScreenMaker>& ScreenLoader::builtScreens()
{
    // One row per screen class that exists; screens still to be built are absent and answered as
    // unknown ids.
    static const std::map<unsigned int, ScreenMaker> table = {
        {SCREEN_LOADING_OVERLAY, &makeScreen<Screen_LoadingOverlay>},
        {SCREEN_DIALOGUE, &makeScreen<Screen_Dialogue>},
        {SCREEN_RESULTS_PORTAL, &makeScreen<Screen_ResultsPortal>},
        {SCREEN_GAME_STORY, &makeScreen<Screen_Game_DadezStory>},
        {SCREEN_GAME_SANDBOX, &makeScreen<Screen_Game_Sandbox>},
        {SCREEN_MENU_OVERLAY, &makeScreen<Screen_MenuOverlay>},
        // Visual hints and the hints screen.
        {SCREEN_VISUAL_HINTS, &makeScreen<Screen_VisualHints>},
        {SCREEN_HINTS, &makeScreen<Screen_Hints>},

        // Cut-scenes, transitions, demo and performance test.
        {SCREEN_PUPPET_SHOW, &makeScreen<Screen_PuppetShow>},
        {SCREEN_COMIC_STRIP, &makeScreen<Screen_ComicStrip>},
        {SCREEN_VIDEO, &makeScreen<Screen_Video>},
        {SCREEN_GAME_TRANSITION, &makeScreen<Screen_GameTransition>},
        {SCREEN_ZUZOZ_EVER, &makeScreen<Screen_ZuzozEver>},
        {SCREEN_PERFORMANCE_TEST, &makeScreen<Screen_PerformanceTest>},

        // Front end: start-up loading, settings and its backdrop, reset, languages, credits.
        {SCREEN_LOADING, &makeScreen<Screen_Loading>},
        {SCREEN_SETTINGS, &makeScreen<Screen_Settings>},
        {SCREEN_SETTINGS_BACKGROUND, &makeScreen<Screen_SettingsBackground>},
        {SCREEN_SETTINGS_RESET, &makeScreen<Screen_SettingsReset>},
        {SCREEN_LANGUAGES, &makeScreen<Screen_Languages>},
        {SCREEN_CREDITS, &makeScreen<Screen_Credits>},
        // The modal waiting overlay and the time-limited promotion pop-up.
        {SCREEN_PROCESSING, &makeScreen<Screen_Processing>},
        {SCREEN_TIMED_PROMOTION, &makeScreen<Screen_TimedPromotion>},

        // The paged main menu.
        {SCREEN_MAIN_MENU_V2, &makeScreen<Screen_MainMenu_v2>},

        // Packs, levels, collections and downloads.
        {SCREEN_WORLD_SELECT_V2, &makeScreen<Screen_WorldSelect_v2>},
        {SCREEN_WORLD_SELECT, &makeScreen<Screen_WorldSelect>},
        {SCREEN_LEVEL_SELECT, &makeScreen<Screen_LevelSelect>},
        {SCREEN_HUB, &makeScreen<Screen_Hub>},
        {SCREEN_LEVEL_SELECT_SANDBOX, &makeScreen<Screen_LevelSelect_Sandbox>},
        {SCREEN_SCROLL_GROUP, []() -> Orvel::GameScreen* { return new Screen_ScrollGroup(SCREEN_SCROLL_GROUP); }},
        {SCREEN_FULL_SCREEN_ALERT, &makeScreen<Screen_FullScreenAlert>},
        {SCREEN_COLLECTION, &makeScreen<Screen_Collection>},
        {SCREEN_ACHIEVEMENTS, &makeScreen<Screen_Achievements>},
        {SCREEN_IAP_PROCESSING, &makeScreen<Screen_IAPProcessing>},
        {SCREEN_LOTW_PROCESSING, &makeScreen<Screen_LOTWProcessing>},
        {SCREEN_VEXLER_DOWNLOAD, &makeScreen<Screen_VexlerDownload>},
        {SCREEN_CHALLENGES, &makeScreen<Screen_Challenges>},

        // The level-of-the-week chooser.
        {SCREEN_LEVEL_SELECT_INSPIRED_BY, &makeScreen<Screen_LevelSelect_InspiredBy>},

        // Developer tools (built only in developer mode, see DeveloperMode). The developer main menu
        // leads to the editor's level browser; the level editor pushes its palette and its object
        // and path editor over itself.
        {SCREEN_EDITOR_LEVEL_SELECT, &makeScreen<Screen_EditorLevelSelect>},
        {SCREEN_EDITOR_OBJECT_EDITOR, &makeScreen<Screen_EditorObjectEditor>},
        {SCREEN_EDITOR_OBJECT_SELECT, &makeScreen<Screen_EditorObjectSelect>},
        {SCREEN_DEBUG_INFO_OVERLAY, &makeScreen<Screen_DebugInfoOverlay>},
        {SCREEN_DROPBOX_MAIN_MENU, &makeScreen<Screen_DropboxMainMenu>},
        {SCREEN_DEBUG_MENU, &makeScreen<Screen_DebugMenu>},
        {SCREEN_ANIMATION_TEST, &makeScreen<Screen_AnimationTest>},
        {SCREEN_ACHIEVEMENTS_TEST, &makeScreen<Screen_AchievementsTest>},
        // The level editor (developer mode too).
        {SCREEN_EDITOR, &makeScreen<Screen_Editor>},

        // The first-generation menus: main menu, backdrop, profile settings.
        {SCREEN_MAIN_MENU, &makeScreen<Screen_MainMenu>},
        {SCREEN_MENU_BACKGROUND, &makeScreen<Screen_MenuBackground>},
        {SCREEN_SETTINGS_PROFILE, &makeScreen<Screen_SettingsProfile>},
    };
    return table;
}

// Answers through the record, since the callback returns nothing. An id that DeveloperMode refuses
// leaves the screen null without a log line here, an id without a row leaves it null and is
// logged, and otherwise the maker of the row runs. SCREEN_HINTS, when allowed, comes back with a
// new Screen_Hints in record->screen. Each request builds a new object, so two requests for one id
// give two screens.
void ScreenLoader::screenFromName(void* parameters)
{
    // The cast checks nothing, so the callback must be given a pointer to exactly this type.
    auto* record = static_cast<Orvel::ScreenManager::ScreenLoaderParameters*>(parameters);
    // Cleared first, so that both early returns hand back null and not whatever the record held
    // before.
    record->screen = nullptr;
    // Comes before the lookup, so a refused id is turned away in the same manner whether or not it
    // has a row.
    if (!DeveloperMode::mayBuild(record->screenId))
        return;
    const auto& table = builtScreens();
    const auto row = table.find(record->screenId);
    if (row == table.end())
    {
        Orvel::Logger::printf("KQJ", Orvel::Logger::LS_FATAL,
                              "Cannot load screen with id %d, it has not been implemented in ScreenLoader\n",
                              static_cast<int>(record->screenId));
        return;
    }
    // The screen is constructed only at this call; building the table or answering the
    // availability query makes none.
    record->screen = row->second();
}

void ScreenLoader::registerWithScreenManager()
{
    Orvel::ScreenManager::addScreenLoader(Orvel::CreateMemberCallbackPtr(*this, &ScreenLoader::screenFromName),
                                          kScreenLoaderKey);
    // The lambda captures nothing and reads the static table, so it does not depend on this loader
    // object.
    ScreenAvailability::setQuery([](unsigned int id) { return builtScreens().count(id) != 0; });
}

} // namespace Dadez
