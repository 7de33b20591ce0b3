// A player's way through the menus, headless and by touch alone, looking at what each screen shows.
// A page's panel is a large picture behind its switches and buttons; within a layer the widget a
// layout lists last is drawn first, so a panel listed first in the same layer as its buttons covered
// them (the settings switches, the reset page's rock, the languages, the pause menu's switches). Each
// case here reaches a screen the way a player does and checks, by reading the frame back, that a
// widget the player must see is drawn: hiding it changes the pixels of its box. The frames are saved
// to <build>/test-frames/journey_*.png. The pack chooser keeps its sky and its buttons in the view (they
// move with its camera, which stands in the middle of the view) and shows the first pack's title card.
#include <string>

#include "Flow/ScreenTypes.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "LinuxRootSession.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Menus/Screen_Languages.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "support/FrameCapture.h"

namespace
{

// Widgets of the front-end layouts.
constexpr int kSettingsSound = 110;
constexpr int kSettingsMusic = 111;
constexpr int kSettingsLanguages = 120;
constexpr int kSettingsReset = 121;
constexpr int kSettingsCredits = 122;
constexpr int kResetRock = 113;
constexpr int kResetOrderHint = 201;
constexpr int kCreditsTerms = 300;
constexpr int kCreditsPrivacy = 301;
constexpr int kCreditsSupport = 402;
constexpr int kCreditsHome = 404;
constexpr int kPauseSound = 110;
constexpr int kPauseMusic = 111;
constexpr int kMenuPlay = 302;
constexpr int kFirstPackRowId = 1;
constexpr int kShelfBackdrop = 3;
constexpr int kFirstPackLevels = 13;

Orvel::GameScreen* screenNamed(unsigned int id)
{
    return Orvel::ScreenManager::getScreenWithName(id);
}

class PlayerJourney : public FlowTest::LinuxRootSession
{
protected:
    // The screen is on top, its widgets are built and no transition runs; then a few frames more.
    bool reach(unsigned int id)
    {
        auto ready = [id]
        {
            Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
            return top != nullptr && top->mScreenName == id && top->mWidgetMgr != nullptr
                && !Orvel::ScreenManager::isTransitioning();
        };
        if (!runUntil(ready))
            return false;
        runUntil([] { return false; }, 30);
        return ready();
    }

    bool reachMenu()
    {
        auto ready = []
        {
            const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(screenNamed(Dadez::SCREEN_MAIN_MENU_V2));
            return menu != nullptr && menu->widgetsLoaded()
                && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        return runUntil(ready);
    }

    Orvel::Widget* widget(unsigned int screenId, int widgetId)
    {
        Orvel::GameScreen* screen = screenNamed(screenId);
        return screen != nullptr && screen->mWidgetMgr != nullptr ? screen->mWidgetMgr->getWidget(widgetId) : nullptr;
    }

    // Taps a widget of a screen whose widgets sit in view units.
    bool tapWidget(unsigned int screenId, int widgetId)
    {
        Orvel::Widget* target = widget(screenId, widgetId);
        if (target == nullptr)
            return false;
        tap(*target, nullptr);
        return true;
    }

    // The widget's box in the view: a screen with a camera shows its widgets' world through it.
    static Orvel::AABB boxInView(const Orvel::Widget& shown, const Orvel::Camera* camera)
    {
        Orvel::AABB box = shown.getAABB();
        if (camera != nullptr)
        {
            const Orvel::Vector2 shift = camera->getPosition() - Orvel::ScreenCoord::sScreenSize * 0.5f;
            box.mMin = box.mMin - shift;
            box.mMax = box.mMax - shift;
        }
        return box;
    }

    // Share of the pixels in the widget's box that change when the widget is hidden: about 0 when
    // something else covers it or when it lies outside the view.
    double shareDrawn(Orvel::Widget& shown, const Orvel::Camera* camera)
    {
        const Orvel::AABB box = boxInView(shown, camera);
        redraw();
        const TestSupport::FrameCapture with = TestSupport::FrameCapture::read();
        shown.setVisible(false);
        redraw();
        const TestSupport::FrameCapture without = TestSupport::FrameCapture::read();
        shown.setVisible(true);
        redraw();
        const int x0 = std::max(0, static_cast<int>(box.mMin.x));
        const int y0 = std::max(0, static_cast<int>(box.mMin.y));
        const int x1 = std::min(with.width(), static_cast<int>(box.mMax.x));
        const int y1 = std::min(with.height(), static_cast<int>(box.mMax.y));
        int changed = 0;
        int all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (!(with.pixel(x, y) == without.pixel(x, y)))
                    ++changed;
        return all > 0 ? static_cast<double>(changed) / all : 0.0;
    }

    void expectDrawn(unsigned int screenId, int widgetId, const std::string& what,
                     const Orvel::Camera* camera = nullptr)
    {
        Orvel::Widget* shown = widget(screenId, widgetId);
        ASSERT_NE(shown, nullptr) << what;
        ASSERT_TRUE(shown->isVisible()) << what;
        const Orvel::AABB box = boxInView(*shown, camera);
        const Orvel::Vector2 view = Orvel::ScreenCoord::sScreenSize;
        EXPECT_TRUE(box.mMin.x >= 0.0f && box.mMin.y >= 0.0f && box.mMax.x <= view.x && box.mMax.y <= view.y)
            << what << " lies outside the view: " << box.mMin.x << ", " << box.mMin.y << " to " << box.mMax.x << ", "
            << box.mMax.y;
        EXPECT_GT(shareDrawn(*shown, camera), 0.2) << what << " is covered";
    }

    static void save(const std::string& name)
    {
        TestSupport::FrameCapture::read().saveForInspection("journey_" + name);
    }
};

TEST_F(PlayerJourney, TheSettingsPagesShowTheirSwitchesButtonsAndPictures)
{
    start();
    ASSERT_TRUE(reachMenu());
    auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(screenNamed(Dadez::SCREEN_MAIN_MENU_V2));
    const Orvel::Widget* gear = menu->widgets()->getWidget(Dadez::Screen_MainMenu_v2::W_Settings);
    ASSERT_NE(gear, nullptr);
    tap(*gear, menu->camera());

    ASSERT_TRUE(reach(Dadez::SCREEN_SETTINGS)) << "the gear opens the settings";
    save("settings");
    expectDrawn(Dadez::SCREEN_SETTINGS, kSettingsSound, "the sound switch");
    expectDrawn(Dadez::SCREEN_SETTINGS, kSettingsMusic, "the music switch");
    expectDrawn(Dadez::SCREEN_SETTINGS, kSettingsCredits, "the credits button");

    ASSERT_TRUE(tapWidget(Dadez::SCREEN_SETTINGS, kSettingsReset));
    ASSERT_TRUE(reach(Dadez::SCREEN_SETTINGS_RESET)) << "the reset button opens the reset page";
    save("reset");
    expectDrawn(Dadez::SCREEN_SETTINGS_RESET, kResetRock, "the rock of the tap order");
    // The order hint keeps to the view: its lines are wrapped within its box.
    const auto* hint = dynamic_cast<Orvel::Widget_Label*>(widget(Dadez::SCREEN_SETTINGS_RESET, kResetOrderHint));
    ASSERT_NE(hint, nullptr);
    Orvel::BitmapFont* font = Orvel::FontManager::getInstancePtr()->getFont("normal");
    ASSERT_NE(font, nullptr);
    const float width = font->measureString(hint->getText(), hint->mTextScale).x;
    EXPECT_LE(width, hint->getAABB().mMax.x - hint->getAABB().mMin.x + 1.0f) << hint->getText();
    backKey();

    ASSERT_TRUE(reach(Dadez::SCREEN_SETTINGS)) << "the back key leads from the reset page to the settings";
    ASSERT_TRUE(tapWidget(Dadez::SCREEN_SETTINGS, kSettingsLanguages));
    ASSERT_TRUE(reach(Dadez::SCREEN_LANGUAGES)) << "the languages button opens the languages";
    save("languages");
    expectDrawn(Dadez::SCREEN_LANGUAGES, Dadez::Screen_Languages::W_FirstButton, "the first language's button");
    expectDrawn(Dadez::SCREEN_LANGUAGES, Dadez::Screen_Languages::W_FirstPicture, "the first language's name");
    backKey();

    ASSERT_TRUE(reach(Dadez::SCREEN_SETTINGS)) << "the back key leads from the languages to the settings";
    ASSERT_TRUE(tapWidget(Dadez::SCREEN_SETTINGS, kSettingsCredits));
    ASSERT_TRUE(reach(Dadez::SCREEN_CREDITS)) << "the credits button opens the credits";
    save("credits");
    expectDrawn(Dadez::SCREEN_CREDITS, kCreditsTerms, "the terms button");
    // The outside-page buttons write their texts at one size: the support button's (the credits
    // texts' common size), though terms, privacy and home page would fit larger.
    auto* support = dynamic_cast<Orvel::Widget_PushButton*>(widget(Dadez::SCREEN_CREDITS, kCreditsSupport));
    ASSERT_NE(support, nullptr);
    EXPECT_LT(support->mTextScale, 1.0f);
    for (int id : {kCreditsTerms, kCreditsPrivacy, kCreditsHome})
    {
        auto* link = dynamic_cast<Orvel::Widget_PushButton*>(widget(Dadez::SCREEN_CREDITS, id));
        ASSERT_NE(link, nullptr) << id;
        EXPECT_FLOAT_EQ(link->mTextScale, support->mTextScale) << id;
    }
}

TEST_F(PlayerJourney, OnTheWayIntoTheFirstLevelThePackChooserAndThePauseMenuShowTheirButtons)
{
    start();
    ASSERT_TRUE(reachMenu());
    // A player with a star from the first level: the play button leads to the pack chooser.
    ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(DadezConstants::PLAYER_DATABASE_KEY,
                                                      "UPDATE LevelInfo SET Stars = 1 WHERE Name = 'first_steps'"));
    auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(screenNamed(Dadez::SCREEN_MAIN_MENU_V2));
    const Orvel::Widget* play = menu->widgets()->getWidget(kMenuPlay);
    ASSERT_NE(play, nullptr);
    tap(*play, menu->camera());

    auto chooserReady = []
    {
        const auto* chooser = dynamic_cast<Dadez::Screen_WorldSelect_v2*>(screenNamed(Dadez::SCREEN_WORLD_SELECT_V2));
        return chooser != nullptr && chooser->widgetsLoaded() && !Orvel::ScreenManager::isTransitioning()
            && chooser->camera() != nullptr;
    };
    ASSERT_TRUE(runUntil(chooserReady)) << "the play button opens the pack chooser";
    runUntil([] { return false; }, 30);
    auto* chooser = dynamic_cast<Dadez::Screen_WorldSelect_v2*>(screenNamed(Dadez::SCREEN_WORLD_SELECT_V2));
    save("chooser");
    // The buttons that stay on screen are in the view, over the sky; the first pack's card shows
    // its title card (its sky at the top), not a bare panel.
    expectDrawn(Dadez::SCREEN_WORLD_SELECT_V2, Dadez::Screen_WorldSelect_v2::W_Back, "the chooser's back button",
                chooser->camera());
    expectDrawn(Dadez::SCREEN_WORLD_SELECT_V2, Dadez::Screen_WorldSelect_v2::W_Collectibles,
                "the chooser's collectibles button", chooser->camera());
    expectDrawn(Dadez::SCREEN_WORLD_SELECT_V2, Dadez::Screen_WorldSelect_v2::W_Achievements,
                "the chooser's achievements button", chooser->camera());
    const Orvel::AABB sky = boxInView(*widget(Dadez::SCREEN_WORLD_SELECT_V2, Dadez::Screen_WorldSelect_v2::W_Backdrop),
                                      chooser->camera());
    EXPECT_TRUE(sky.mMin.x <= 0.0f && sky.mMax.x >= Orvel::ScreenCoord::sScreenSize.x)
        << "the sky spans the view: " << sky.mMin.x << " to " << sky.mMax.x;
    // The trophy shelf's backdrop fills the view above the shelf.
    tap(*widget(Dadez::SCREEN_WORLD_SELECT_V2, Dadez::Screen_WorldSelect_v2::W_Achievements), chooser->camera());
    ASSERT_TRUE(reach(Dadez::SCREEN_ACHIEVEMENTS)) << "the achievements button opens the trophy shelf";
    save("achievements");
    {
        const Orvel::Widget* backdrop = widget(Dadez::SCREEN_ACHIEVEMENTS, kShelfBackdrop);
        ASSERT_NE(backdrop, nullptr);
        const Orvel::AABB box = boxInView(*backdrop, nullptr);
        EXPECT_LE(box.mMin.y, 0.0f) << "the shelf's backdrop reaches the top of the view";
        EXPECT_GE(box.mMax.y, Orvel::ScreenCoord::sScreenSize.y) << "and its bottom";
        // No band of the cleared frame shows below the shelf.
        redraw();
        const TestSupport::FrameCapture shelfFrame = TestSupport::FrameCapture::read();
        const TestSupport::FrameCapture bottomBand = TestSupport::FrameCapture::read(0, 0, shelfFrame.width(), 32);
        EXPECT_EQ(bottomBand.countPixels(Dadez::Host::kClearColour), 0) << "the frame's bottom is drawn";
    }
    backKey();
    ASSERT_TRUE(runUntil(chooserReady)) << "the back key leads from the trophy shelf to the pack chooser";
    runUntil([] { return false; }, 30);
    chooser = dynamic_cast<Dadez::Screen_WorldSelect_v2*>(screenNamed(Dadez::SCREEN_WORLD_SELECT_V2));
    const Orvel::Widget* card
        = chooser->mWidgetMgr->getWidget(kFirstPackRowId + Dadez::Screen_WorldSelect_v2::kCardOffset);
    ASSERT_NE(card, nullptr);
    {
        const Orvel::AABB cardBox = boxInView(*card, chooser->camera());
        redraw();
        const TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
        const int x = static_cast<int>((cardBox.mMin.x + cardBox.mMax.x) * 0.5f);
        const int y = static_cast<int>(cardBox.mMin.y + (cardBox.mMax.y - cardBox.mMin.y) * 0.3f);
        const Dadez::Rgba8 seen = frame.pixel(x, y);
        EXPECT_TRUE(seen.b > seen.r + 60) << "the card shows the title card's sky, not a bare panel: " << int(seen.r)
                                          << " " << int(seen.g) << " " << int(seen.b);
    }
    tap(*card, chooser->camera());

    auto listReady = []
    {
        const auto* list
            = dynamic_cast<Dadez::Screen_LevelSelect_Sandbox*>(screenNamed(Dadez::SCREEN_LEVEL_SELECT_SANDBOX));
        return list != nullptr && !list->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(listReady)) << "the card opens the level list";
    runUntil([] { return false; }, 10);
    save("level_list");
    // One button a level of the pack (thirteen), none standing locked past its last level.
    int shownButtons = 0;
    for (int id = Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel; id <= Dadez::Screen_LevelSelect_Sandbox::W_LastLevel;
         ++id)
        if (const Orvel::Widget* button = widget(Dadez::SCREEN_LEVEL_SELECT_SANDBOX, id); button && button->isVisible())
            ++shownButtons;
    EXPECT_EQ(shownButtons, kFirstPackLevels);
    ASSERT_TRUE(tapWidget(Dadez::SCREEN_LEVEL_SELECT_SANDBOX, Dadez::Screen_LevelSelect_Sandbox::W_FirstLevel));

    auto playable = []
    {
        auto* game = dynamic_cast<Dadez::Screen_Game*>(screenNamed(Dadez::SCREEN_GAME_STORY));
        if (game == nullptr || !game->finishedLoading() || game->getLevelPath() != "/Dadez/Levels/first_steps.png")
            return false;
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(waitOutThePackIntroMovie()) << "the first pack's intro movie ends";
    ASSERT_TRUE(runUntil(playable)) << "the first level starts";
    ASSERT_TRUE(tapWidget(Dadez::SCREEN_GAME_STORY, Dadez::Screen_Game::W_Pause));
    ASSERT_TRUE(reach(Dadez::SCREEN_MENU_OVERLAY)) << "the pause button opens the pause menu";
    save("pause");
    expectDrawn(Dadez::SCREEN_MENU_OVERLAY, kPauseSound, "the pause menu's sound switch");
    expectDrawn(Dadez::SCREEN_MENU_OVERLAY, kPauseMusic, "the pause menu's music switch");

    // The back key closes the pause menu and, during play, opens it again (the results screen
    // waits unseen above the level and hands the key on).
    backKey();
    ASSERT_TRUE(runUntil([] { return screenNamed(Dadez::SCREEN_MENU_OVERLAY) == nullptr; }, 120))
        << "the back key closes the pause menu";
    ASSERT_TRUE(runUntil(playable));
    backKey();
    EXPECT_TRUE(reach(Dadez::SCREEN_MENU_OVERLAY)) << "the back key during play opens the pause menu";
}

} // namespace
