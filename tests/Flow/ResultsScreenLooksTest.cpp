// The results screen as a player meets it after winning the first level, headless: the frame is read
// back and the widgets hidden one at a time to see what each one draws. The share button shows its
// picture (not a blank panel), the stars stand in front of the portal scene's backdrop and its sun
// stays clear of them, and the back key leaves for the level list as the back-arrow button does.
// On the second character's goal the wompels' creatures stand upright.
// The frame is saved to <build>/test-frames/results_won.png.
#include <algorithm>
#include <string>

#include "Flow/ScreenTypes.h"
#include "Graphics/Sprites/Sprite.h"
#include "Math/ScreenCoord.h"
#include "CreatureShape.h"
#include "LinuxRootSession.h"
#include "Objects/Star.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Text/TextManager.h"
#include "Widgets/Widget_Label.h"
#include "World/GameState.h"
#include "World/World.h"
#include "Widgets/WidgetManager.h"
#include "support/FrameCapture.h"

namespace
{

constexpr int kBackdrop = 10;
constexpr int kShareButton = 175;
constexpr int kStarPlaces[] = {120, 121, 122};
constexpr int kTotalScoreLabel = 153;
constexpr int kTimeUsedLabel = 1001;
// The star seed's creature among its foreground sprites.
constexpr int kCreatureSprite = 2;

Dadez::Screen_ResultsPortal* results()
{
    return dynamic_cast<Dadez::Screen_ResultsPortal*>(
        Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL));
}

// A square of pixels around a point of the view, clipped to the frame.
struct Patch
{
    int x0, y0, x1, y1;

    static Patch around(const Orvel::Vector2& centre, int half, const TestSupport::FrameCapture& frame)
    {
        return {std::max(0, static_cast<int>(centre.x) - half), std::max(0, static_cast<int>(centre.y) - half),
                std::min(frame.width(), static_cast<int>(centre.x) + half),
                std::min(frame.height(), static_cast<int>(centre.y) + half)};
    }

    static Patch of(const Orvel::AABB& box, const TestSupport::FrameCapture& frame)
    {
        return {std::max(0, static_cast<int>(box.mMin.x)), std::max(0, static_cast<int>(box.mMin.y)),
                std::min(frame.width(), static_cast<int>(box.mMax.x)),
                std::min(frame.height(), static_cast<int>(box.mMax.y))};
    }

    template <typename Test>
    int count(const TestSupport::FrameCapture& frame, Test test) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(frame.pixel(x, y), x, y))
                    ++n;
        return n;
    }

    int area() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
};

class ResultsScreenLooks : public FlowTest::LinuxRootSession
{
protected:
    // Wins the first level as a new player and waits for the results with their buttons awake. The
    // goal preset is the one the results ask the play screen for once the level is over.
    void winFirstLevel(Dadez::GameState::StatePreset preset = Dadez::GameState::SP_MainCharacter)
    {
        Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
        ASSERT_NE(game, nullptr) << "the first level starts";
        auto playable = [game]
        {
            const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
            return pause != nullptr && pause->isEnabled() && game->getWorld()->mTouchesAllowed;
        };
        ASSERT_TRUE(runUntil(playable)) << "the level's intro ends";
        ASSERT_TRUE(drawSolution(*game, "first_steps"));
        game->getWorld()->mGameState->mPreset = preset;
        auto shown = []
        {
            const Dadez::Screen_ResultsPortal* screen = results();
            if (screen == nullptr || !screen->isScoreShown() || !screen->mWidgetMgr->mActive)
                return false;
            const Orvel::Widget* total = screen->mWidgetMgr->getWidget(kTotalScoreLabel);
            return total != nullptr && total->isVisible();
        };
        ASSERT_TRUE(runUntil(shown, 60 * 60)) << "the level is won and the results show it";
        // The score's bounces settle.
        runUntil([] { return false; }, 60);
    }

    // The frame as drawn now, and as drawn with the widget hidden. The portal shows the scene
    // texture of the frame before, so each state is drawn twice.
    void settledRedraw()
    {
        redraw();
        redraw();
    }

    std::pair<TestSupport::FrameCapture, TestSupport::FrameCapture> withAndWithout(Orvel::Widget& widget)
    {
        settledRedraw();
        TestSupport::FrameCapture with = TestSupport::FrameCapture::read();
        widget.setVisible(false);
        settledRedraw();
        TestSupport::FrameCapture without = TestSupport::FrameCapture::read();
        widget.setVisible(true);
        settledRedraw();
        return {std::move(with), std::move(without)};
    }
};

TEST_F(ResultsScreenLooks, AfterAWinTheShareButtonAndTheStarsShowAndTheBackKeyLeadsToTheLevelList)
{
    winFirstLevel();
    if (HasFatalFailure())
        return;
    Dadez::Screen_ResultsPortal* screen = results();
    settledRedraw();
    TestSupport::FrameCapture::read().saveForInspection("results_won");

    // The share button (shown while the player has not allowed posting) shows its sky-blue picture
    // with its linked dots, not a blank cream panel.
    Orvel::Widget* share = screen->mWidgetMgr->getWidget(kShareButton);
    ASSERT_NE(share, nullptr);
    if (share->isVisible())
    {
        const auto frames = withAndWithout(*share);
        const TestSupport::FrameCapture& with = frames.first;
        const TestSupport::FrameCapture& without = frames.second;
        const Patch box = Patch::of(share->getAABB(), with);
        ASSERT_GT(box.area(), 0);
        const int changed
            = box.count(with, [&without](Dadez::Rgba8 seen, int x, int y) { return !(seen == without.pixel(x, y)); });
        EXPECT_GT(changed, box.area() / 3) << "the share button is drawn";
        const int sky = box.count(with, [](Dadez::Rgba8 seen, int, int) { return seen.b > seen.r + 60; });
        EXPECT_GT(sky, box.area() / 5) << "the share button shows its picture, not a blank panel";
    }

    // The stars stand in front of the backdrop, and the backdrop's sun stays clear of them: where
    // the backdrop shows around a star (the pixels that change when it is hidden) it is sky, not sun.
    Orvel::Widget* backdrop = screen->mWidgetMgr->getWidget(kBackdrop);
    ASSERT_NE(backdrop, nullptr);
    ASSERT_GE(screen->getStarsShown(), 3);
    {
        const auto frames = withAndWithout(*backdrop);
        const TestSupport::FrameCapture& with = frames.first;
        const TestSupport::FrameCapture& without = frames.second;
        const int halfStar = static_cast<int>(Orvel::ScreenCoord::sScreenSize.x * 0.125f);
        for (const int place : kStarPlaces)
        {
            const Orvel::Widget* star = screen->mWidgetMgr->getWidget(place);
            ASSERT_NE(star, nullptr);
            const Patch box = Patch::around(star->getWorldPosition2D(), halfStar, with);
            ASSERT_GT(box.area(), 0);
            const int middleChanged
                = Patch::around(star->getWorldPosition2D(), 6, with)
                      .count(with,
                             [&without](Dadez::Rgba8 seen, int x, int y) { return !(seen == without.pixel(x, y)); });
            EXPECT_EQ(middleChanged, 0) << "the backdrop shows through star " << place;
            const int sun
                = box.count(with,
                            [&without](Dadez::Rgba8 seen, int x, int y)
                            { return !(seen == without.pixel(x, y)) && seen.r > 200 && seen.g > 150 && seen.b < 120; });
            EXPECT_EQ(sun, 0) << "the backdrop's sun shows around star " << place;
        }
    }

    // The back key does what the back-arrow button does: to the pack's level list.
    backKey();
    auto listReady = []
    {
        const auto* list = dynamic_cast<Dadez::Screen_LevelSelect_Sandbox*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_LEVEL_SELECT_SANDBOX));
        return list != nullptr && !list->buttonInfo().empty() && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(listReady)) << "the back key on the results leads to the level list";
    EXPECT_EQ(results(), nullptr);
}

// On the second character's goal the results show the wompel's star seeds, and each creature stands
// upright as it does in a level: its two pointed ears at the top, beside its head's middle, its
// round chin at the bottom, and its pale green belly below its middle.
TEST_F(ResultsScreenLooks, TheWompelsOnTheResultsStandUpright)
{
    winFirstLevel(Dadez::GameState::SP_SecondCharacter);
    if (HasFatalFailure())
        return;
    Dadez::Screen_ResultsPortal* screen = results();
    ASSERT_GE(screen->getStarsShown(), 3);
    const int halfStar = static_cast<int>(Orvel::ScreenCoord::sScreenSize.x * 0.125f);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE("star " + std::to_string(i));
        const Dadez::StarSeed* star = screen->getStar(i);
        ASSERT_NE(star, nullptr);
        ASSERT_EQ(star->getFileName(), "/Dadez/Objects/wompel_star.hs");
        Orvel::Sprite* creature = star->getForegroundSprite(kCreatureSprite);
        ASSERT_NE(creature, nullptr);
        settledRedraw();
        const TestSupport::FrameCapture with = TestSupport::FrameCapture::read();
        creature->setVisible(false);
        settledRedraw();
        const TestSupport::FrameCapture without = TestSupport::FrameCapture::read();
        creature->setVisible(true);

        // The belly's pale green over the creature's cream: green above red.
        const Patch box = Patch::around(star->getWorldPosition2D(), halfStar, with);
        const FlowTest::CreatureShape shape
            = FlowTest::CreatureShape::between(with, without, box.x0, box.y0, box.x1, box.y1,
                                               [](Dadez::Rgba8 seen) { return int(seen.g) > int(seen.r) + 3; });
        ASSERT_GT(shape.height(), 20) << "the creature is drawn";
        // The ears alone reach the top rows: none of their pixels lies at the head's middle. The
        // bottom rows are the chin, around the middle.
        const int band = std::max(2, shape.height() / 14);
        const float reach = static_cast<float>(shape.height()) * 0.06f;
        EXPECT_EQ(shape.middleShareOfRows(shape.top, shape.top + band - 1, reach), 0.0) << "ears at the top";
        EXPECT_GT(shape.middleShareOfRows(shape.bottom - band + 1, shape.bottom, reach), 0.2) << "chin at the bottom";
        ASSERT_GT(shape.bellyPixels, 50) << "the belly shows";
        EXPECT_GT(shape.bellyY, shape.middleY()) << "the belly below the middle";
    }
}

// After a first win the results say "new best" once (the score message, not the notices row too),
// show the time the level took, and no button of the level below (its restart, pause and hint)
// is drawn over the full-screen results.
TEST_F(ResultsScreenLooks, AfterAFirstWinTheResultsSayNewBestOnceShowTheTimeAndNoLevelButton)
{
    winFirstLevel();
    if (HasFatalFailure())
        return;
    Dadez::Screen_ResultsPortal* screen = results();
    // Every notice has had its turn.
    runUntil([] { return false; }, 240);
    // A first win is a new best; one that scores all there is says so with the top score's words.
    const std::string newBest = Orvel::TextManager::getString("HI_SCORE");
    const std::string maxScore = Orvel::TextManager::getString("MAX_SCORE");
    int saidNewBest = 0;
    for (int id : {160, 170, 181})
        if (const auto* label = dynamic_cast<const Orvel::Widget_Label*>(screen->mWidgetMgr->getWidget(id)))
            if (label->isVisible() && (label->getText() == newBest || label->getText() == maxScore))
                ++saidNewBest;
    EXPECT_EQ(saidNewBest, 1) << "\"" << newBest << "\" is said once";

    const auto* time = dynamic_cast<const Orvel::Widget_Label*>(screen->mWidgetMgr->getWidget(kTimeUsedLabel));
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->isVisible());
    EXPECT_NE(time->getText().find(':'), std::string::npos) << "the time reads \"" << time->getText() << "\"";

    auto* game = dynamic_cast<Dadez::Screen_Game*>(Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_GAME_STORY));
    ASSERT_NE(game, nullptr);
    for (int id : {Dadez::Screen_Game::W_Retry, Dadez::Screen_Game::W_Pause, Dadez::Screen_Game::W_Hint})
    {
        Orvel::Widget* button = game->mWidgetMgr->getWidget(id);
        if (button == nullptr || !button->isVisible())
            continue;
        const auto frames = withAndWithout(*button);
        const Patch box = Patch::of(button->getAABB(), frames.first);
        const int changed = box.count(frames.first, [&frames](Dadez::Rgba8 seen, int x, int y)
                                      { return !(seen == frames.second.pixel(x, y)); });
        EXPECT_EQ(changed, 0) << "the level's button " << id << " is drawn over the results";
    }
}

// While the portal grows over the won level into the results (the success payoff, then the growth
// to the whole screen), what the results screen draws of its own (its texts, buttons, stars and
// clock) shows only inside the disc: around the disc each frame is the level's alone. The tutorial
// hand, which the win fades in again, stays under the portal: hiding it changes no pixel.
TEST_F(ResultsScreenLooks, WhileThePortalGrowsItsTextsStayInsideTheDiscAndTheHandUnderIt)
{
    Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
    ASSERT_NE(game, nullptr) << "the first level starts";
    auto playable = [game]
    {
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && game->getWorld()->mTouchesAllowed;
    };
    ASSERT_TRUE(runUntil(playable)) << "the level's intro ends";
    Dadez::Screen_ResultsPortal* screen = results();
    ASSERT_NE(screen, nullptr);
    const Orvel::SharedPtr<Dadez::FloatingPortal> portal = screen->getPortal();
    ASSERT_TRUE(portal->isOverWorld());
    ASSERT_TRUE(drawSolution(*game, "first_steps"));
    ASSERT_TRUE(runUntil([&portal] { return !portal->isOverWorld(); }, 60 * 30)) << "the level is won";
    Orvel::Widget* hand = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_TutorialHand0);
    ASSERT_NE(hand, nullptr);

    constexpr int kWaterNoise = 32; // the first level's water: tens of pixels at most
    const float width = Orvel::ScreenCoord::sScreenSize.x;
    int framesSeen = 0;
    int framesWithTextBeyondTheDisc = 0;
    int framesWithTheHand = 0;
    bool savedOne = false;
    while (!portal->coversScreenAtSceneSize() && framesSeen < 60 * 20 && !HasFailure())
    {
        frame();
        ++framesSeen;
        redraw();
        const TestSupport::FrameCapture shown = TestSupport::FrameCapture::read();
        const Orvel::Vector2 centre = portal->getPosition();
        const float radius = portal->getScale() * width + 2.0f;
        auto beyondTheDisc = [&centre, radius](float x, float y)
        { return (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y) > radius * radius; };

        // The results screen's texts and buttons that stand, at least in part, beyond the disc now:
        // without the disc's clip they would show over the level.
        for (const Orvel::Widget* widget : screen->mWidgetMgr->getWidgetsInWalkOrder())
        {
            const Orvel::AABB box = widget->getAABB();
            if (widget->isVisible() && widget->getLayer() >= 100 && widget->getLayer() <= 1000
                && box.mMax.x > box.mMin.x
                && (beyondTheDisc(box.mMin.x, box.mMin.y) || beyondTheDisc(box.mMax.x, box.mMax.y)))
            {
                ++framesWithTextBeyondTheDisc;
                if (!savedOne)
                    shown.saveForInspection("results_growing");
                savedOne = true;
                break;
            }
        }

        // The level's water is not drawn alike in two draws of one frame: pixels that differ between
        // the frame's own draws are left out of the comparisons, and a few more of its pixels (the
        // water's noise) are let pass; a text or the hand is hundreds of pixels.
        redraw();
        const TestSupport::FrameCapture shownAgain = TestSupport::FrameCapture::read();
        screen->setVisible(false);
        redraw();
        const TestSupport::FrameCapture levelAlone = TestSupport::FrameCapture::read();
        screen->setVisible(true);
        const bool handShown = hand->isVisible();
        hand->setVisible(false);
        redraw();
        const TestSupport::FrameCapture withoutHand = TestSupport::FrameCapture::read();
        hand->setVisible(handShown);
        redraw();
        const TestSupport::FrameCapture shownLast = TestSupport::FrameCapture::read();
        auto stable = [&](int x, int y)
        { return shown.pixel(x, y) == shownAgain.pixel(x, y) && shown.pixel(x, y) == shownLast.pixel(x, y); };

        const Patch whole{0, 0, shown.width(), shown.height()};
        const int differing = whole.count(shown,
                                          [&](Dadez::Rgba8 seen, int x, int y) {
                                              return beyondTheDisc(float(x) + 0.5f, float(y) + 0.5f)
                                                  && stable(x, y) && !(seen == levelAlone.pixel(x, y));
                                          });
        EXPECT_LE(differing, kWaterNoise) << "the results draw beyond the disc in frame " << framesSeen << " (disc at "
                                << centre.x << ", " << centre.y << ", radius " << radius << ")";
        if (handShown)
        {
            ++framesWithTheHand;
            const int handPixels = Patch::of(hand->getAABB(), shown)
                                       .count(shown, [&](Dadez::Rgba8 seen, int x, int y)
                                              { return stable(x, y) && !(seen == withoutHand.pixel(x, y)); });
            EXPECT_LE(handPixels, kWaterNoise) << "the tutorial hand is drawn over the portal in frame " << framesSeen;
        }
    }
    EXPECT_TRUE(portal->coversScreenAtSceneSize()) << "the portal fills the screen";
    EXPECT_GT(framesWithTextBeyondTheDisc, 0) << "the results' texts were out while the disc was small";
    EXPECT_GT(framesWithTheHand, 0) << "the win shows the tutorial hand again under the portal";
}

} // namespace
