// What the menus show a player on the desktop, read back from real frames of the Linux root
// (headless), in the languages the game speaks: the settings page's switch names keep a size one
// can read (French names wrap instead of shrinking), the languages page's and the pause menu's
// titles stay inside their panels, the pack card names its pack in the player's language, the
// trophy shelf has its title and the count of trophies earned, the collectibles shelf counts the
// stars won on bonus levels, subtitles stand out from their dark band, the level list's backdrop holds still
// without dark bands and shows its whole level across the view at its playing scale, and a game without a sound device says it plays silently (a player who asked
// for no sound output is not told) while nothing debug-like reaches standard output. Frames go to
// <build>/test-frames/menus_*.png.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Audio/StandInAudioSystem.h"
#include "Data/GameSettings.h"
#include "Flow/Notification.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "IO/DatabaseManager.h"
#include "LinuxRootSession.h"
#include "Screens/Menus/Screen_Languages.h"
#include "Screens/Menus/Screen_MainMenu_v2.h"
#include "Screens/Menus/Screen_Settings.h"
#include "Screens/Packs/Screen_Achievements.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "Screens/Play/Screen_Game.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "World/World.h"
#include "support/FrameCapture.h"

namespace
{

constexpr int kFirstPackRowId = 1;
constexpr int kCollectionCounter = 1;
constexpr int kLanguagesTitle = 12;
constexpr int kLanguagesPanel = 11;
constexpr int kPauseTitle = 100;
constexpr int kPausePanel = 2;

double luminance(const Dadez::Rgba8& p)
{
    return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
}

Orvel::GameScreen* screenNamed(unsigned int id)
{
    return Orvel::ScreenManager::getScreenWithName(id);
}

struct Box
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What a text adds to a frame inside a box: the pixels that differ with and without it, the rows
// and columns they span, and their brightness with the text and under it.
struct Ink
{
    int pixels = 0;
    int top = -1, bottom = -1, left = -1, right = -1;
    std::vector<double> inkBrightness;
    std::vector<double> underBrightness;

    int height() const { return pixels > 0 ? bottom - top + 1 : 0; }
    // How far the text moves the brightness of the pixels it covers, on average.
    double contrast() const
    {
        double sum = 0.0;
        for (size_t i = 0; i < inkBrightness.size(); ++i)
            sum += std::fabs(inkBrightness[i] - underBrightness[i]);
        return inkBrightness.empty() ? 0.0 : sum / static_cast<double>(inkBrightness.size());
    }
    // The brightness below which the given share of the values lies.
    static double quantile(std::vector<double> values, double share)
    {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
    }
};

Ink inkBetween(const TestSupport::FrameCapture& with, const TestSupport::FrameCapture& without, const Box& box)
{
    Ink ink;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
        {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            ++ink.pixels;
            ink.top = ink.top < 0 ? y : std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.inkBrightness.push_back(luminance(with.pixel(x, y)));
            ink.underBrightness.push_back(luminance(without.pixel(x, y)));
        }
    return ink;
}

class MenusRead : public FlowTest::LinuxRootSession
{
protected:
    void TearDown() override
    {
        FlowTest::LinuxRootSession::TearDown();
        unsetenv("LANGUAGE");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Orvel::TextManager::mCurrentLanguage = Orvel::ENGLISH_NTSC;
        Orvel::TextManager::mDictionary.clear();
        Orvel::TextManager::mSubtitles.clear();
    }

    // Starts the game on a desktop whose language list is the given one ("fr_FR:en").
    void startIn(const std::string& languages)
    {
        setenv("LANGUAGE", languages.c_str(), 1);
        start();
    }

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

    static Dadez::Screen_MainMenu_v2* mainMenu()
    {
        return dynamic_cast<Dadez::Screen_MainMenu_v2*>(screenNamed(Dadez::SCREEN_MAIN_MENU_V2));
    }

    bool reachMenu()
    {
        auto ready = []
        {
            const Dadez::Screen_MainMenu_v2* menu = mainMenu();
            return menu != nullptr && menu->widgetsLoaded() && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        return runUntil(ready);
    }

    static Dadez::Screen_WorldSelect_v2* chooser()
    {
        return dynamic_cast<Dadez::Screen_WorldSelect_v2*>(screenNamed(Dadez::SCREEN_WORLD_SELECT_V2));
    }

    // From the main menu to the pack chooser, as a player with a star from the first level goes.
    bool reachChooser()
    {
        if (!reachMenu())
            return false;
        if (!Orvel::DatabaseManager::queryDatabase(DadezConstants::PLAYER_DATABASE_KEY,
                                                   "UPDATE LevelInfo SET Stars = 1 WHERE Name = 'first_steps'"))
            return false;
        const Orvel::Widget* play = mainMenu()->widgets()->getWidget(kMenuPlayButton);
        if (play == nullptr)
            return false;
        tap(*play, mainMenu()->camera());
        auto ready = []
        {
            const Dadez::Screen_WorldSelect_v2* shown = chooser();
            return shown != nullptr && shown->widgetsLoaded() && !Orvel::ScreenManager::isTransitioning()
                && shown->camera() != nullptr;
        };
        if (!runUntil(ready))
            return false;
        runUntil([] { return false; }, 30);
        return true;
    }

    // Taps the first pack's card on the chooser and waits for its level list to settle over the
    // pack's level.
    bool openFirstPacksLevelList()
    {
        const Orvel::Widget* card
            = chooser()->mWidgetMgr->getWidget(kFirstPackRowId + Dadez::Screen_WorldSelect_v2::kCardOffset);
        if (card == nullptr)
            return false;
        tap(*card, chooser()->camera());
        auto listReady = []
        {
            const auto* list
                = dynamic_cast<Dadez::Screen_LevelSelect_Sandbox*>(screenNamed(Dadez::SCREEN_LEVEL_SELECT_SANDBOX));
            return list != nullptr && !list->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
        };
        if (!runUntil(listReady))
            return false;
        runUntil([] { return false; }, 60);
        return true;
    }

    // Taps one of the chooser's widgets (they live in the world its camera looks at).
    bool tapOnChooser(int id)
    {
        const Orvel::Widget* target = chooser() != nullptr ? chooser()->mWidgetMgr->getWidget(id) : nullptr;
        if (target == nullptr)
            return false;
        tap(*target, chooser()->camera());
        return true;
    }

    static Orvel::Widget* widget(unsigned int screenId, int widgetId)
    {
        Orvel::GameScreen* screen = screenNamed(screenId);
        return screen != nullptr && screen->mWidgetMgr != nullptr ? screen->mWidgetMgr->getWidget(widgetId) : nullptr;
    }

    static Orvel::Widget_Label* label(unsigned int screenId, int widgetId)
    {
        return dynamic_cast<Orvel::Widget_Label*>(widget(screenId, widgetId));
    }

    // The widget's box in the view: a screen with a camera shows its widgets' world through it.
    static Box boxInView(const Orvel::Widget& shown, const Orvel::Camera* camera)
    {
        Orvel::AABB box = shown.getAABB();
        if (camera != nullptr)
        {
            const Orvel::Vector2 shift = camera->getPosition() - Orvel::ScreenCoord::sScreenSize * 0.5f;
            box.mMin = box.mMin - shift;
            box.mMax = box.mMax - shift;
        }
        return {std::max(0, static_cast<int>(box.mMin.x)), std::max(0, static_cast<int>(box.mMin.y)),
                std::min(kWidth, static_cast<int>(std::ceil(box.mMax.x))),
                std::min(kHeight, static_cast<int>(std::ceil(box.mMax.y)))};
    }

    TestSupport::FrameCapture drawn()
    {
        redraw();
        return TestSupport::FrameCapture::read();
    }

    // The label's text in the frame: drawn as it is, then with a clear ink (nothing else of the
    // label moves), compared within the box.
    Ink textOf(Orvel::Widget_Label& shown, const Box& box)
    {
        const TestSupport::FrameCapture with = drawn();
        const Orvel::Color colour = shown.mTextColor;
        shown.mTextColor = Orvel::Color(0, 0, 0, 0);
        const TestSupport::FrameCapture without = drawn();
        shown.mTextColor = colour;
        return inkBetween(with, without, box);
    }

    Ink textOf(Orvel::Widget_Label& shown, const Orvel::Camera* camera = nullptr)
    {
        return textOf(shown, boxInView(shown, camera));
    }

    static std::string text(const char* id) { return Orvel::TextManager::getString(id); }

    static void save(const std::string& name) { TestSupport::FrameCapture::read().saveForInspection("menus_" + name); }
};

struct LanguageCase
{
    const char* desktop;     // the desktop's language list
    Orvel::Language spoken;  // the language the game then speaks
    const char* name;
};

const LanguageCase kLanguages[] = {
    {"en_US:en", Orvel::ENGLISH_NTSC, "english"},
    {"fr_FR:en", Orvel::FRENCH_NTSC, "french"},
    {"de_DE:en", Orvel::GERMAN, "german"},
    {"zh_CN:en", Orvel::CHINESE_SIMPLIFIED, "chinese_simplified"},
};

class MenusReadIn : public MenusRead, public ::testing::WithParamInterface<LanguageCase>
{
};

// A case's name, for the cases' tables below.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The settings page's switch names (sound, music, cloud, voices, subtitles): each line of a name is
// drawn at least 12 pixels high (the French cloud name, on one line, shrank to some 11 from the top
// of its capitals to the foot of its "g", its capitals to about 7), left of its switch and inside
// the panel.
TEST_P(MenusReadIn, TheSettingsSwitchNamesReadAtAFairSizeBesideTheirSwitches)
{
    startIn(GetParam().desktop);
    ASSERT_TRUE(reachMenu());
    ASSERT_EQ(Orvel::TextManager::mCurrentLanguage, GetParam().spoken);
    const Orvel::Widget* gear = mainMenu()->widgets()->getWidget(Dadez::Screen_MainMenu_v2::W_Settings);
    ASSERT_NE(gear, nullptr);
    tap(*gear, mainMenu()->camera());
    ASSERT_TRUE(reach(Dadez::SCREEN_SETTINGS)) << "the gear opens the settings";
    redraw();
    save(std::string("settings_") + GetParam().name);

    const Orvel::Widget* panel = widget(Dadez::SCREEN_SETTINGS, 1);
    ASSERT_NE(panel, nullptr);
    const Box panelBox = boxInView(*panel, nullptr);
    for (int id = Dadez::Screen_Settings::W_FirstName; id <= Dadez::Screen_Settings::W_LastName; ++id)
    {
        Orvel::Widget_Label* name = label(Dadez::SCREEN_SETTINGS, id);
        ASSERT_NE(name, nullptr) << id;
        const std::string shown = name->getText();
        SCOPED_TRACE(shown);
        const Orvel::Widget* toggle = widget(Dadez::SCREEN_SETTINGS, id - 100);
        ASSERT_NE(toggle, nullptr) << id;
        const Box toggleBox = boxInView(*toggle, nullptr);
        // Look from the panel's left edge to the switch, over the row's height and a little more.
        const Box nameBox = boxInView(*name, nullptr);
        const Ink ink = textOf(*name, Box{panelBox.x0, std::max(0, nameBox.y0 - 6), toggleBox.x0,
                                          std::min(kHeight, nameBox.y1 + 6)});
        ASSERT_GT(ink.pixels, 30) << "the name is not drawn";
        const int lines = 1 + static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
        EXPECT_LE(lines, 2);
        EXPECT_GE(ink.height() / lines, 12) << "a line of the name is " << ink.height() / lines << " pixels high";
        EXPECT_GT(ink.left, panelBox.x0 + 4) << "the name runs over the panel's edge";
        EXPECT_LT(ink.right, toggleBox.x0) << "the name runs under its switch";
    }
}

// The languages page's title and the pause menu's title (the level's name) stay inside their panels.
TEST_P(MenusReadIn, TheLanguagesPageAndThePauseMenuKeepTheirTitlesInsideTheirPanels)
{
    startIn(GetParam().desktop);
    ASSERT_TRUE(reachMenu());
    const Orvel::Widget* gear = mainMenu()->widgets()->getWidget(Dadez::Screen_MainMenu_v2::W_Settings);
    ASSERT_NE(gear, nullptr);
    tap(*gear, mainMenu()->camera());
    ASSERT_TRUE(reach(Dadez::SCREEN_SETTINGS));
    tap(*widget(Dadez::SCREEN_SETTINGS, Dadez::Screen_Settings::W_Languages), nullptr);
    ASSERT_TRUE(reach(Dadez::SCREEN_LANGUAGES)) << "the languages button opens the languages page";

    struct Titled
    {
        unsigned int screen;
        int title;
        int panel;
        const char* what;
    };
    auto expectInside = [this](const Titled& page)
    {
        SCOPED_TRACE(page.what);
        Orvel::Widget_Label* title = label(page.screen, page.title);
        const Orvel::Widget* panel = widget(page.screen, page.panel);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(panel, nullptr);
        ASSERT_FALSE(title->getText().empty());
        redraw();
        save(std::string(page.what) + "_" + GetParam().name);
        const Box panelBox = boxInView(*panel, nullptr);
        // The whole width of the view at the title's height: ink past the panel would show there.
        const Box titleBox = boxInView(*title, nullptr);
        const Ink ink = textOf(*title, Box{0, titleBox.y0, kWidth, titleBox.y1});
        ASSERT_GT(ink.pixels, 30) << "the title is not drawn";
        const int margin = (panelBox.x1 - panelBox.x0) / 20;
        EXPECT_GE(ink.left, panelBox.x0 + margin) << title->getText();
        EXPECT_LE(ink.right, panelBox.x1 - margin) << title->getText();
        EXPECT_GE(ink.height(), 10) << "the title is squeezed: " << title->getText();
    };
    expectInside({Dadez::SCREEN_LANGUAGES, kLanguagesTitle, kLanguagesPanel, "languages"});

    backKey();
    ASSERT_TRUE(reach(Dadez::SCREEN_SETTINGS));
    backKey();
    ASSERT_TRUE(reachMenu());
    // Into the first level, then its pause menu.
    const Orvel::Widget* play = mainMenu()->widgets()->getWidget(kMenuPlayButton);
    ASSERT_NE(play, nullptr);
    tap(*play, mainMenu()->camera());
    auto playable = []
    {
        auto* game = dynamic_cast<Dadez::Screen_Game*>(screenNamed(Dadez::SCREEN_GAME_STORY));
        if (game == nullptr || !game->finishedLoading())
            return false;
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(playable)) << "the play button starts the first level";
    tap(*widget(Dadez::SCREEN_GAME_STORY, Dadez::Screen_Game::W_Pause), nullptr);
    ASSERT_TRUE(reach(Dadez::SCREEN_MENU_OVERLAY)) << "the pause button opens the pause menu";
    expectInside({Dadez::SCREEN_MENU_OVERLAY, kPauseTitle, kPausePanel, "pause"});
}

// Each language's name (a picture, so the Chinese ones too) lies inside its button on the languages
// page: the pixels that change when the picture is hidden all fall in the button's box.
TEST_F(MenusRead, EachLanguageNameFitsItsButtonOnTheLanguagesPage)
{
    startIn("en_US:en");
    ASSERT_TRUE(reachMenu());
    const Orvel::Widget* gear = mainMenu()->widgets()->getWidget(Dadez::Screen_MainMenu_v2::W_Settings);
    ASSERT_NE(gear, nullptr);
    tap(*gear, mainMenu()->camera());
    ASSERT_TRUE(reach(Dadez::SCREEN_SETTINGS));
    tap(*widget(Dadez::SCREEN_SETTINGS, Dadez::Screen_Settings::W_Languages), nullptr);
    ASSERT_TRUE(reach(Dadez::SCREEN_LANGUAGES));
    save("languages_names");

    for (int i = 0; i < Dadez::GameSettings::mLanguageCount; ++i)
    {
        SCOPED_TRACE(i);
        Orvel::Widget* picture = widget(Dadez::SCREEN_LANGUAGES, Dadez::Screen_Languages::W_FirstPicture + i);
        const Orvel::Widget* button = widget(Dadez::SCREEN_LANGUAGES, Dadez::Screen_Languages::W_FirstButton + i);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(button, nullptr);
        const TestSupport::FrameCapture with = drawn();
        picture->setVisible(false);
        const TestSupport::FrameCapture without = drawn();
        picture->setVisible(true);
        const Ink name = inkBetween(with, without, Box{0, 0, kWidth, kHeight});
        ASSERT_GT(name.pixels, 30) << "the language's name is not drawn";
        const Box buttonBox = boxInView(*button, nullptr);
        EXPECT_GE(name.left, buttonBox.x0) << "the name runs out of its button on the left";
        EXPECT_LT(name.right, buttonBox.x1) << "the name runs out of its button on the right";
        EXPECT_GE(name.top, buttonBox.y0) << "the name runs out of its button at the top";
        EXPECT_LT(name.bottom, buttonBox.y1) << "the name runs out of its button at the bottom";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MenusReadIn, ::testing::ValuesIn(kLanguages), caseName<LanguageCase>);

struct CardCase
{
    const char* desktop;
    const char* title;
    const char* name;
    bool titleBarShown;
};

class MenusReadCard : public MenusRead, public ::testing::WithParamInterface<CardCase>
{
};

// Every pack card shows its own art, which names the pack in English. In English the title bar is
// hidden; in other languages it names the pack in the player's language over the art.
TEST_P(MenusReadCard, ThePackCardNamesItsPackInThePlayersLanguage)
{
    startIn(GetParam().desktop);
    ASSERT_TRUE(reachChooser());
    save(std::string("chooser_") + GetParam().name);
    Orvel::Widget_Label* titleBar = label(Dadez::SCREEN_WORLD_SELECT_V2,
                                          kFirstPackRowId + Dadez::Screen_WorldSelect_v2::kTitleBarOffset);
    ASSERT_NE(titleBar, nullptr) << "the card has no title bar";
    EXPECT_EQ(titleBar->isVisible(), GetParam().titleBarShown);
    EXPECT_EQ(titleBar->getText(), GetParam().title);
    if (GetParam().titleBarShown)
    {
        const Ink ink = textOf(*titleBar, chooser()->camera());
        EXPECT_GT(ink.pixels, 60) << "the card's title is not drawn";
    }
    Orvel::DatabaseIterator packs(DadezConstants::PLAYER_DATABASE_KEY,
                                  "SELECT ID, MainTexture FROM LevelPackInfo WHERE Hidden = 0 AND ID >= 0");
    int cards = 0;
    while (packs.next())
    {
        SCOPED_TRACE("pack " + std::to_string(packs.getIntAtIndex(0)));
        ++cards;
        EXPECT_EQ(packs.getStringAtIndex(1).rfind("titlecard_", 0), 0u) << "the card has no art of its own";
        EXPECT_NE(chooser()->mWidgetMgr->getWidget(packs.getIntAtIndex(0) + Dadez::Screen_WorldSelect_v2::kCardOffset),
                  nullptr);
    }
    EXPECT_GT(cards, 1);
}

const CardCase kCards[] = {
    {"en_US:en", "First Steps", "english", false},
    {"fr_FR:en", "Premiers pas", "french", true},
    {"zh_CN:en", "\xE7\xAC\xAC\xE4\xB8\x80\xE6\xAD\xA5", "chinese_simplified", true}, // 第一步
};

INSTANTIATE_TEST_SUITE_P(Languages, MenusReadCard, ::testing::ValuesIn(kCards), caseName<CardCase>);

// The trophy shelf shows its title and how many trophies are earned; the collectibles shelf counts
// the collectibles found of all there are (it read "0/0").
TEST_F(MenusRead, TheShelvesShowTheirTitleAndCounts)
{
    startIn("en_US:en");
    ASSERT_TRUE(reachChooser());
    ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(DadezConstants::PLAYER_DATABASE_KEY,
                                                      "UPDATE Achievements SET PercentComplete = 100 WHERE RowID = 1"));
    ASSERT_TRUE(tapOnChooser(Dadez::Screen_WorldSelect_v2::W_Achievements));
    ASSERT_TRUE(reach(Dadez::SCREEN_ACHIEVEMENTS)) << "the achievements button opens the trophy shelf";
    redraw();
    save("trophies");
    const int trophies
        = Orvel::DatabaseManager::numResults(DadezConstants::PLAYER_DATABASE_KEY, "ID", "Achievements", "");
    ASSERT_GT(trophies, 0);
    Orvel::Widget_Label* title = label(Dadez::SCREEN_ACHIEVEMENTS, Dadez::Screen_Achievements::W_Title);
    Orvel::Widget_Label* counter = label(Dadez::SCREEN_ACHIEVEMENTS, Dadez::Screen_Achievements::W_Counter);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(title->getText(), "Trophies");
    EXPECT_EQ(counter->getText(), "1/" + std::to_string(trophies));
    for (Orvel::Widget_Label* shown : {title, counter})
    {
        SCOPED_TRACE(shown->getText());
        const Ink ink = textOf(*shown);
        EXPECT_GT(ink.pixels, 40) << "no text is drawn";
        // The letters (light, in a dark outline) move the brightness of what lies under them well.
        EXPECT_GT(ink.contrast(), 60.0);
    }

    backKey();
    ASSERT_TRUE(runUntil([] { return chooser() != nullptr && !Orvel::ScreenManager::isTransitioning(); }));
    runUntil([] { return false; }, 30);
    ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(DadezConstants::PLAYER_DATABASE_KEY,
                                                      "UPDATE CollectibleInfo SET Unlocked = 1 WHERE ID = "
                                                      "(SELECT MIN(ID) FROM CollectibleInfo)"));
    ASSERT_TRUE(tapOnChooser(Dadez::Screen_WorldSelect_v2::W_Collectibles));
    ASSERT_TRUE(reach(Dadez::SCREEN_COLLECTION)) << "the collectibles button opens the collectibles shelf";
    redraw();
    save("collectibles");
    // The counter tells the stars won on bonus levels, of three for each bonus level.
    const int bonusLevels
        = Orvel::DatabaseManager::numResults(DadezConstants::PLAYER_DATABASE_KEY, "ID", "LevelInfo", "IsBonus = 1");
    ASSERT_GT(bonusLevels, 0);
    Orvel::Widget_Label* count = label(Dadez::SCREEN_COLLECTION, kCollectionCounter);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getText(), "0/" + std::to_string(3 * bonusLevels));
    EXPECT_GT(textOf(*count).pixels, 40) << "the count is not drawn";
}

// Subtitles in every speaker's colour read on their dark band: the letters' fill stands well above
// the band's brightness (dark blue on the dark band did not).
TEST_F(MenusRead, SubtitlesInEverySpeakersColourStandOutFromTheirBand)
{
    startIn("en_US:en");
    ASSERT_TRUE(reachMenu());
    runUntil([] { return false; }, 20);
    Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
    for (const char* speaker : {"Vexlerburg", "Major Halvard", "Brenck", "Tobble", "Odalise", "Anyone"})
    {
        SCOPED_TRACE(speaker);
        notices->showSubtitle("Dig the water free", 5.0f, Dadez::NotificationSingleton::speakerColour(speaker));
        runUntil([] { return false; }, 30); // the band has faded in
        Orvel::Widget_Label* subtitle = notices->subtitleLabel();
        ASSERT_NE(subtitle, nullptr);
        ASSERT_TRUE(subtitle->isVisible());
        redraw();
        save(std::string("subtitle_") + speaker);
        const Ink ink = textOf(*subtitle);
        ASSERT_GT(ink.pixels, 60) << "the subtitle is not drawn";
        const double fill = Ink::quantile(ink.inkBrightness, 0.9);
        const double band = Ink::quantile(ink.underBrightness, 0.5);
        EXPECT_GT(fill - band, 100.0) << "letters at " << fill << " on a band at " << band;
        notices->hideSubtitle();
        runUntil([notices] { return notices->subtitleHidden(); }, 120);
    }
}

// No sound device: the main menu tells the player once that the game plays silently. A player who
// set the dummy output chose silence and is not told. Nothing of the start reaches standard output
// as a debug line.
// The text's words, one space between each.
std::string words(const std::string& text)
{
    std::string joined;
    bool gap = false;
    for (const char c : text)
    {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
        {
            gap = !joined.empty();
            continue;
        }
        if (gap)
            joined += ' ';
        gap = false;
        joined += c;
    }
    return joined;
}

struct SoundCase
{
    const char* driver;
    bool told;
    const char* name;
};

class MenusReadSound : public MenusRead, public ::testing::WithParamInterface<SoundCase>
{
};

TEST_P(MenusReadSound, ThePlayerLearnsOfASilentGameOnlyWhenNoDeviceAnswers)
{
    // Sound through the desktop's audio kit, which opens the device SDL's driver offers.
    Dadez::StandInAudioSystem::registerWithEngine();
    Dadez::StandInAudioSystem::setDefaultOutput(Dadez::AudioOutputKind::Automatic);
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    testing::internal::CaptureStdout();
    startIn("en_US:en");
    const bool menu = reachMenu();
    Dadez::NotificationSingleton* notices = Dadez::NotificationSingleton::getInstancePtr();
    const std::string silent = words(text("NO_SOUND_DEVICE"));
    bool told = false;
    int inkOfNotice = 0;
    runUntil(
        [&]
        {
            const Dadez::Notification* shown = notices->noticeOnShow();
            // The notice wraps its text into lines: the words are compared.
            const std::string said
                = shown != nullptr && shown->getLabel() != nullptr ? words(shown->getLabel()->getText()) : "";
            if (said == silent && !told)
            {
                told = true;
                runUntil([] { return false; }, 40); // the notice has grown in
                save(std::string("silent_") + GetParam().name);
                inkOfNotice = textOf(*notices->noticeOnShow()->getLabel()).pixels;
            }
            return false;
        },
        240);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(menu);
    EXPECT_EQ(told, GetParam().told);
    if (GetParam().told)
    {
        EXPECT_GT(inkOfNotice, 60) << "the notice's text is not drawn";
    }
    EXPECT_EQ(out.find("PUSHNOTE"), std::string::npos) << out.substr(0, 2000);
}

const SoundCase kSounds[] = {
    {"dummy", false, "chosen_silence"},
    {"no_such_sound_driver", true, "no_device"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, MenusReadSound, ::testing::ValuesIn(kSounds), caseName<SoundCase>);

// The level list's backdrop (the pack's level, played behind it) stands still from one frame to
// the next and fills the view: no row of it is a dark band.
TEST_F(MenusRead, TheLevelListBackdropHoldsStillAndShowsNoDarkBand)
{
    startIn("en_US:en");
    ASSERT_TRUE(reachChooser());
    ASSERT_TRUE(openFirstPacksLevelList()) << "the card opens the level list";

    // Two frames in a row, each as the host draws it.
    frame();
    const TestSupport::FrameCapture first = TestSupport::FrameCapture::read();
    first.saveForInspection("menus_level_list_1");
    frame();
    const TestSupport::FrameCapture second = TestSupport::FrameCapture::read();
    second.saveForInspection("menus_level_list_2");

    // The backdrop holds still: the rows of the frame match their rows in the next frame (a jump
    // moves them all).
    int movedRows = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        int differing = 0;
        for (int x = 0; x < kWidth; ++x)
            differing += TestSupport::colourNear(first.pixel(x, y), second.pixel(x, y), 24) ? 0 : 1;
        movedRows += differing > kWidth / 2 ? 1 : 0;
    }
    EXPECT_LT(movedRows, kHeight / 20) << movedRows << " rows changed between two frames";

    // No dark band: no run of ten rows or more each a quarter dark (the outlines of the buttons
    // make single dark rows; what lay outside the level made bands of some forty).
    constexpr int kBandRows = 10;
    for (const TestSupport::FrameCapture* shot : {&first, &second})
    {
        int run = 0;
        int longest = 0;
        int longestEnd = -1;
        for (int y = 0; y < kHeight; ++y)
        {
            int dark = 0;
            for (int x = 0; x < kWidth; ++x)
                dark += luminance(shot->pixel(x, y)) < 60.0 ? 1 : 0;
            run = dark >= kWidth / 4 ? run + 1 : 0;
            if (run > longest)
            {
                longest = run;
                longestEnd = y;
            }
        }
        EXPECT_LT(longest, kBandRows) << "a dark band of " << longest << " rows ends at row " << longestEnd;
    }
}

// The level list's backdrop is the pack's level shown once across the view at the scale it is played
// at, not blown up with its sides cut off: the level's sides are the view's sides, its floor the
// view's foot and its top inside the view; down both edges of the frame runs the level's grey rock
// wall, from the level's top to its floor.
TEST_F(MenusRead, TheLevelListBackdropShowsItsWholeLevelAcrossTheView)
{
    startIn("en_US:en");
    ASSERT_TRUE(reachChooser());
    ASSERT_TRUE(openFirstPacksLevelList()) << "the card opens the level list";
    const auto* level = dynamic_cast<const Dadez::Screen_Game*>(screenNamed(Dadez::SCREEN_GAME_STORY));
    ASSERT_NE(level, nullptr) << "the pack's level plays behind the list";
    ASSERT_NE(level->getWorld(), nullptr);
    const Orvel::AABB& bounds = level->getWorld()->mLevelBounds;
    const Orvel::Vector2 topLeft = level->worldToScreen(Orvel::Vector2(bounds.mMin.x, bounds.mMax.y));
    const Orvel::Vector2 bottomRight = level->worldToScreen(Orvel::Vector2(bounds.mMax.x, bounds.mMin.y));
    EXPECT_NEAR(topLeft.x, 0.0f, 1.0f) << "the level's left side on the view's";
    EXPECT_NEAR(bottomRight.x, float(kWidth), 1.0f) << "the level's right side on the view's";
    EXPECT_NEAR(bottomRight.y, float(kHeight), 1.0f) << "the level's floor on the view's foot";
    EXPECT_GE(topLeft.y, 0.0f) << "the level's top inside the view";

    redraw();
    const TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
    auto rock = [](const Dadez::Rgba8& c)
    {
        return std::abs(int(c.r) - int(c.g)) < 16 && std::abs(int(c.g) - int(c.b)) < 20 && c.r > 90 && c.r < 210;
    };
    const int first = std::max(0, static_cast<int>(topLeft.y) + 4);
    const int last = std::min(kHeight, static_cast<int>(bottomRight.y) - 4);
    ASSERT_GT(last - first, kHeight / 4) << "the level takes a good part of the view's height";
    for (const int x : {2, kWidth - 3})
    {
        int rockRows = 0;
        for (int y = first; y < last; ++y)
            rockRows += rock(frame.pixel(x, y)) ? 1 : 0;
        EXPECT_GT(rockRows, (last - first) * 4 / 5) << "the level's rock wall down column " << x;
    }
}

} // namespace
