// The results screen as a player meets it after winning the first level, headless: the frame is read
// back and the widgets hidden one at a time to see what each one draws. The share button shows its
// picture (not a blank panel), the stars stand in front of the portal scene's backdrop and its sun
// stays clear of them, and the back key leaves for the level list as the back-arrow button does.
// The frame is saved to <build>/test-frames/results_won.png.
#include <algorithm>

#include "Flow/ScreenTypes.h"
#include "Math/ScreenCoord.h"
#include "LinuxRootSession.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Packs/Screen_LevelSelect_Sandbox.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "World/World.h"
#include "Widgets/WidgetManager.h"
#include "support/FrameCapture.h"

namespace
{

constexpr int kBackdrop = 10;
constexpr int kShareButton = 175;
constexpr int kStarPlaces[] = {120, 121, 122};
constexpr int kTotalScoreLabel = 153;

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
    // Wins the first level as a new player and waits for the results with their buttons awake.
    void winFirstLevel()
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

} // namespace
