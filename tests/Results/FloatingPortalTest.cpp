// The floating portal's placements and moves, driven through the results screen's timeline the way
// the play screen drives them: placed over the level, then the payoff and the growth to full screen.
#include "ResultsTestSupport.h"

#include "Flow/MessageID.h"
#include "Screens/Results/FloatingPortal.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Utilities/BroadcastManager.h"

namespace
{

using Dadez::FloatingPortal;
using Dadez::PortalSettings;

class FloatingPortalTest : public ResultsTest::ResultsFixture
{
protected:
    void run(Dadez::Screen_ResultsPortal& screen, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
            screen.update(1.0f / 60.0f, true);
    }
    static float scaleOf(const char* transition, const char* entry)
    {
        return PortalSettings::getInstance()->getTransitionScale("LP_LEMONS", transition, entry);
    }
    static float timeOf(const char* transition, const char* entry)
    {
        return PortalSettings::getInstance()->getTransitionTime("LP_LEMONS", transition, entry);
    }
};

TEST_F(FloatingPortalTest, PlacementOverTheLevelAppliesOnceUnlessForced)
{
    Dadez::Screen_ResultsPortal screen;
    FloatingPortal& portal = *screen.getPortal();
    EXPECT_EQ(portal.getScreenFraction(), Orvel::Vector2(-10.0f, 0.0f)); // off screen until placed
    portal.setPortalScreenPositions(Orvel::Vector2(0.3f, 0.7f), 0.1f, Orvel::Vector2(0.5f, 0.5f));
    portal.setPortalToWorld(false);
    EXPECT_EQ(portal.getScreenFraction(), Orvel::Vector2(0.3f, 0.7f));
    EXPECT_FLOAT_EQ(portal.getScale(), 0.1f);
    EXPECT_FLOAT_EQ(portal.getTextureScale(), scaleOf("world", "uv_scale"));
    EXPECT_EQ(host.portalButton, Orvel::Vector2(0.3f, 0.7f)); // a screen fraction: the play screen scales it
    EXPECT_TRUE(screen.isVisible());

    portal.setPortalScreenPositions(Orvel::Vector2(0.6f, 0.2f), 0.2f, Orvel::Vector2(0.5f, 0.5f));
    portal.setPortalToWorld(false);
    EXPECT_EQ(portal.getScreenFraction(), Orvel::Vector2(0.3f, 0.7f));
    portal.setPortalToWorld(true);
    EXPECT_EQ(portal.getScreenFraction(), Orvel::Vector2(0.6f, 0.2f));

    host.space = true; // an "xl_space" level shows half as much of the scene
    portal.setPortalToWorld(true);
    EXPECT_FLOAT_EQ(portal.getTextureScale(), 0.5f * scaleOf("world", "uv_scale"));
}

TEST_F(FloatingPortalTest, ASuccessMovesTheDiscToThePayoffThenGrowsItAndHandsOverTheResults)
{
    Dadez::Screen_ResultsPortal screen;
    FloatingPortal& portal = *screen.getPortal();
    portal.setPortalScreenPositions(Orvel::Vector2(0.2f, 0.8f), 0.1f, Orvel::Vector2(0.5f, 0.45f));
    portal.setPortalToWorld(false);
    portal.gameEnded(FloatingPortal::GES_SUCCESS);
    EXPECT_FALSE(host.pauseAndResetEnabled); // the growth to full screen locks the play screen's buttons

    const float toPos = timeOf("payoff", "to_pos");
    run(screen, toPos * 0.5f);
    const Orvel::Vector2 halfway = portal.getScreenFraction();
    EXPECT_GT(halfway.x, 0.2f);
    EXPECT_LT(halfway.x, 0.5f);
    run(screen, toPos * 0.5f + 0.05f);
    EXPECT_NEAR(portal.getScreenFraction().x, 0.5f, 1e-4f);
    EXPECT_NEAR(portal.getScreenFraction().y, 0.45f, 1e-4f);
    EXPECT_NEAR(portal.getScale(), scaleOf("payoff", "screen_scale"), 1e-4f);
    EXPECT_TRUE(host.calls.empty());

    // After the payoff's least duration the disc grows; the results are handed over on the way.
    run(screen,
        timeOf("payoff", "minimum_to_wait") + timeOf("fullscreen", "to_delay") + timeOf("fullscreen", "to_pos")
            + timeOf("fullscreen", "to_scale") + 0.5f);
    EXPECT_NEAR(portal.getScale(), scaleOf("fullscreen", "screen_scale"), 1e-4f);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"updateLevelResultsScreen", "unloadLevel"}));
}

TEST_F(FloatingPortalTest, AFailureReplaysTheLevelAndJumpsBackWithoutAnIntro)
{
    Dadez::Screen_ResultsPortal screen;
    FloatingPortal& portal = *screen.getPortal();
    portal.setPortalScreenPositions(Orvel::Vector2(0.2f, 0.8f), 0.1f, Orvel::Vector2(0.5f, 0.5f));
    portal.setPortalToWorld(false);
    screen.gameEnded(FloatingPortal::GES_NO_LIQUID);
    run(screen, timeOf("payoff", "to_delay") + 0.2f);
    // The player is first told why the level was lost; "try again" replays it.
    EXPECT_TRUE(screen.isExplainingLoss());
    EXPECT_TRUE(host.calls.empty());
    Orvel::Message tryAgain(Orvel::kMessageCategoryGame, Dadez::MID_NotifyDialogueAccepted);
    tryAgain.setValueForKey("ID", Orvel::Property(Dadez::Screen_ResultsPortal::kLossDialogueId));
    EXPECT_TRUE(screen.messageRx(tryAgain));
    EXPECT_FALSE(screen.isExplainingLoss());
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "replayLevel");
    EXPECT_TRUE(portal.isPlacementPending());
    EXPECT_FALSE(screen.isVisible());
    run(screen, 0.1f);
    EXPECT_TRUE(host.pauseAndResetEnabled);
    // The replayed level reports its portal: the disc is placed at once.
    portal.setPortalScreenPositions(Orvel::Vector2(0.7f, 0.3f), 0.1f, Orvel::Vector2(0.5f, 0.5f));
    portal.setPortalToWorld(false);
    EXPECT_EQ(portal.getScreenFraction(), Orvel::Vector2(0.7f, 0.3f));
}

TEST_F(FloatingPortalTest, ClampingKeepsThePayoffPositionOffTheScreenEdges)
{
    struct Case
    {
        Orvel::Vector2 in;
        Orvel::Vector2 out;
    };
    const Case cases[] = {{{0.0f, 0.5f}, {0.2f, 0.5f}},
                          {{0.2f, 0.95f}, {0.2f, 0.8f}},
                          {{0.5f, 0.1f}, {0.5f, 0.2f}},
                          {{1.0f, 0.8f}, {0.8f, 0.8f}}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatingPortal::screenClampWorldPosition(c.in, 0.2f), c.out);
}

} // namespace
