// The play screen under the game's own results screen, as the player meets them: the portal disc's
// button lies where the disc is drawn over the level, the collectibles screen opened from the results
// covers them whole, and after a visit to it the results' buttons answer again.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <GLES/gl.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Screens/Play/LevelSolution.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Objects/Star.h"
#include "Screens/Results/FloatingPortal.h"
#include "Animation/SkeletonActor.h"
#include "Flow/PortalSettings.h"
#include "Widgets/Widget_Animation.h"

#include "Widgets/WidgetManager.h"
#include "Widgets/Widget_Label.h"
#include "support/FrameCapture.h"

using namespace PlayTest;
using TestSupport::readText;

namespace
{

class PlayUnderResults : public PlayScreenFixture
{
protected:
    PlayUnderResults() { mStandInResults = false; }

    static Dadez::Screen_ResultsPortal* results()
    {
        return dynamic_cast<Dadez::Screen_ResultsPortal*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL));
    }


    template <class Condition>
    static bool framesUntil(Condition condition, int most)
    {
        for (int frame = 0; frame < most && !condition(); ++frame)
            frames(1);
        return condition();
    }

    static bool settledOn(unsigned int id)
    {
        const Orvel::GameScreen* top = Orvel::ScreenManager::peekTop();
        return top != nullptr && top->mScreenName == id && !Orvel::ScreenManager::isTransitioning()
            && Orvel::ScreenManager::mPrepList.empty();
    }

    // The first pack's first level played by its recorded solution, from the level list's pack,
    // until the level is over.
    void playFirstStepsBySolution()
    {
        const std::string name = "first_steps";
        Dadez::LevelSolution solution;
        std::string error;
        ASSERT_TRUE(solution.parse(readText(kContent + "/Dadez/Levels/" + name + ".solution"), error)) << error;
        chooseFirstPackLevel(name);
        ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
        Dadez::LevelSolutionPlayer player(solution);
        while (player.beforeFrame(*screen()) && !screen()->isGameOver())
            frames(1);
        ASSERT_TRUE(framesUntil([] { return screen()->isGameOver(); }, 40 * 60));
    }
};

// Pixels of the star body's sun yellow, in a box of the drawn frame around a point in view pixels (y down).
int yellowAround(const TestSupport::FrameCapture& frame, const Orvel::Vector2& at, int half)
{
    const Dadez::Rgba8 sun{255, 207, 63, 255};
    int n = 0;
    for (int y = int(at.y) - half; y <= int(at.y) + half; ++y)
        for (int x = int(at.x) - half; x <= int(at.x) + half; ++x)
            if (x >= 0 && y >= 0 && x < frame.width() && y < frame.height()
                && TestSupport::colourNear(frame.pixel(x, y), sun, 40))
                ++n;
    return n;
}

// Pixels of the magenta squares of the engine's missing-texture checker in the whole frame.
int missingTextureMagenta(const TestSupport::FrameCapture& frame)
{
    const Dadez::Rgba8 magenta{255, 25, 255, 255};
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (TestSupport::colourNear(frame.pixel(x, y), magenta, 30))
                ++n;
    return n;
}

} // namespace

TEST_F(PlayUnderResults, ThePortalButtonLiesOnTheLevelsPortal)
{
    ASSERT_NE(play(kFirstDig), nullptr);
    frames(120);
    ASSERT_NE(results(), nullptr);
    const Orvel::Widget* button = screen()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_PortalButton);
    ASSERT_NE(button, nullptr);
    // Where the player sees the level's portal, in view pixels.
    const Orvel::Vector2 portal = screen()->getWorld()->getPortalPosition();
    const Orvel::Vector2 expected = screen()->worldToScreen(portal);
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    const Orvel::Vector2 at = button->getLocalPosition2D();
    // Within the button's half size (64 pixels a side): a tap on the portal reaches the button.
    EXPECT_NEAR(at.x, expected.x, 32.0f);
    EXPECT_NEAR(at.y, expected.y, 32.0f);
    EXPECT_TRUE(at.x >= 0.0f && at.x <= size.x && at.y >= 0.0f && at.y <= size.y)
        << "the button is on screen, at " << at.x << ", " << at.y;
}

// A finger on the portal disc during play: the portal scene inside the disc plays its tap
// animation, and goes back to its idle one when that is done.
TEST_F(PlayUnderResults, TappingThePortalDiscPlaysTheScenesTapAnimationThenItsIdle)
{
    // The first pack's portal scene: its actor and animations come from the portal settings.
    Dadez::GameSettings::currentLevelPackName = "LP_LEMONS";
    ASSERT_NE(play(kFirstDig), nullptr);
    frames(120);
    ASSERT_NE(results(), nullptr);
    Orvel::Widget_Animation* scene = results()->getSceneWidget();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->isActorReady());
    const Orvel::SkeletonActor* actor = scene->getSkeletonActor();
    auto playing = [actor]
    {
        const int index = actor->mCurrentAnimation;
        return index >= 0 && static_cast<size_t>(index) < actor->mAnimationNames.size()
            ? actor->mAnimationNames[static_cast<size_t>(index)]
            : std::string("<none>");
    };
    const Dadez::PortalSettings* settings = Dadez::PortalSettings::getInstance();
    const std::string idle = settings->getAnimation(Dadez::GameSettings::currentLevelPackName,
                                                    Dadez::GameSettings::currentLevelIndex, "idle");
    const std::string tapped = settings->getAnimation(Dadez::GameSettings::currentLevelPackName,
                                                      Dadez::GameSettings::currentLevelIndex, "tapped");
    ASSERT_FALSE(tapped.empty());
    ASSERT_EQ(playing(), idle) << "the disc idles over the level";

    const Orvel::Widget* button = screen()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_PortalButton);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    tapWidget(*button);
    EXPECT_EQ(playing(), tapped) << "the tap reached the portal scene";
    EXPECT_EQ(scene->getQueueLength(), 1u) << "the idle animation waits behind it";
    EXPECT_FALSE(screen()->isGameOver()) << "a tap on the disc does not touch the level";

    // A second tap while the tap animation runs does not restart it.
    const size_t queued = scene->getQueueLength();
    tapWidget(*button);
    EXPECT_EQ(playing(), tapped);
    EXPECT_EQ(scene->getQueueLength(), queued);

    EXPECT_TRUE(framesUntil([&] { return playing() == idle; }, 600)) << "back to idle after the tap animation";
}

TEST_F(PlayUnderResults, BackFromTheCollectiblesTheResultsButtonsAnswerAgain)
{
    ASSERT_NO_FATAL_FAILURE(playFirstStepsBySolution());
    ASSERT_TRUE(framesUntil([] { return results()->isScoreShown(); }, 30 * 60)) << "the results are revealed";
    frames(3 * 60);

    // A collectible picked up after the win shows the results' collectibles button; the player
    // goes to the collectibles and comes back with the back key.
    results()->gotCollectibleAfterLevelComplete("shell_0");
    frames(2);
    const Orvel::Widget* collectibles = results()->mWidgetMgr->getWidget(202);
    ASSERT_NE(collectibles, nullptr);
    ASSERT_TRUE(collectibles->isVisible());
    tapWidget(*collectibles);
    ASSERT_TRUE(framesUntil([] { return settledOn(Dadez::SCREEN_COLLECTION); }, 600)) << "the collectibles come";
    frames(30);
    {
        // The collectibles cover the results they open over, top band included: the frame of the
        // whole stack is the frame of the collectibles screen drawn alone.
        const auto drawnFrame = [](bool wholeStack)
        {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (wholeStack)
                Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
            else
                for (unsigned int layer = 0; layer < Orvel::ScreenManager::mLayerCount; ++layer)
                    Orvel::ScreenManager::peekTop()->draw(static_cast<int>(layer));
            return TestSupport::FrameCapture::read();
        };
        const TestSupport::FrameCapture stack = drawnFrame(true);
        const TestSupport::FrameCapture alone = drawnFrame(false);
        stack.saveForInspection("collectibles_over_results");
        int showingThrough = 0;
        for (int y = 0; y < stack.height() / 5; ++y)
            for (int x = 0; x < stack.width(); ++x)
                showingThrough += TestSupport::colourNear(stack.pixel(x, y), alone.pixel(x, y), 8) ? 0 : 1;
        EXPECT_EQ(showingThrough, 0) << "the results show through the collectibles' top band";
    }
    Orvel::ScreenManager::mBackKeyPressed = true;
    ASSERT_TRUE(framesUntil([] { return settledOn(Dadez::SCREEN_RESULTS_PORTAL); }, 600)) << "back at the results";
    frames(30);

    // Replay answers: the level starts again under the results.
    const Orvel::Widget* replay = results()->mWidgetMgr->getWidget(200);
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(replay->isVisible());
    tapWidget(*replay);
    EXPECT_TRUE(framesUntil([] { return screen() != nullptr && !screen()->isGameOver(); }, 30 * 60))
        << "the replay button did not answer";
}

// After a win the results show three star seeds of the level's star definition (the wompel's on
// the second character's goal preset): the earned ones lit with their yellow star, the others left
// behind in grey without it.
TEST_F(PlayUnderResults, TheResultsStarsAreStarSeedsLitByTheStarsEarned)
{
    struct Case
    {
        Dadez::GameState::StatePreset preset;
        const char* definition;
    };
    for (const Case& c : {Case{Dadez::GameState::SP_MainCharacter, "/Dadez/Objects/star.hs"},
                          Case{Dadez::GameState::SP_SecondCharacter, "/Dadez/Objects/wompel_star.hs"}})
    {
        SCOPED_TRACE(c.definition);
        ASSERT_NO_FATAL_FAILURE(playFirstStepsBySolution());
        ASSERT_TRUE(screen()->getWorld()->mGameState->isGameWon());
        // The preset the results ask the play screen for once the level is over.
        screen()->getWorld()->mGameState->mPreset = c.preset;
        ASSERT_TRUE(framesUntil([] { return results()->isScoreShown(); }, 30 * 60)) << "the results are revealed";
        frames(60);
        Dadez::Screen_ResultsPortal& shown = *results();
        const int earned = static_cast<int>(shown.getStars());
        ASSERT_EQ(shown.getStarsShown(), 3);

        glViewport(0, 0, 320, 480);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
        const TestSupport::FrameCapture frame = TestSupport::FrameCapture::read();
        frame.saveForInspection(std::string("results_star_seeds_") + std::to_string(int(c.preset)));
        // Every texture the results name is there: no pixel of the missing-texture checker shows.
        EXPECT_EQ(missingTextureMagenta(frame), 0) << "the results draw a texture they lack";

        int lit = 0;
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const Dadez::StarSeed* star = shown.getStar(i);
            ASSERT_NE(star, nullptr);
            EXPECT_EQ(star->getFileName(), c.definition);
            EXPECT_TRUE(star->isDisplayOnly());
            EXPECT_GT(star->getForegroundSpriteCount(), 0u) << "its definition's sprites are loaded";
            const Orvel::Widget* placeholder = shown.mWidgetMgr->getWidget(120 + i);
            ASSERT_NE(placeholder, nullptr);
            EXPECT_NEAR(star->getWorldPosition2D().x, placeholder->getWorldPosition2D().x, 1e-3f);
            // A quarter of the screen wide: 80 pixels.
            EXPECT_NEAR(std::abs(star->getSpriteWorldSizeAt(0).x), 80.0f * placeholder->getLocalScale2D().x, 2.0f);
            const int yellow = yellowAround(frame, star->getWorldPosition2D(), 36);
            if (i < earned)
            {
                ++lit;
                EXPECT_EQ(star->mTint, Orvel::Color::White);
                EXPECT_FALSE(star->isBodyHidden());
                EXPECT_NE(star->getMood(), Dadez::StarSeed::MOOD_Abandoned);
                // The creature covers the star's middle: its five points show.
                EXPECT_GT(yellow, 50) << "the earned star is drawn";
            }
            else
            {
                EXPECT_EQ(star->mTint, Orvel::Color(200, 200, 200, 255));
                EXPECT_TRUE(star->isBodyHidden());
                EXPECT_EQ(star->getMood(), Dadez::StarSeed::MOOD_Abandoned);
                EXPECT_EQ(yellow, 0) << "a star left behind shows no yellow star";
            }
        }
        EXPECT_GE(lit, 1) << "the level's star was hatched on the way";
        leave();
    }
}

// A level won with a star seed left behind: the star shows it was abandoned.
TEST_F(PlayUnderResults, AWinTellsTheStarsLeftBehindTheyWereAbandoned)
{
    const std::string name = "two_bowls";
    Dadez::LevelSolution solution;
    std::string error;
    // The left bowl's three strokes of the level's solution and one straight shaft under it through
    // the bed: its water alone fills the portal.
    ASSERT_TRUE(solution.parse("wait 1.5\nstroke 24,80 24,44\nstroke 20,34 20,46\nstroke 24,34 24,46\n"
                               "stroke 28,34 28,46\n",
                               error))
        << error;
    Dadez::GameSettings::currentLevelIsBonus = false;
    Dadez::GameSettings::currentLevelPackName = "LP_LEMONS";
    Dadez::GameSettings::currentLevelName = name;
    Dadez::GameSettings::currentLevelIndex = 8;
    ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
    // Only the left bowl's way down: the level is won without the other two stars.
    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    ASSERT_TRUE(framesUntil([] { return screen()->isGameOver(); }, 40 * 60));
    ASSERT_TRUE(screen()->getWorld()->mGameState->isGameWon());
    int hatched = 0;
    int abandoned = 0;
    for (Dadez::WorldObject* record : screen()->getWorld()->mStarSeeds)
    {
        const auto* star = dynamic_cast<const Dadez::StarSeed*>(record->mObject.get());
        ASSERT_NE(star, nullptr);
        if (star->getState() == Dadez::SEED_HATCHED)
            ++hatched;
        else
        {
            ++abandoned;
            EXPECT_EQ(star->getMood(), Dadez::StarSeed::MOOD_Abandoned);
        }
    }
    EXPECT_EQ(hatched, 0) << "a hatched star leaves the level's list of stars";
    EXPECT_EQ(abandoned, 2) << "the right bowl's star and the one where the tunnels meet stay behind";
}

// A collectible picked up fades the top bar's slot out; played again, the level shows the slot
// opaque white, ready for the collectible.
TEST_F(PlayUnderResults, TheCollectibleSlotIsOpaqueAgainWhenTheLevelIsPlayedAgain)
{
    exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES "
         "(52, 'shell_dig', '/Dadez/Levels/shell_dig', 'LP_WORKSHOP', 1, 30, 0, 1)");
    Dadez::GameSettings::currentLevelName = "shell_dig";
    ASSERT_NE(play("/Dadez/Levels/shell_dig"), nullptr);
    auto* slot
        = dynamic_cast<Orvel::Widget_Label*>(screen()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_CollectibleSlot));
    ASSERT_NE(slot, nullptr) << "the slot is a label of the layout";
    ASSERT_TRUE(slot->isVisible()) << "a level with a collectible shows the slot";
    frames(70);

    // The finger digs the dirt band open around the collectible.
    for (int row = 10; row <= 12; ++row)
        stroke(Dadez::GridCell(13, row), Dadez::GridCell(17, row), 1);
    frames(60);
    ASSERT_EQ(screen()->mCollectibleName, "shell_0") << "digging it out picked the collectible up";
    EXPECT_EQ(slot->mBackgroundColor.a, 0) << "the slot faded out with the pick-up";

    // Retry: the level loads again with its collectible.
    const Orvel::Widget* retry = screen()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_Retry);
    ASSERT_NE(retry, nullptr);
    tapWidget(*retry);
    ASSERT_FALSE(screen()->isGameOver()) << "the dirt left under the spout holds the water; lost "
                                         << screen()->getWorld()->mGameState->mLost << ", reason "
                                         << screen()->getWorld()->mGameState->mLossReason;
    ASSERT_TRUE(framesUntil([] { return ready() && screen()->mCollectibleName.empty(); }, 600))
        << "the retry plays the level again";
    frames(10);
    slot = dynamic_cast<Orvel::Widget_Label*>(screen()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_CollectibleSlot));
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->isVisible());
    EXPECT_EQ(slot->mBackgroundColor, Orvel::Color::White) << "the slot shows opaque white again";
}

// The collectible's icon jiggles on its curve as it flies to the top bar: squashed one way and
// then the other within the first half second, and back at its own scale when it lands.
TEST_F(PlayUnderResults, TheCollectibleIconJigglesOnItsCurveAsItFlies)
{
    exec("INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, Type, Available) VALUES "
         "(52, 'shell_dig', '/Dadez/Levels/shell_dig', 'LP_WORKSHOP', 1, 30, 0, 1)");
    Dadez::GameSettings::currentLevelName = "shell_dig";
    ASSERT_NE(play("/Dadez/Levels/shell_dig"), nullptr);
    frames(70);
    const Orvel::Widget* icon = screen()->mWidgetMgr->getWidget(Dadez::Screen_Game::W_CollectibleIcon);
    ASSERT_NE(icon, nullptr);
    float widest = 1.0f;
    float narrowest = 1.0f;
    // Every frame is watched, those of the strokes too: the pick-up may come with the last one.
    auto frame = [&]
    {
        frames(1);
        if (screen()->mCollectibleName.empty())
            return;
        widest = std::max(widest, icon->getLocalScale2D().x);
        narrowest = std::min(narrowest, icon->getLocalScale2D().x);
    };
    const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
    auto at = [&](int column, int row)
    {
        const Orvel::Vector2 point
            = screen()->worldToScreen(screen()->getWorld()->getGrid()->getCellPos(Dadez::GridCell(column, row)));
        return Orvel::Vector2(point.x / size.x, point.y / size.y);
    };
    for (int row = 10; row <= 12; ++row)
    {
        Orvel::Vector2 last = at(13, row);
        Orvel::ScreenManager::touchDown(1, last);
        frame();
        for (int column = 14; column <= 17; ++column)
        {
            Orvel::ScreenManager::touchMoved(1, at(column, row), last);
            last = at(column, row);
            frame();
        }
        Orvel::ScreenManager::touchUp(1, last);
        frame();
    }
    for (int more = 0; more < 180; ++more)
        frame();
    ASSERT_EQ(screen()->mCollectibleName, "shell_0");
    EXPECT_GT(widest, 1.05f) << "stretched by the curve's first swing";
    EXPECT_LT(narrowest, 0.95f) << "squashed by its second";
    EXPECT_NEAR(icon->getLocalScale2D().x, 1.0f, 1e-3f) << "the curve ends at the icon's own scale";
}
