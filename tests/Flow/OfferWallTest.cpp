// The pause menu's offer wall and the main menu's promotion banner: their places for phone and
// tablet views, the wall's one initialisation and mask, and, through the running game, the wall
// shown with its seven tiles while the pause menu is open and hidden once it closes.
#include "Ads/OfferWall.h"
#include "App/DesktopKeys.h"
#include "DadezGame_Linux.h"
#include "DesktopSettings.h"
#include "Flow/ScreenTypes.h"
#include "LinuxRootSession.h"
#include "Screens/Play/Screen_Game.h"
#include "Widgets/WidgetManager.h"
#include "World/World.h"

namespace
{

// Empty, but needed: it gives the tests that run the whole game their own suite name. GoogleTest
// does not allow TEST and TEST_F in one suite, so the plain geometry tests use OfferWall instead.
class OfferWallTest : public FlowTest::LinuxRootSession
{
};

} // namespace

TEST(OfferWall, ItsPlaceFollowsTheViewAndTheTileSize)
{
    // Default settings supply the zones both to the wall and to the checks, so the test proves
    // that tile i gets zone i, whatever the zones are.
    const Dadez::DesktopSettings settings;
    struct Case
    {
        float viewWidth, viewHeight;
        bool tablet;
        Dadez::AdFrame wall;
        float tileWidth, tileHeight, contentHeight;
    };
    // In both cases the wall is centred across the view and takes 0.78 of its height, starting at
    // 0.13: for the phone (320 - 160) / 2 = 80, 0.13 * 480 = 62.4 and 0.78 * 480 = 374.4. The
    // content is 40 plus seven tiles: 40 + 7 * 135 = 985, and 40 + 7 * 515 = 3645 for the tablet.
    const std::vector<Case> cases = {
        {320.0f, 480.0f, false, {80.0f, 62.4f, 160.0f, 374.4f}, 160.0f, 135.0f, 985.0f},
        {768.0f, 1024.0f, true, {64.0f, 133.12f, 640.0f, 798.72f}, 640.0f, 515.0f, 3645.0f},
    };
    for (const Case& c : cases)
    {
        auto wall = Dadez::OfferWallComponent::buildPauseMenuWall(c.viewWidth, c.viewHeight, c.tablet,
                                                                  settings.adPublisherId, settings.adWallZones);
        // The frame comes from fractions of the view that floats cannot hold exactly, so it gets a
        // tolerance; the tile sizes are whole numbers and are compared exactly.
        EXPECT_NEAR(wall->frame().x, c.wall.x, 1e-3f);
        EXPECT_NEAR(wall->frame().y, c.wall.y, 1e-3f);
        EXPECT_NEAR(wall->frame().width, c.wall.width, 1e-3f);
        EXPECT_NEAR(wall->frame().height, c.wall.height, 1e-3f);
        EXPECT_EQ(wall->contentWidth(), c.tileWidth);
        EXPECT_EQ(wall->contentHeight(), c.contentHeight);
        // Fatal on purpose, since the loop below indexes seven tiles.
        ASSERT_EQ(wall->ads().size(), 7u);
        for (std::size_t i = 0; i < 7; ++i)
        {
            const Dadez::AdFrame tile = wall->ads()[i]->frame();
            EXPECT_EQ(tile.x, 0.0f);
            // Tiles stack without gaps below the first 40 units: on the phone the third starts at
            // 40 + 2 * 135 = 310, and the seventh ends at 985, the content height.
            EXPECT_EQ(tile.y, 40.0f + static_cast<float>(i) * c.tileHeight);
            EXPECT_EQ(tile.width, c.tileWidth);
            EXPECT_EQ(tile.height, c.tileHeight);
            EXPECT_EQ(wall->ads()[i]->zoneId(), settings.adWallZones[i]);
            EXPECT_TRUE(wall->ads()[i]->isCreated());
            EXPECT_FALSE(wall->ads()[i]->hasAd()) << "no ad client here: the tile stays, empty";
        }
        // The wall's own fade, at its top and bottom edges.
        EXPECT_EQ(wall->mask().locations, (std::vector<float>{0.0f, 0.05f, 0.95f, 1.0f}));
        EXPECT_EQ(wall->mask().alphas, (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));
        // The mask is as wide as the visible frame.
        EXPECT_EQ(wall->mask().bounds.width, wall->frame().width);
        EXPECT_TRUE(wall->isHidden());
        EXPECT_TRUE(wall->isScrollEnabled());
    }
    auto banner = Dadez::OfferWallComponent::buildMenuBanner(320.0f, 480.0f, settings.adPublisherId,
                                                             settings.adBannerZone);
    // The banner is placed by its centre, at 268.8 across and 60 down on this view. Taking off
    // half its size gives the corner: 268.8 - 40.48 = 228.32 and 60 - 46.56 = 13.44.
    EXPECT_NEAR(banner->frame().width, 80.96f, 1e-3f);
    EXPECT_NEAR(banner->frame().height, 93.12f, 1e-3f);
    EXPECT_NEAR(banner->frame().x, 268.8f - 40.48f, 1e-3f);
    EXPECT_NEAR(banner->frame().y, 60.0f - 46.56f, 1e-3f);
}

TEST(OfferWall, InitialisingTwiceMakesOneTileListAndOneMask)
{
    Dadez::OfferWallComponent wall(Dadez::AdFrame {0.0f, 0.0f, 100.0f, 200.0f});
    wall.awakeFromNib();
    wall.initialize();
    // Added between the two initialize() calls, so that a second run which built a new list would
    // lose this tile and show up in the count below.
    wall.addBanner(std::make_unique<Dadez::OfferWallAd>());
    wall.initialize();
    EXPECT_EQ(wall.initializeCount(), 1);
    EXPECT_EQ(wall.ads().size(), 1u) << "the second call keeps the tiles";
    EXPECT_EQ(wall.mask().locations, (std::vector<float>{0.0f, 0.2f, 0.7f, 1.0f})) << "the default fade";
    // The mask spans the wall's own height, so the inner stops of the default fade lie at 0.2 *
    // 200 = 40 and 0.7 * 200 = 140.
    EXPECT_EQ(wall.mask().bounds.height, 200.0f);
}

TEST_F(OfferWallTest, TheWallShowsWithThePauseMenuAndHidesWhenItCloses)
{
    Dadez::Screen_Game* game = startFirstLevelAsNewPlayer();
    ASSERT_NE(game, nullptr);
    // The this-> is needed because the local variable game hides the fixture's game() function.
    const Dadez::OfferWallComponent* wall = this->game().offerWall();
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->isHidden()) << "ads start hidden";
    EXPECT_NEAR(wall->frame().height, 374.4f, 1e-3f) << "the phone's wall on the 320 x 480 view";
    // The level counts as ready for the pause key only when the pause button exists, is enabled
    // and visible, and the world accepts touches. A button not yet built means not ready, so the
    // wait goes on and no null is followed.
    auto playable = [game] {
        const Orvel::Widget* pause = game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Pause);
        return pause != nullptr && pause->isEnabled() && pause->isVisible() && game->getWorld()->mTouchesAllowed;
    };
    ASSERT_TRUE(runUntil(playable));
    EXPECT_TRUE(Dadez::pressDesktopKey(Dadez::DesktopKey::Pause));
    ASSERT_TRUE(runUntil([] { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY) != nullptr; },
                         240));
    EXPECT_FALSE(wall->isHidden()) << "the pause menu shows the wall";
    for (const auto& tile : wall->ads())
        EXPECT_TRUE(tile->isShown());
    // The condition is never true, so this simply runs to its limit of 30 and gives the open menu
    // some time before the key is pressed again. The result is false by design and is ignored.
    runUntil([] { return false; }, 30);
    // The same key closes the menu it opened.
    EXPECT_TRUE(Dadez::pressDesktopKey(Dadez::DesktopKey::Pause));
    ASSERT_TRUE(runUntil([] { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MENU_OVERLAY) == nullptr; },
                         240));
    EXPECT_TRUE(wall->isHidden()) << "closing the pause menu hides it";
    for (const auto& tile : wall->ads())
        EXPECT_FALSE(tile->isShown());
}

TEST(Promoter, TheLaunchInterstitialFailsHereAndTheFrameLoopRunsOn)
{
    Dadez::Promoter promoter;
    int starts = 0;
    // Stands in for restarting the frame loop and counts the calls, so the test needs no running
    // game.
    promoter.mStartAnimation = [&starts] { ++starts; };
    promoter.requestInterstitial(Dadez::Promoter::kLaunchPlacement);
    EXPECT_EQ(promoter.requestCount(), 1);
    EXPECT_FALSE(promoter.hasInterstitial()) << "nothing covers the game";
    // The failure is handled before requestInterstitial() returns, and it starts the loop again at
    // once, so a launch without an ad does not leave the game stopped.
    EXPECT_EQ(starts, 1);

    // A client that answers: the interstitial covers the view until it is dismissed; a completed
    // sponsor asks for the next one.
    promoter.interstitialRequestSucceeded(320.0f, 480.0f);
    EXPECT_TRUE(promoter.hasInterstitial());
    EXPECT_EQ(promoter.interstitialWidth(), 320.0f);
    promoter.didDismissInterstitial();
    EXPECT_FALSE(promoter.hasInterstitial());
    // The dismissal starts the loop once more, on top of the start after the failed request.
    EXPECT_EQ(starts, 2);
    promoter.sponsorComplete();
    // Only the launch request and the one made by sponsorComplete() are counted; the success
    // reported in between adds none.
    EXPECT_EQ(promoter.requestCount(), 2);
}

TEST_F(OfferWallTest, TheGameStartsWithTheLaunchInterstitialAskedForAndTheBannerHidden)
{
    start();
    EXPECT_EQ(game().promoter().requestCount(), 1);
    EXPECT_FALSE(game().promoter().hasInterstitial());
    ASSERT_NE(game().menuBanner(), nullptr);
    auto menuShown = [] {
        return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr
            && !Orvel::ScreenManager::isTransitioning();
    };
    ASSERT_TRUE(runUntil(menuShown));
    // Runs to the limit on a condition that is never true, so the menu has had time to show or
    // hide its banner before the check.
    runUntil([] { return false; }, 30);
    // The check does not say whether the banner shows, only that it agrees with the set of screens
    // that want ads. It holds for either choice, and fails if the two drift apart.
    EXPECT_EQ(game().menuBanner()->isShown(), game().screensShowingAds().count(Dadez::SCREEN_MAIN_MENU_V2) == 1)
        << "the banner follows what the main menu asks for";
}
