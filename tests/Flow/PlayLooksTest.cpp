// What a player reads over the levels, from real frames of the Linux root (headless, text tables and
// fonts loaded): the hint tooltip's text reads on its dark box; after "Next" the title card's box
// only shows with its title, which reads on it; on a bonus level the time label leaves the third
// star slot free; the challenge panels lay out their texts and buttons as the panels' templates
// ask and their titles read. Frames go to <build>/test-frames/play_*.png.
#include <algorithm>
#include <string>

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontManager.h"
#include "LinuxRootSession.h"
#include "Screens/Packs/Screen_Challenges.h"
#include "Screens/Packs/Screen_WorldSelect_v2.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Text/TextManager.h"
#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "Widgets/Widget_PushButton.h"
#include "Widgets/Widget_ToolTip.h"
#include "World/World.h"
#include "support/FrameCapture.h"
#include "support/InkContrast.h"

namespace
{

constexpr int kResultsNextButton = 203;
constexpr int kResultsTotalScore = 153;
constexpr int kCollectiblesHotDog = 9999;
constexpr int kBonusIntroVeil = Dadez::Screen_Game::W_BonusIntro;

TestSupport::PixelBox boxOf(const Orvel::Widget& widget)
{
    const Orvel::AABB box = widget.getAABB();
    return {static_cast<int>(box.mMin.x), static_cast<int>(box.mMin.y), static_cast<int>(box.mMax.x) + 1,
            static_cast<int>(box.mMax.y) + 1};
}

class PlayLooks : public FlowTest::LinuxRootSession
{
protected:
    // The frame as drawn now. The floating portal shows the scene texture of the frame before, so
    // the frame is drawn twice.
    TestSupport::FrameCapture drawn()
    {
        redraw();
        redraw();
        return TestSupport::FrameCapture::read();
    }

    // How the label's text reads on what lies behind it in the frame drawn now.
    TestSupport::InkReading inkOf(Orvel::Widget_Label& label)
    {
        const TestSupport::FrameCapture with = drawn();
        const std::string text = label.getText();
        label.setText("");
        const TestSupport::FrameCapture without = drawn();
        label.setText(text);
        return TestSupport::readInk(with, without, boxOf(label));
    }

    static Dadez::Screen_ResultsPortal* results()
    {
        return dynamic_cast<Dadez::Screen_ResultsPortal*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL));
    }

    static Dadez::Screen_Game* game()
    {
        return dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
    }

    bool reachMenu()
    {
        auto ready = []
        {
            const auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
                Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
            return menu != nullptr && menu->widgetsLoaded() && menu->state() == Dadez::Screen_MainMenu_v2::MENU_STATE_PAGES
                && !Orvel::ScreenManager::isTransitioning();
        };
        return runUntil(ready);
    }

    static bool settledOn(unsigned int id)
    {
        const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
        return top != nullptr && top->mScreenName == id && top->mWidgetMgr != nullptr
            && !Orvel::ScreenManager::isTransitioning();
    }
};

} // namespace

// The hint tooltip ("Stuck? Try a hint!") offered after an idle spell reads on its dark box.
TEST_F(PlayLooks, TheHintTooltipReadsOnItsBox)
{
    Dadez::Screen_Game* level = playableFirstLevel();
    ASSERT_NE(level, nullptr);
    auto* tooltip
        = dynamic_cast<Dadez::Widget_ToolTip*>(level->mWidgetMgr->getWidget(Dadez::Screen_Game::W_HintTooltip));
    ASSERT_NE(tooltip, nullptr);
    const Orvel::Widget* hint = level->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Hint);
    ASSERT_TRUE(hint != nullptr && hint->isVisible()) << "the first level offers its hint";
    ASSERT_TRUE(runUntil([level] { return level->mTitleTimer <= 0.0f; }, 60 * 10)) << "the title card ends";
    level->mIdleTime = 14.5f; // nearly the idle spell after which the tooltip comes
    ASSERT_TRUE(runUntil([tooltip] { return tooltip->isVisible(); }, 120)) << "the tooltip is offered";
    runUntil([] { return false; }, 10);
    drawn().saveForInspection("play_hint_tooltip");
    EXPECT_EQ(tooltip->getText(), Orvel::TextManager::getString("HINT_TOOLTIP"));
    const TestSupport::InkReading ink = inkOf(*tooltip);
    EXPECT_GT(ink.pixels, 40) << "the tooltip's text is not drawn";
    EXPECT_GE(ink.contrast, TestSupport::kReadableContrast) << "the tooltip's text does not read on its box";
}

// After "Next" on the results the next level's title card runs its longer time: its dark box never
// shows without its title, and the title reads on it.
TEST_F(PlayLooks, AfterNextTheTitleCardsBoxShowsOnlyWithItsTitle)
{
    Dadez::Screen_Game* level = playableFirstLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(drawSolution(*level, "first_steps"));
    auto shown = []
    {
        const Dadez::Screen_ResultsPortal* screen = results();
        if (screen == nullptr || !screen->isScoreShown() || !screen->mWidgetMgr->mActive)
            return false;
        const Orvel::Widget* total = screen->mWidgetMgr->getWidget(kResultsTotalScore);
        return total != nullptr && total->isVisible();
    };
    ASSERT_TRUE(runUntil(shown, 60 * 60)) << "the level is won";
    runUntil([] { return false; }, 60);
    const Orvel::Widget* next = results()->mWidgetMgr->getWidget(kResultsNextButton);
    ASSERT_TRUE(next != nullptr && next->isVisible());
    tap(*next, nullptr);
    ASSERT_TRUE(runUntil([] { return game() != nullptr && game()->mTitleTimer > 0.0f && game()->finishedLoading(); },
                         60 * 20))
        << "the next level's title card starts";
    auto* box = dynamic_cast<Orvel::Widget_Label*>(game()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_TitleCompanion));
    auto* title = dynamic_cast<Orvel::Widget_Label*>(game()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Title));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(title, nullptr);
    bool titleRead = false;
    int samples = 0;
    while (game()->mTitleTimer > 0.0f && samples < 60)
    {
        runUntil([] { return false; }, 6);
        ++samples;
        if (!box->isVisible())
            continue;
        SCOPED_TRACE("title time left " + std::to_string(game()->mTitleTimer));
        // The box fades with its title: it is never more opaque than the title's text.
        EXPECT_LE(box->mBackgroundColor.a, title->mTextColor.a) << "the title card's box shows without its title";
        EXPECT_TRUE(box->_hasTexture(0)) << "the box has no picture to fade";
        if (title->mTextColor.a < 255)
            continue;
        const TestSupport::InkReading titleInk = inkOf(*title);
        if (titleInk.pixels > 20 && titleInk.contrast >= TestSupport::kReadableContrast)
        {
            drawn().saveForInspection("play_title_after_next");
            titleRead = true;
            break; // the box showed only with its title up to here, and now the title reads on it
        }
    }
    EXPECT_GT(samples, 3);
    EXPECT_TRUE(titleRead) << "the title never read on its box";
}

// On a bonus level the time label sits clear of the three star slots: none of their pixels changes
// when it is drawn.
TEST_F(PlayLooks, OnABonusLevelTheTimeLabelLeavesTheStarSlotsFree)
{
    start();
    ASSERT_TRUE(reachMenu());
    auto* menu = dynamic_cast<Dadez::Screen_MainMenu_v2*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2));
    const Orvel::Widget* play = menu->widgets()->getWidget(kMenuPlayButton);
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(DadezConstants::PLAYER_DATABASE_KEY,
                                                      "UPDATE LevelInfo SET Stars = 1 WHERE Name = 'first_steps'"));
    tap(*play, menu->camera());
    ASSERT_TRUE(runUntil([] { return settledOn(Dadez::SCREEN_WORLD_SELECT_V2); })) << "the pack chooser";
    runUntil([] { return false; }, 30);
    auto* chooser = dynamic_cast<Dadez::Screen_WorldSelect_v2*>(Orvel::ScreenManager::peekTop());
    ASSERT_NE(chooser, nullptr);
    tap(*chooser->mWidgetMgr->getWidget(Dadez::Screen_WorldSelect_v2::W_Collectibles), chooser->camera());
    ASSERT_TRUE(runUntil([] { return settledOn(Dadez::SCREEN_COLLECTION); })) << "the collectibles";
    runUntil([] { return false; }, 30);
    const Orvel::Widget* hotDog = Orvel::ScreenManager::peekTop()->mWidgetMgr->getWidget(kCollectiblesHotDog);
    ASSERT_TRUE(hotDog != nullptr && hotDog->isVisible());
    tap(*hotDog, nullptr);
    ASSERT_TRUE(runUntil([] { return game() != nullptr && game()->finishedLoading() && game()->isBonusLevel(); },
                         60 * 20))
        << "the bonus level starts";
    Orvel::Widget* time = game()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_BonusTime);
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(runUntil([time] { return time->isVisible(); }, 120));
    // The intro's veil lifts and the countdown runs out: the player reads the time over the level.
    const Orvel::Widget* veil = game()->mWidgetMgr->getWidget(kBonusIntroVeil);
    ASSERT_NE(veil, nullptr);
    ASSERT_TRUE(runUntil([veil] { return !veil->isVisible(); }, 60 * 10)) << "the bonus intro ends";
    runUntil([] { return false; }, 10);
    const TestSupport::FrameCapture with = drawn();
    with.saveForInspection("play_bonus_time");
    time->setVisible(false);
    const TestSupport::FrameCapture without = drawn();
    time->setVisible(true);
    for (int slot : {100, 101, 102})
    {
        SCOPED_TRACE("star slot " + std::to_string(slot));
        const Orvel::Widget* star = game()->mWidgetMgr->getWidget(slot);
        ASSERT_NE(star, nullptr);
        EXPECT_FALSE(star->getAABB().intersects(time->getAABB())) << "the time label lies over the slot";
        EXPECT_EQ(TestSupport::readInk(with, without, boxOf(*star)).pixels, 0) << "the time label is drawn over it";
    }
    auto* label = dynamic_cast<Orvel::Widget_Label*>(time);
    ASSERT_NE(label, nullptr);
    EXPECT_GE(inkOf(*label).contrast, TestSupport::kReadableContrast) << "the time does not read";
}

// The challenge panels: numbers and status centred, titles left-aligned in the "normal" font and the
// first title's colour, the level buttons' text inside the middle of the button (its text area), and
// every title reads on its panel.
TEST_F(PlayLooks, TheChallengePanelsLayOutTheirTextsAsTheirTemplatesAsk)
{
    start();
    ASSERT_TRUE(reachMenu());
    Dadez::GameSettings::currentStoryline = 1002;
    Dadez::ScreenSettings::goChallenges(0);
    ASSERT_TRUE(runUntil([] { return settledOn(Dadez::SCREEN_CHALLENGES); }, 600)) << "the challenges";
    runUntil([] { return false; }, 60);
    Orvel::WidgetManager* widgets = Orvel::ScreenManager::peekTop()->mWidgetMgr;
    drawn().saveForInspection("play_challenges");
    Orvel::BitmapFont* normal = Orvel::FontManager::getInstancePtr()->getFont("normal");
    Orvel::BitmapFont* outlined = Orvel::FontManager::getInstancePtr()->getFont("outlined");
    const auto* firstTitle = dynamic_cast<Orvel::Widget_Label*>(widgets->getWidget(8300));
    ASSERT_NE(firstTitle, nullptr);
    int titles = 0;
    for (int id = 8300; id < 8330; ++id)
    {
        auto* title = dynamic_cast<Orvel::Widget_Label*>(widgets->getWidget(id));
        if (title == nullptr || !title->isVisible())
            continue;
        SCOPED_TRACE("title " + std::to_string(id));
        ++titles;
        EXPECT_EQ(title->getFont(), normal);
        EXPECT_EQ(title->mHAlign, Orvel::Widget_Label::HA_LEFT);
        EXPECT_EQ(title->mTextColor, firstTitle->mTextColor);
        if (title->getAABB().mMax.y < static_cast<float>(kHeight))
            EXPECT_GE(inkOf(*title).contrast, TestSupport::kReadableContrast) << "the title does not read";
    }
    EXPECT_GE(titles, 3);
    for (int id : {8200, 8400})
    {
        auto* label = dynamic_cast<Orvel::Widget_Label*>(widgets->getWidget(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->getFont(), normal) << id;
        EXPECT_EQ(label->mHAlign, Orvel::Widget_Label::HA_CENTER) << id;
    }
    for (int id = 8600; id < 8603; ++id)
    {
        auto* button = dynamic_cast<Orvel::Widget_PushButton*>(widgets->getWidget(id));
        ASSERT_NE(button, nullptr) << id;
        SCOPED_TRACE("level button " + std::to_string(id));
        EXPECT_EQ(button->getFont(), outlined);
        EXPECT_FALSE(button->mReactOnDown);
        const Orvel::Vector2 size = button->getSize();
        const Orvel::Vector2 text = outlined->measureString(button->mText, button->mTextScale);
        EXPECT_LE(text.x, 0.525f * size.x + 0.5f) << "the text is wider than the button's text area";
        EXPECT_LE(text.y, 0.675f * size.y + 0.5f) << "the text is taller than the button's text area";
    }
}
