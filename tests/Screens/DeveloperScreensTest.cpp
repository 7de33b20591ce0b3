// The developer screens through the screen factory: each one opens and draws its widgets in developer
// mode and is refused without it (also when a tap code, a button or a message asks for it); the
// frame-rate overlay's texts; the developer main menu's way to the editor; the debug menu's way to the
// developer main menu and from it to every screen no player reaches, labelled; the debug menu's slide, its
// switches changing what they name and its build information; the animation and achievement test
// screens.
#include "FactoryScreensSupport.h"

#include <functional>

#include "Animation/SkeletonActor.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Developer/Screen_AchievementsTest.h"
#include "Screens/Developer/Screen_AnimationTest.h"
#include "Screens/Developer/Screen_DebugInfoOverlay.h"
#include "Screens/Developer/Screen_DebugMenu.h"
#include "Screens/Developer/Screen_DropboxMainMenu.h"
#include "Screens/Editor/Screen_EditorLevelSelect.h"
#include "Screens/Editor/Screen_EditorObjectEditor.h"
#include "Screens/Editor/Screen_EditorObjectSelect.h"
#include "Screens/Menus/Screen_SettingsReset.h"
#include "Utilities/AchievementManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_Toggle.h"

namespace
{

using Dadez::DeveloperMode;
using FactoryScreensTest::FactoryScreensFixture;

// Adds developer mode, the achievement list and helpers for switches and visibility to the factory
// fixture. Developer mode is shared by the whole program, so a test may turn it off halfway and
// the next one still starts with it on.
class DeveloperScreensTest : public FactoryScreensFixture
{
protected:
    // Every test here starts in developer mode, whatever the build, and puts the build's own default
    // back afterwards.
    void SetUp() override
    {
        FactoryScreensFixture::SetUp();
        DeveloperMode::setOn(true);
        // The achievement cases read the manager's lists directly, so these are filled from the
        // test database before any screen opens.
        Orvel::AchievementManager::getInstancePtr()->loadAchievements(FrontendTest::kKey, "Achievements");
    }

    void TearDown() override
    {
        DeveloperMode::setOn(DeveloperMode::kDebugBuild);
        FactoryScreensFixture::TearDown();
    }

    // A widget of the screen shows when hiding it changes most of its box.
    static void expectShows(Orvel::GameScreen& screen, int widgetId, const char* what)
    {
        Orvel::Widget* widget = screen.mWidgetMgr->getWidget(widgetId);
        // This assertion only leaves the helper; the calling test carries on with its next line.
        // The message names the widget that is missing.
        ASSERT_NE(widget, nullptr) << what;
        // More than a fifth of the widget's box has to change when it is hidden.
        EXPECT_GT(shareDrawn(*widget), 0.2) << what << " is not drawn";
    }

    // Sets a switch of the menu by tapping it (when it is not already so).
    static void toggle(Dadez::Screen_DebugMenu& menu, int id, bool on)
    {
        auto* widget = dynamic_cast<Orvel::Widget_Toggle*>(menu.mWidgetMgr->getWidget(id));
        ASSERT_NE(widget, nullptr) << id;
        // A tap flips the switch, so tapping one that already stands as wanted would turn it the
        // wrong way.
        if (widget->mOn != on)
            tap(*widget);
        EXPECT_EQ(widget->mOn, on) << "switch " << id << " follows the tap";
    }

    static void tapApply(Dadez::Screen_DebugMenu& menu)
    {
        Orvel::Widget* apply = menu.mWidgetMgr->getWidget(Dadez::Screen_DebugMenu::W_Apply);
        ASSERT_NE(apply, nullptr);
        tap(*apply);
    }

    // Opens the menu and lets 20 frames pass, enough for it to finish sliding in, so that its
    // buttons are at rest and its back key acts again. The property selects one of the two
    // layouts. The result may be null, and callers check it.
    Dadez::Screen_DebugMenu* openDebugMenu(int showVersion = 0)
    {
        Orvel::PropertyList properties;
        properties.setValueForKey("ShowVersion", showVersion);
        auto* menu = open<Dadez::Screen_DebugMenu>(Dadez::SCREEN_DEBUG_MENU, properties);
        frames(20);
        return menu;
    }
};

TEST_F(DeveloperScreensTest, EachScreenOpensAndDrawsInDeveloperModeAndIsRefusedWithout)
{
    struct Case
    {
        const char* name;
        unsigned int id;
        int widget; // a widget the screen must show
    };
    const Case cases[] = {
        {"developer main menu", Dadez::SCREEN_DROPBOX_MAIN_MENU, Dadez::Screen_DropboxMainMenu::W_Editor},
        {"frame-rate overlay", Dadez::SCREEN_DEBUG_INFO_OVERLAY, Dadez::Screen_DebugInfoOverlay::W_FPS},
        {"debug menu", Dadez::SCREEN_DEBUG_MENU, Dadez::Screen_DebugMenu::W_Apply},
        {"animation test", Dadez::SCREEN_ANIMATION_TEST, Dadez::Screen_AnimationTest::W_Next},
        {"achievement test", Dadez::SCREEN_ACHIEVEMENTS_TEST, Dadez::Screen_AchievementsTest::W_Fire},
        {"level browser", Dadez::SCREEN_EDITOR_LEVEL_SELECT, Dadez::Screen_EditorLevelSelect::W_ViewSwitch},
        {"object editor", Dadez::SCREEN_EDITOR_OBJECT_EDITOR, Dadez::Screen_EditorObjectEditor::W_Back},
        {"object palette", Dadez::SCREEN_EDITOR_OBJECT_SELECT, Dadez::Screen_EditorObjectSelect::W_Back},
    };
    // Each screen is opened twice on a fresh stack, once in developer mode, where it must be
    // drawn, and once without, where the factory must turn it down.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeveloperMode::setOn(true);
        Orvel::ScreenManager::reset();
        // Set again after the reset here and in the other tests that rebuild the stack and go on
        // to draw.
        Orvel::ScreenManager::mLayerCount = 2;
        mLoader.registerWithScreenManager();
        Orvel::GameScreen* screen = open<Orvel::GameScreen>(c.id);
        ASSERT_NE(screen, nullptr) << "built in developer mode";
        frames(30);
        save(std::string("developer_") + std::to_string(c.id));
        expectShows(*screen, c.widget, c.name);

        DeveloperMode::setOn(false);
        // The screen built above has to go first; left on the stack, it would be found by its id
        // and look like one built without developer mode.
        Orvel::ScreenManager::reset();
        mLoader.registerWithScreenManager();
        EXPECT_EQ(open<Orvel::GameScreen>(c.id), nullptr) << "refused without developer mode";
        // A refused screen must not leave an empty place on the stack either.
        EXPECT_TRUE(Orvel::ScreenManager::mScreenStack.empty());
    }
}

TEST_F(DeveloperScreensTest, WithoutDeveloperModeNoTapCodeButtonOrMessageReachesThem)
{
    DeveloperMode::setOn(false);
    // The settings reset's version tap code no longer starts; the debug menu's navigation and the
    // debug overlay are refused by the factory.
    EXPECT_FALSE(Dadez::Screen_SettingsReset::debugMenuAvailable());
    // This only asks for the menu; the frame after it gives the request time to be carried out, so
    // that the lookup tests the refusal and not the delay.
    Dadez::ScreenSettings::goDebugMenu(true);
    frame();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DEBUG_MENU), nullptr);
    Orvel::ScreenManager::initDebugInfoOverlay(Dadez::SCREEN_DEBUG_INFO_OVERLAY);
    // The overlay is held by a pointer of its own and is not looked up by id like the screens, so
    // its refusal shows as that pointer staying null.
    EXPECT_EQ(Orvel::ScreenManager::mDebugInfoOverlay, nullptr);
    for (unsigned int id : {Dadez::SCREEN_ANIMATION_TEST, Dadez::SCREEN_ACHIEVEMENTS_TEST,
                            Dadez::SCREEN_DROPBOX_MAIN_MENU, Dadez::SCREEN_EDITOR_LEVEL_SELECT})
        EXPECT_EQ(open<Orvel::GameScreen>(id), nullptr) << id;
    // Screens that are not developer tools are built as before.
    EXPECT_NE(open<Orvel::GameScreen>(Dadez::SCREEN_MENU_BACKGROUND), nullptr);
}

TEST_F(DeveloperScreensTest, TheOverlayShowsItsTextsOnItsFirstFrameThenOnceASecond)
{
    auto* overlay = open<Dadez::Screen_DebugInfoOverlay>(Dadez::SCREEN_DEBUG_INFO_OVERLAY);
    ASSERT_NE(overlay, nullptr);
    frame(0.0f);
    ASSERT_NE(overlay->fpsLabel(), nullptr);
    ASSERT_NE(overlay->usedMemoryLabel(), nullptr);
    ASSERT_NE(overlay->freeMemoryLabel(), nullptr);
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix and leaves the changing figure after it open.
    EXPECT_EQ(overlay->freeMemoryLabel()->getText().rfind("Free: ", 0), 0u) << overlay->freeMemoryLabel()->getText();
    EXPECT_EQ(overlay->usedMemoryLabel()->getText().rfind("Used: ", 0), 0u);
    EXPECT_EQ(overlay->fpsLabel()->getText().rfind("FPS: ", 0), 0u);
    // Half a second later the texts stand; past a second they are refreshed.
    overlay->fpsLabel()->setText("stale");
    frame(0.5f);
    EXPECT_EQ(overlay->fpsLabel()->getText(), "stale");
    frame(0.6f);
    EXPECT_EQ(overlay->fpsLabel()->getText().rfind("FPS: ", 0), 0u);
}

TEST_F(DeveloperScreensTest, TheDeveloperMainMenuLeadsToTheEditorAndTheSettings)
{
    auto* menu = open<Dadez::Screen_DropboxMainMenu>(Dadez::SCREEN_DROPBOX_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    // Any index other than -1 will do; it makes the -1 found after the press the work of the
    // button.
    Dadez::GameSettings::currentLevelIndex = 4;
    press(*menu, Dadez::Screen_DropboxMainMenu::W_Editor);
    EXPECT_EQ(Dadez::GameSettings::currentLevelIndex, -1) << "the browser opens at its root";
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_EDITOR_LEVEL_SELECT), 1);
    // The pushes are only queued and never carried out in this test, so the queue is emptied
    // before each further action to keep the count to that action alone.
    Orvel::ScreenManager::mPrepList.clear();
    press(*menu, Dadez::Screen_DropboxMainMenu::W_Settings);
    EXPECT_EQ(queuedPushes(Dadez::SCREEN_SETTINGS), 1);
    // The back key is used up and changes nothing.
    Orvel::ScreenManager::mPrepList.clear();
    menu->backKeyPressed();
    EXPECT_TRUE(Orvel::ScreenManager::mPrepList.empty());
    // The level index is shared by the whole program and is put back for the tests that follow.
    Dadez::GameSettings::currentLevelIndex = -1;
}

TEST_F(DeveloperScreensTest, TheDebugMenuOpensTheDeveloperMainMenuAndItReachesEveryScreenNoPlayerReaches)
{
    using Dadez::Screen_DropboxMainMenu;
    // Frames until the screen is on the stack and no transition runs.
    auto reach = [](unsigned int id)
    {
        // Looks before it lets a frame pass, so a screen that is already up costs none. After 180
        // frames it gives up, and the caller's assertion fails instead of the test hanging.
        for (int i = 0; i < 180; ++i)
        {
            if (Orvel::ScreenManager::getScreenWithName(id) != nullptr && !Orvel::ScreenManager::isTransitioning())
                return true;
            frame();
        }
        return false;
    };
    auto freshStack = [this]
    {
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        mLoader.registerWithScreenManager();
    };

    // Both layouts of the debug menu hold the button, drawn on the panel and labelled.
    for (int showVersion : {0, 1})
    {
        SCOPED_TRACE(showVersion);
        freshStack();
        Dadez::Screen_DebugMenu* menu = openDebugMenu(showVersion);
        ASSERT_NE(menu, nullptr);
        // The text after the check is only evaluated when it fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(unresolvedTexts(*menu).empty()) << unresolvedTexts(*menu).front();
        expectShows(*menu, Dadez::Screen_DebugMenu::W_DeveloperMenu, "the developer menu button");
        save(showVersion ? "debug_menu_version" : "debug_menu");
        tap(*menu->mWidgetMgr->getWidget(Dadez::Screen_DebugMenu::W_DeveloperMenu));
        ASSERT_TRUE(reach(Dadez::SCREEN_DROPBOX_MAIN_MENU)) << "the button opens the developer main menu";
        // The menu was open when its button was tapped, so a stack of one shows that the debug
        // menu was replaced and not covered.
        EXPECT_EQ(Orvel::ScreenManager::mScreenStack.size(), 1u) << "in place of every screen";
    }
    // Uses the developer main menu that the second layout's button has just brought up; the stack
    // is not rebuilt in between.
    auto* developerMenu = dynamic_cast<Screen_DropboxMainMenu*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DROPBOX_MAIN_MENU));
    ASSERT_NE(developerMenu, nullptr);
    save("developer_main_menu");
    EXPECT_TRUE(unresolvedTexts(*developerMenu).empty()) << unresolvedTexts(*developerMenu).front();

    // Each button of the developer main menu, tapped, brings its screen up, labelled.
    struct Case
    {
        int button;
        unsigned int screen;
        const char* name;
    };
    const Case cases[] = {
        {Screen_DropboxMainMenu::W_Editor, Dadez::SCREEN_EDITOR_LEVEL_SELECT, "level browser"},
        {Screen_DropboxMainMenu::W_Settings, Dadez::SCREEN_SETTINGS, "settings"},
        {Screen_DropboxMainMenu::W_FirstGenerationMenu, Dadez::SCREEN_MAIN_MENU, "first-generation main menu"},
        {Screen_DropboxMainMenu::W_FirstGenerationPacks, Dadez::SCREEN_WORLD_SELECT, "first-generation pack select"},
        {Screen_DropboxMainMenu::W_AnimationTest, Dadez::SCREEN_ANIMATION_TEST, "animation test"},
        {Screen_DropboxMainMenu::W_AchievementTest, Dadez::SCREEN_ACHIEVEMENTS_TEST, "achievement test"},
    };
    // Every button gets a fresh stack and a newly opened menu, so a screen reached by one button
    // cannot be mistaken for the work of the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        freshStack();
        auto* menu = open<Screen_DropboxMainMenu>(Dadez::SCREEN_DROPBOX_MAIN_MENU);
        ASSERT_NE(menu, nullptr);
        frames(2);
        expectShows(*menu, c.button, c.name);
        tap(*menu->mWidgetMgr->getWidget(c.button));
        ASSERT_TRUE(reach(c.screen)) << "tapping its button opens the " << c.name;
        frames(10);
        // The lookup cannot be null here, since the wait above only succeeds once this id is on
        // the stack.
        const Orvel::GameScreen* reached = Orvel::ScreenManager::getScreenWithName(c.screen);
        const std::vector<std::string> unresolved = unresolvedTexts(*reached);
        EXPECT_TRUE(unresolved.empty()) << unresolved.front();
    }

    // Without developer mode the debug menu's button opens nothing.
    freshStack();
    // Opened while developer mode is still on, because the factory would refuse it otherwise.
    // Turning the mode off afterwards leaves a live button whose target is refused.
    Dadez::Screen_DebugMenu* menu = openDebugMenu();
    ASSERT_NE(menu, nullptr);
    DeveloperMode::setOn(false);
    tap(*menu->mWidgetMgr->getWidget(Dadez::Screen_DebugMenu::W_DeveloperMenu));
    // Sixty frames give a wrongly accepted request time to show before the stack is looked at.
    frames(60);
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DROPBOX_MAIN_MENU), nullptr);
    EXPECT_EQ(Orvel::ScreenManager::peekTop(), menu) << "the debug menu stays";
}

TEST_F(DeveloperScreensTest, TheDebugMenuSlidesUpOntoTheBottomEdgeAndOutAgain)
{
    // Opened without the helper, whose 20 frames would have finished the slide before its starting
    // position could be read.
    auto* menu = open<Dadez::Screen_DebugMenu>(Dadez::SCREEN_DEBUG_MENU);
    ASSERT_NE(menu, nullptr);
    Orvel::Widget* panel = menu->mWidgetMgr->getWidget(Dadez::Screen_DebugMenu::W_Panel);
    ASSERT_NE(panel, nullptr);
    // The panel's height on screen is its own height times its scale. Positions are those of its
    // centre, so half of this height below the screen puts its upper edge on the bottom edge, and
    // half above puts its lower edge there.
    const float h = panel->getBaseSize().y * panel->getWorldScale2D().y;
    EXPECT_NEAR(panel->getLocalPosition2D().y, FrontendTest::kHeight + h / 2.0f, 0.5f) << "laid out below the screen";
    // The back key while sliding in is used up.
    menu->backKeyPressed();
    frames(20);
    EXPECT_EQ(menu->slideTimer(), 0.0f);
    EXPECT_NEAR(panel->getLocalPosition2D().y, FrontendTest::kHeight - h / 2.0f, 0.5f) << "resting on the bottom edge";
    // The key pressed during the slide has already been used up, and the close button goes the
    // same way as the key, so the timer stays at 0 and the menu remains.
    tap(*menu->mWidgetMgr->getWidget(Dadez::Screen_DebugMenu::W_Close));
    EXPECT_EQ(menu->slideTimer(), 0.0f) << "close runs the spent back key";

    // A menu whose back key is spent cannot be closed, so the way out is tested on a new one that
    // has finished sliding in untouched.
    Orvel::ScreenManager::reset();
    Orvel::ScreenManager::mLayerCount = 2;
    mLoader.registerWithScreenManager();
    menu = openDebugMenu();
    ASSERT_NE(menu, nullptr);
    tap(*menu->mWidgetMgr->getWidget(Dadez::Screen_DebugMenu::W_Close));
    // The timer runs below zero on the way out, which tells leaving apart from resting at 0.
    EXPECT_LT(menu->slideTimer(), 0.0f);
    frames(20);
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_DEBUG_MENU), nullptr) << "popped once out";
    // The share eases along half a cosine wave and depends only on the distance from 0. It is 0 at
    // 0, about 0.35 at 0.1, and 1 at 0.25 and -0.25; at 0.5 it is held at 1 instead of swinging
    // back.
    for (float t : {0.0f, 0.1f, 0.25f, -0.25f, 0.5f})
        EXPECT_NEAR(Dadez::Screen_DebugMenu::easedShare(t),
                    0.5f - 0.5f * std::cos(3.14159265f * std::min(4.0f * std::fabs(t), 1.0f)), 1e-5f);
}

// Each case opens a fresh menu, turns on one switch, taps Apply and measures the result. The
// database is not rebuilt in between, so the changes of earlier cases are still there; the reset
// comes last and has to clear what the others have set.
TEST_F(DeveloperScreensTest, TheDebugMenuSwitchesChangeWhatTheyName)
{
    Dadez::GameSettings::currentStoryline = 1000;
    struct Case
    {
        const char* name;
        int toggle;
        const char* label;
        // A function and not a value, because the same measurement is taken before and after
        // Apply.
        std::function<std::string()> measure;
        std::string expected;
    };
    // Keeps only the pointer to the statement, so it must be given text that lives on, as the
    // literals below do.
    auto query = [](const char* sql) { return [sql] { return text(sql); }; };
    const std::vector<Case> cases = {
        {"unlock all", Dadez::Screen_DebugMenu::T_UnlockAll, "Unlock all levels.",
         query("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked = 0 AND PackName <> 'LP_BONUS'"), "0"},
        {"triseed all", Dadez::Screen_DebugMenu::T_TriseedAll, "Triseed all levels.",
         query("SELECT COUNT(*) FROM LevelInfo WHERE Stars <> 3"), "0"},
        {"collectibles", Dadez::Screen_DebugMenu::T_StorylineCompletion, "Unlock all collectibles.",
         query("SELECT COUNT(*) FROM CollectibleInfo WHERE Unlocked = 0"), "0"},
        {"achievements", Dadez::Screen_DebugMenu::T_StorylineAchievements, "Unlock all achievements.",
         []
         {
             // Counts the achievements below 100 percent in the manager's own list, where the
             // other progress measures ask the database.
             int unfinished = 0;
             for (const Orvel::Achievement& a : Orvel::AchievementManager::getInstancePtr()->mAchievements)
                 unfinished += a.percentComplete < 100.0f ? 1 : 0;
             return std::to_string(unfinished);
         },
         "0"},
        {"bonus levels", Dadez::Screen_DebugMenu::T_CompleteBonus, "Complete all bonus levels",
         query("SELECT COUNT(*) FROM LevelInfo WHERE PackName = 'LP_BONUS' AND TimesFinished = 0"), "0"},
        {"finger dot", Dadez::Screen_DebugMenu::T_FingerDot, "Show finger dot.",
         [] { return std::string(Dadez::GameSettings::showFingerTexture ? "on" : "off"); }, "on"},
        {"overlay", Dadez::Screen_DebugMenu::T_DebugOverlay, "Show Debug Info Overlay",
         [] { return std::string(Orvel::ScreenManager::mDebugInfoOverlay != nullptr ? "on" : "off"); }, "on"},
        {"reset", Dadez::Screen_DebugMenu::T_ResetDatabase, "Reset Database.",
         query("SELECT COUNT(*) FROM LevelInfo WHERE Stars = 3"), "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvel::ScreenManager::reset();
        Orvel::ScreenManager::mLayerCount = 2;
        mLoader.registerWithScreenManager();
        // Progress that only the reset takes away.
        exec("UPDATE LevelInfo SET Stars = 3 WHERE ID = (SELECT MIN(ID) FROM LevelInfo)");
        auto* menu = openDebugMenu();
        ASSERT_NE(menu, nullptr);
        // A switch and its label are tied together by their ids, a fixed offset apart; the hidden
        // pair at the end of this test is 428 and 448.
        auto* label = dynamic_cast<Orvel::Widget_Label*>(
            menu->mWidgetMgr->getWidget(c.toggle + Dadez::Screen_DebugMenu::kLabelOffset));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), c.label);
        // Only used in the failure message, to show whether Apply changed anything at all.
        const std::string before = c.measure();
        toggle(*menu, c.toggle, true);
        tapApply(*menu);
        EXPECT_EQ(c.measure(), c.expected) << "was " << before;
        EXPECT_EQ(queuedPushes(Dadez::SCREEN_DEBUG_MENU), 0) << "the stack is rebuilt without the menu";
        // The overlay and the finger dot are undone by hand after each case, so that neither is
        // still on when a later one is measured.
        Orvel::ScreenManager::destroyDebugInfoOverlay();
        Dadez::GameSettings::showFingerTexture = false;
    }
    // With the finger dot on, the screens made afterwards show every finger.
    Dadez::GameSettings::showFingerTexture = true;
    Orvel::ScreenManager::reset();
    Orvel::ScreenManager::mLayerCount = 2;
    mLoader.registerWithScreenManager();
    auto* dotted = open<Orvel::GameScreen>(Dadez::SCREEN_DROPBOX_MAIN_MENU);
    ASSERT_NE(dotted, nullptr);
    // The widget manager takes the setting up when its screen is made, so the setting had to be
    // turned on before this screen was opened.
    EXPECT_TRUE(dotted->mWidgetMgr->mShowFingers);
    redraw();
    // The same screen is captured without and with a finger at its centre. The touch is given as a
    // share of the screen, so 0.5, 0.5 falls on the middle pixel compared below.
    const TestSupport::FrameCapture without = TestSupport::FrameCapture::read();
    Orvel::ScreenManager::touchDown(0, Orvel::Vector2(0.5f, 0.5f));
    frame();
    redraw();
    const TestSupport::FrameCapture with = TestSupport::FrameCapture::read();
    Orvel::ScreenManager::touchUp(0, Orvel::Vector2(0.5f, 0.5f));
    EXPECT_FALSE(with.pixel(FrontendTest::kWidth / 2, FrontendTest::kHeight / 2)
                 == without.pixel(FrontendTest::kWidth / 2, FrontendTest::kHeight / 2))
        << "the dot shows under the finger";
    Dadez::GameSettings::showFingerTexture = false;
    // Toggle 428 and its label are emptied and hidden.
    Orvel::ScreenManager::reset();
    mLoader.registerWithScreenManager();
    auto* menu = openDebugMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->mWidgetMgr->getWidget(428)->isVisible());
    EXPECT_FALSE(menu->mWidgetMgr->getWidget(448)->isVisible());
}

// Both switches are set while developer mode is on and the mode is turned off only then, so that
// Apply itself is the one thing left to refuse the change.
TEST_F(DeveloperScreensTest, WithoutDeveloperModeApplyChangesNoProgress)
{
    auto* menu = openDebugMenu();
    ASSERT_NE(menu, nullptr);
    toggle(*menu, Dadez::Screen_DebugMenu::T_UnlockAll, true);
    toggle(*menu, Dadez::Screen_DebugMenu::T_ResetDatabase, true);
    // One level gets two stars as a marker that the reset would take away. The final count of
    // exactly 1 shows that this row is still there.
    exec("UPDATE LevelInfo SET Stars = 2 WHERE ID = (SELECT MIN(ID) FROM LevelInfo)");
    const std::string locked = text("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked = 0");
    DeveloperMode::setOn(false);
    // The capture starts just before the tap. Without the log line, unchanged counts could also
    // mean that the tap had missed the button.
    testing::internal::CaptureStderr();
    tapApply(*menu);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Apply ignored: developer mode is off"), std::string::npos) << "the tap reached Apply";
    EXPECT_EQ(text("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked = 0"), locked);
    EXPECT_EQ(text("SELECT COUNT(*) FROM LevelInfo WHERE Stars = 2"), "1");
}

TEST_F(DeveloperScreensTest, TheVersionLayoutShowsTheBuildInformationAndIgnoresAReplyMissingKeys)
{
    auto* menu = openDebugMenu(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->showsVersion());
    // The request goes out as the menu opens and is picked up from the recorder. Nothing here
    // answers it, so the test sends the replies itself.
    const Orvel::Message* request = mRecorder.find(Dadez::MID_RequestBuildInfo);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->getValueForKey("verbose")->asInt(), 1);
    auto* label = dynamic_cast<Orvel::Widget_Label*>(menu->mWidgetMgr->getWidget(Dadez::Screen_DebugMenu::W_BuildInfo));
    ASSERT_NE(label, nullptr);
    // A marker text, so that a reply which is ignored can be told from one that writes an empty or
    // partial text.
    label->setText("before");
    Orvel::PropertyList partial;
    partial.setValueForKey("version", std::string("1.0.0"));
    send(Dadez::MID_NotifyBuildInfo, partial);
    EXPECT_EQ(label->getText(), "before") << "a reply without buildInfo is ignored";
    // Starts from the partial reply and adds the missing key, so buildInfo is the only difference
    // between the reply that is ignored and the one that is shown.
    Orvel::PropertyList whole = partial;
    whole.setValueForKey("buildInfo", std::string("Build 7"));
    send(Dadez::MID_NotifyBuildInfo, whole);
    // Read from the database and not written out, so the expected third line follows whatever
    // version the test data carries.
    const std::string version = text("SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'");
    EXPECT_EQ(label->getText(), "Build 7\n1.0.0\nDB Version: " + version);
}

TEST_F(DeveloperScreensTest, TheAnimationTestStepsThroughTheListWithWrapAround)
{
    Orvel::PropertyList camera;
    camera.setValueForKey("CameraSize", Orvel::Vector2(64.0f, 96.0f));
    camera.setValueForKey("CameraPos", Orvel::Vector2(0.0f, 0.0f));
    auto* test = open<Dadez::Screen_AnimationTest>(Dadez::SCREEN_ANIMATION_TEST, camera);
    ASSERT_NE(test, nullptr);
    ASSERT_NE(test->actor(), nullptr);
    EXPECT_NEAR(test->camera().getSize().y, 96.0f, 1e-4f);
    // The camera keeps the height it is given and takes its width from the shape of the screen, so
    // the 64 passed in is not what decides the result.
    EXPECT_NEAR(test->camera().getSize().x, 96.0f * FrontendTest::kWidth / FrontendTest::kHeight, 1e-3f);
    auto* name = dynamic_cast<Orvel::Widget_Label*>(test->mWidgetMgr->getWidget(Dadez::Screen_AnimationTest::W_Name));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), "dadez_idle") << "the first animation of the list";
    // Three steps forward reach the last entry, and the fourth comes round to the first, where the
    // test goes one step back.
    const char* forward[] = {"dadez_wave", "dadez_hop", "dadez_loading_steps", "dadez_idle"};
    for (const char* expected : forward)
    {
        press(*test, Dadez::Screen_AnimationTest::W_Next);
        EXPECT_EQ(name->getText(), expected);
    }
    press(*test, Dadez::Screen_AnimationTest::W_Previous);
    EXPECT_EQ(name->getText(), "dadez_loading_steps") << "previous from the first plays the last";
    frames(3);
    EXPECT_TRUE(test->isAnimationPlaying());
    // One button does both: the first press stops the animation and the second lets it go on.
    press(*test, Dadez::Screen_AnimationTest::W_Pause);
    EXPECT_FALSE(test->isAnimationPlaying());
    press(*test, Dadez::Screen_AnimationTest::W_Pause);
    EXPECT_TRUE(test->isAnimationPlaying());
    // The actor's name for the animation is not the text on the label, which reads
    // dadez_loading_steps for this entry.
    EXPECT_EQ(test->currentAnimationName(), "Loading_Steps") << "resume continues the same animation";
    // One table entry: either actor button reloads it at the centre at scale 1 and hides 502 to 505.
    press(*test, Dadez::Screen_AnimationTest::W_NextActor);
    // With a single entry in the table, stepping on wraps back to index 0.
    EXPECT_EQ(test->actorIndex(), 0u);
    ASSERT_NE(test->actor(), nullptr);
    EXPECT_NEAR(test->actor()->mPosition.x, FrontendTest::kWidth / 2.0f, 1e-3f);
    EXPECT_NEAR(test->actor()->mPosition.y, FrontendTest::kHeight / 2.0f, 1e-3f);
    for (int id = 502; id <= 505; ++id)
        EXPECT_FALSE(test->mWidgetMgr->getWidget(id)->isVisible()) << id;
    frames(3);
    Orvel::Widget* next = test->mWidgetMgr->getWidget(Dadez::Screen_AnimationTest::W_Next);
    // The button must still be drawn after the actor has been loaded again.
    EXPECT_GT(shareDrawn(*next), 0.2);
}

TEST_F(DeveloperScreensTest, TheAchievementTestPagesRoundAndFiresWithoutKeepingProgress)
{
    Orvel::AchievementManager* achievements = Orvel::AchievementManager::getInstancePtr();
    const size_t count = achievements->mAchievementsByIdentifier.size();
    // With a single achievement, previous and next would both stay on the first, and the paging
    // checks would prove nothing.
    ASSERT_GE(count, 2u);
    auto* test = open<Dadez::Screen_AchievementsTest>(Dadez::SCREEN_ACHIEVEMENTS_TEST);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(achievements->mNotificationDuration, 10.0f);
    const std::string first = test->currentIdentifier();
    // Paging follows the order of the manager's map by identifier, so its first and last keys are
    // the two ends of the round.
    EXPECT_EQ(first, achievements->mAchievementsByIdentifier.begin()->first);
    EXPECT_TRUE(test->atFirst());
    press(*test, Dadez::Screen_AchievementsTest::W_Previous);
    EXPECT_EQ(test->currentIdentifier(), achievements->mAchievementsByIdentifier.rbegin()->first);
    EXPECT_FALSE(test->atFirst());
    press(*test, Dadez::Screen_AchievementsTest::W_Next);
    EXPECT_EQ(test->currentIdentifier(), first);
    EXPECT_TRUE(test->atFirst());
    // One press for each achievement goes round exactly once.
    for (size_t i = 0; i < count; ++i)
        press(*test, Dadez::Screen_AchievementsTest::W_Next);
    EXPECT_EQ(test->currentIdentifier(), first) << "paging forward through all returns to the first";
    auto* name = dynamic_cast<Orvel::Widget_Label*>(test->mWidgetMgr->getWidget(Dadez::Screen_AchievementsTest::W_Name));
    ASSERT_NE(name, nullptr);
    // The identifier doubles as the key of the displayed name in the text table.
    EXPECT_EQ(name->getText(), Orvel::TextManager::getString(first));

    press(*test, Dadez::Screen_AchievementsTest::W_Fire);
    // Firing shows the notice only: every achievement, the fired one included, must still stand at
    // 0 percent.
    for (const Orvel::Achievement& achievement : achievements->mAchievements)
        EXPECT_EQ(achievement.percentComplete, 0.0f) << achievement.identifier;
    test->backKeyPressed();
    frame();
    EXPECT_EQ(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_ACHIEVEMENTS_TEST), nullptr);
    // The duration belongs to the achievement manager, which outlives the screen. Left at 10, it
    // would go on lengthening every later notice.
    EXPECT_EQ(achievements->mNotificationDuration, 3.0f) << "leaving restores the notice time";
}

} // namespace
