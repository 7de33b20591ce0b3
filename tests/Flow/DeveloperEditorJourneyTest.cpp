// A level maker's journey through the real program started in developer mode, by taps alone: the main
// menu's settings, the reset page's version code, the debug menu, its developer menu button, the
// developer main menu and its level editor button lead to the level browser; a level is opened, an
// object is added from the palette and dragged, the level is saved and test-played, and won by the
// level's recorded strokes. The win shows the editor's own won title over the play screen, the back
// key returns to the editor, and the player's database is the same, row for row, as before the play.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/FileManager.h"
#include "LinuxRootSession.h"
#include "Objects/InteractiveObject.h"
#include "Screens/Common/DeveloperMode.h"
#include "Screens/Developer/Screen_DebugMenu.h"
#include "Screens/Developer/Screen_DropboxMainMenu.h"
#include "Screens/Editor/EditorFiles.h"
#include "Screens/Editor/Screen_Editor.h"
#include "Screens/Editor/Screen_EditorLevelSelect.h"
#include "Screens/Editor/Screen_EditorObjectSelect.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "Screens/Play/Screen_Game.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "support/FrameCapture.h"

namespace
{

template <typename Screen>
Screen* screen(unsigned int id)
{
    return dynamic_cast<Screen*>(Orvel::ScreenManager::getScreenWithName(id));
}

// A screen of this type once it has its widget `id`, shown, and no transition runs.
template <typename Screen>
Screen* ready(unsigned int id, int widgetId)
{
    auto* page = screen<Screen>(id);
    const Orvel::Widget* widget = page != nullptr ? page->mWidgetMgr->getWidget(widgetId) : nullptr;
    return widget != nullptr && widget->isVisible() && !Orvel::ScreenManager::isTransitioning() ? page : nullptr;
}

// Every row of every table of the database file, as text, table by table in rowid order.
std::string dump(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return "<cannot open " + path + ">";
    std::ostringstream out;
    std::vector<std::string> tables;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    for (const std::string& table : tables)
    {
        out << "[" << table << "]\n";
        const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
            {
                const unsigned char* text = sqlite3_column_text(statement, column);
                out << (column ? "|" : "") << (text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out << "\n";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return out.str();
}

class DeveloperEditorJourney : public FlowTest::LinuxRootSession
{
protected:
    void SetUp() override
    {
        mDeveloperModeWas = Dadez::DeveloperMode::isOn();
        // As `dadez --developer` starts.
        Dadez::DeveloperMode::setOn(true);
        FlowTest::LinuxRootSession::SetUp();
    }

    void TearDown() override
    {
        FlowTest::LinuxRootSession::TearDown();
        Orvel::FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(Dadez::EditorFiles::overlayFolder());
        Dadez::DeveloperMode::setOn(mDeveloperModeWas);
    }

    // A finger from one screen point to another in even steps, a frame after each.
    void drag(Orvel::Vector2 from, Orvel::Vector2 to, int steps = 8)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        auto share = [&size](Orvel::Vector2 p) { return Orvel::Vector2(p.x / size.x, p.y / size.y); };
        Orvel::Vector2 at = share(from);
        Orvel::ScreenManager::touchDown(1, at);
        frame();
        for (int i = 1; i <= steps; ++i)
        {
            const Orvel::Vector2 next = share(from + (to - from) * (float(i) / float(steps)));
            Orvel::ScreenManager::touchMoved(1, next, at);
            at = next;
            frame();
        }
        Orvel::ScreenManager::touchUp(1, at);
        frame();
    }

    void tapAt(Orvel::Vector2 point)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        const Orvel::Vector2 share(point.x / size.x, point.y / size.y);
        Orvel::ScreenManager::touchDown(1, share);
        frame();
        Orvel::ScreenManager::touchUp(1, share);
        frame();
        frame();
    }

    // Taps an editor button, paging the toolbar to its row first.
    void tapEditorButton(Dadez::Screen_Editor& editor, int widgetId)
    {
        const int page = widgetId >= 10 && widgetId < 40 ? widgetId / 10 : -1;
        for (int guard = 0; page >= 0 && editor.page() != page && guard < 4; ++guard)
        {
            tap(*editor.mWidgetMgr->getWidget(editor.page() < page ? Dadez::Screen_Editor::W_NextPage
                                                                   : Dadez::Screen_Editor::W_PreviousPage),
                nullptr);
            runUntil([] { return false; }, 12);
        }
        ASSERT_TRUE(page < 0 || editor.page() == page) << widgetId;
        tap(*editor.mWidgetMgr->getWidget(widgetId), nullptr);
    }

    bool mDeveloperModeWas = false;
};

TEST_F(DeveloperEditorJourney, FromTheMainMenuToTheEditorATestPlayWonLeavesThePlayersDatabaseAsItWas)
{
    using Dadez::Screen_DebugMenu;
    using Dadez::Screen_DropboxMainMenu;
    using Dadez::Screen_Editor;
    start();

    // The main menu's settings, then the reset page.
    ASSERT_TRUE(runUntil([] {
        auto* menu = screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2);
        return menu != nullptr && menu->widgetsLoaded() && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
            && !Orvel::ScreenManager::isTransitioning();
    }));
    auto* menu = screen<Dadez::Screen_MainMenu_v2>(Dadez::SCREEN_MAIN_MENU_V2);
    tap(*menu->widgets()->getWidget(Dadez::Screen_MainMenu_v2::W_Settings), menu->camera());
    ASSERT_TRUE(runUntil([] { return ready<Dadez::Screen_Settings>(Dadez::SCREEN_SETTINGS, Dadez::Screen_Settings::W_Reset); }));
    tap(*ready<Dadez::Screen_Settings>(Dadez::SCREEN_SETTINGS, Dadez::Screen_Settings::W_Reset)
             ->mWidgetMgr->getWidget(Dadez::Screen_Settings::W_Reset),
        nullptr);
    using Dadez::Screen_SettingsReset;
    ASSERT_TRUE(runUntil([] { return ready<Screen_SettingsReset>(Dadez::SCREEN_SETTINGS_RESET, Screen_SettingsReset::W_LastSpot); }));
    Screen_SettingsReset* reset = screen<Screen_SettingsReset>(Dadez::SCREEN_SETTINGS_RESET);

    // The version code opens the debug menu; its developer menu button opens the developer main menu.
    for (int spot : Screen_SettingsReset::VERSION_ORDER)
        tap(*reset->mWidgetMgr->getWidget(Screen_SettingsReset::W_FirstSpot + spot), nullptr);
    ASSERT_TRUE(runUntil([] {
        auto* debug = ready<Screen_DebugMenu>(Dadez::SCREEN_DEBUG_MENU, Screen_DebugMenu::W_DeveloperMenu);
        return debug != nullptr && debug->slideTimer() == 0.0f;
    })) << "the version code opens the debug menu";
    tap(*screen<Screen_DebugMenu>(Dadez::SCREEN_DEBUG_MENU)->mWidgetMgr->getWidget(Screen_DebugMenu::W_DeveloperMenu),
        nullptr);
    ASSERT_TRUE(runUntil([] { return ready<Screen_DropboxMainMenu>(Dadez::SCREEN_DROPBOX_MAIN_MENU, Screen_DropboxMainMenu::W_Editor); }))
        << "the debug menu opens the developer main menu";
    tap(*screen<Screen_DropboxMainMenu>(Dadez::SCREEN_DROPBOX_MAIN_MENU)
             ->mWidgetMgr->getWidget(Screen_DropboxMainMenu::W_Editor),
        nullptr);

    // The level browser lists the levels; the first one is opened in the editor.
    using Dadez::Screen_EditorLevelSelect;
    ASSERT_TRUE(runUntil([] {
        auto* browser = screen<Screen_EditorLevelSelect>(Dadez::SCREEN_EDITOR_LEVEL_SELECT);
        return browser != nullptr && !Dadez::GameSettings::mLevelList.empty() && !Orvel::ScreenManager::isTransitioning()
            && browser->mWidgetMgr->getWidget(Screen_EditorLevelSelect::W_FirstEntry
                                              + static_cast<int>(browser->subfolders().size()))
                   != nullptr;
    })) << "the developer main menu opens the level browser with its listing";
    auto* browser = screen<Screen_EditorLevelSelect>(Dadez::SCREEN_EDITOR_LEVEL_SELECT);
    const int firstLevel = Screen_EditorLevelSelect::W_FirstEntry + static_cast<int>(browser->subfolders().size());
    const std::string level = Dadez::GameSettings::mLevelList.front();
    const std::string name = level.substr(level.rfind('/') + 1, level.rfind('.') - level.rfind('/') - 1);
    ASSERT_TRUE(std::filesystem::exists(mContent + "/Dadez/Levels/" + name + ".solution")) << name;
    tap(*browser->mWidgetMgr->getWidget(firstLevel), nullptr);
    ASSERT_TRUE(runUntil([] {
        auto* editor = screen<Screen_Editor>(Dadez::SCREEN_EDITOR);
        return editor != nullptr && editor->isReady() && !Orvel::ScreenManager::isTransitioning();
    })) << "the browser opens " << level << " in the editor";
    Screen_Editor* editor = screen<Screen_Editor>(Dadez::SCREEN_EDITOR);
    runUntil([] { return false; }, 10);
    TestSupport::FrameCapture::read().saveForInspection("developer_journey_editor");
    const std::string database = dataFolder() + "/danto.db";
    const std::string before = dump(database);
    const size_t objectsBefore = editor->objects().size();

    // An object from the palette: the first definition whose preview is in view.
    tapEditorButton(*editor, Screen_Editor::W_AddObject);
    using Dadez::Screen_EditorObjectSelect;
    ASSERT_TRUE(runUntil([] {
        auto* palette = ready<Screen_EditorObjectSelect>(Dadez::SCREEN_EDITOR_OBJECT_SELECT, Screen_EditorObjectSelect::W_Back);
        return palette != nullptr && palette->previews().count("/Dadez/Objects/switch.hs") == 1;
    })) << "the palette shows the definitions";
    auto* palette = screen<Screen_EditorObjectSelect>(Dadez::SCREEN_EDITOR_OBJECT_SELECT);
    const Orvel::Vector2 previewAt = palette->previews().at("/Dadez/Objects/switch.hs")->getBounds().getCenter();
    const Orvel::Vector2 centre = palette->viewCentre();
    const Orvel::Vector2 view = palette->viewSize();
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    ASSERT_LT(std::abs(previewAt.y - centre.y), view.y / 2.0f) << "the switch's preview is in view";
    tapAt(Orvel::Vector2((previewAt.x - centre.x + view.x / 2.0f) / view.x * size.x,
                         (centre.y + view.y / 2.0f - previewAt.y) / view.y * size.y));
    ASSERT_TRUE(runUntil([editor, objectsBefore] {
        return Orvel::ScreenManager::peekTop() == editor && editor->objects().size() == objectsBefore + 1
            && !Orvel::ScreenManager::isTransitioning();
    })) << "tapping a preview adds its object and closes the palette";

    // The new object dragged to the level's top left, away from where the strokes go.
    Dadez::InteractiveObject* added = editor->objects().back().object;
    ASSERT_NE(added, nullptr);
    const Orvel::Vector2 from = editor->worldToScreen(added->getWorldPosition2D());
    editor->selectObject(nullptr, true);
    tapAt(from);
    ASSERT_EQ(editor->selection().size(), 1u) << "tapping the new object selects it";
    const Orvel::Vector2 target = editor->cameraPosition()
                                  + Orvel::Vector2(-0.42f * editor->cameraSize().x, 0.3f * editor->cameraSize().y);
    drag(from, editor->worldToScreen(target));
    EXPECT_LT((added->getWorldPosition2D() - target).length(), 1.0f) << "the drag moves the object";

    // Saved into the developer overlay, then test-played and won by the level's strokes.
    tapEditorButton(*editor, Screen_Editor::W_Save);
    EXPECT_TRUE(std::filesystem::exists(Dadez::EditorFiles::overlayPathFor("/Dadez/Levels/" + name + ".xml")));
    tap(*editor->mWidgetMgr->getWidget(Screen_Editor::W_TestPlay), nullptr);
    auto game = [] { return screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY); };
    ASSERT_TRUE(runUntil([&game] {
        return game() != nullptr && game()->finishedLoading() && game()->getWorld() != nullptr
            && game()->getWorld()->mTouchesAllowed && !Orvel::ScreenManager::isTransitioning();
    })) << "the test play loads";
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL), nullptr)
        << "no results screen over a test play";
    ASSERT_TRUE(drawSolution(*game(), name));
    ASSERT_TRUE(runUntil([&game] { return game()->isGameOver(); }, 60 * 60)) << "won by the strokes";
    EXPECT_TRUE(game()->getWorld()->mGameState->isGameWon());
    runUntil([] { return false; }, 30);

    // The editor's won title, drawn over the level; no results screen.
    const auto* title = dynamic_cast<const Orvel::Widget_Label*>(game()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Title));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->getText().rfind("LEVEL WON! (", 0), 0u) << title->getText();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL), nullptr);
    redraw();
    TestSupport::FrameCapture::read().saveForInspection("developer_journey_won");

    backKey();
    ASSERT_TRUE(runUntil([editor] { return Orvel::ScreenManager::peekTop() == editor && !Orvel::ScreenManager::isTransitioning(); }))
        << "the back key returns to the editor";
    EXPECT_EQ(editor->objects().size(), objectsBefore + 1) << "the editor as it was";
    runUntil([] { return false; }, 5);
    EXPECT_EQ(dump(database), before) << "the test play wrote nothing into the player's database";
}

} // namespace
