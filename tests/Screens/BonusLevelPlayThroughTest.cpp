// The shipped bonus level as a player reaches it: the spiral shell found (it lies in shell_steps),
// the collectibles screen opens the shells' bonus level, cloud_meet; its recorded solution joins
// the two clouds and wins it; the bonus results come up and their replay button loads the level
// file again; where the two clouds meet, a burst of spray is thrown and drawn. The second bonus
// level, breeze_meet, has no fan: its recorded solution blows the clouds together with the breeze a
// finger in open air makes, its stars are judged against its par time, and the same solution played
// slowly earns fewer. breeze_meet is reached as cloud_meet is: the scallop shell, dug out in
// deep_dig, fills the shells' first row, whose button plays it. The shelf's own button plays hot_dog.
// Every screen is the game's own, run frame by frame at 1/60 s.
#include "support/TextFile.h"
#include "Screens/PackScreensTestSupport.h"

#include <GLES/gl.h>

#include <fstream>
#include <map>
#include <functional>
#include <sstream>

#include "Screens/Packs/Screen_Collection.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "Widgets/WidgetManager.h"
#include "World/GameState.h"
#include "World/World.h"
#include "support/FrameCapture.h"

using namespace PackTest;
using TestSupport::readText;

namespace
{

constexpr const char* kBonusFile = "/Dadez/Levels/cloud_meet";
constexpr const char* kBreezeFile = "/Dadez/Levels/breeze_meet";
constexpr int kShellsRowButton = 1 + 2999; // CollectionInfo row 1, the shells' hidden level
constexpr int kScallopRowButton = 2 + 2999; // CollectionInfo row 2, the shells' first row
constexpr int kShelfLevelButton = 9999;
constexpr const char* kScallopLevel = "/Dadez/Levels/deep_dig";
constexpr const char* kShelfLevel = "/Dadez/Levels/hot_dog";
constexpr int kReplayButton = 200;
constexpr int kNextButton = 203;
constexpr int kFramesToWin = 40 * 60;     // after the last stroke
constexpr int kFramesToResults = 10 * 60; // the won bonus level waits before its results
constexpr int kWaterSprayTexture = 48;    // the world's three water-spray looks start here

class BonusLevel : public PackScreensFixture
{
protected:
    void SetUp() override
    {
        PackScreensFixture::SetUp();
        mStandIns.remove(Dadez::SCREEN_COLLECTION);
        mStandIns.remove(Dadez::SCREEN_RESULTS_PORTAL);
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::currentLevelIsSecret = false;
        Dadez::GameSettings::currentLevelIsChallenge = false;
        Dadez::GameSettings::currentLevelIsLOTW = false;
        Dadez::GameSettings::mCurrentBonusFileName.clear();
    }

    void TearDown() override
    {
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::mCurrentBonusFileName.clear();
        PackScreensFixture::TearDown();
    }

    static Dadez::Screen_Game* game() { return screen<Dadez::Screen_Game>(Dadez::SCREEN_GAME_STORY); }
    static Dadez::Screen_ResultsPortal* results()
    {
        return screen<Dadez::Screen_ResultsPortal>(Dadez::SCREEN_RESULTS_PORTAL);
    }
    static bool levelReady()
    {
        return game() != nullptr && game()->finishedLoading() && game()->getWorld() != nullptr;
    }
    static bool framesUntil(const std::function<bool()>& done, int most)
    {
        for (int frame = 0; frame < most && !done(); ++frame)
            frames(1);
        return done();
    }
    // The level opened as the player opens it: the spiral shell found, its row on the shelf pressed.
    void openFromTheShelf()
    {
        exec("UPDATE CollectibleInfo SET Unlocked = 1 WHERE BaseName = 'shell_spiral'");
        push(Dadez::SCREEN_COLLECTION);
        auto* shelf = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
        ASSERT_NE(shelf, nullptr);
        Orvel::Widget::WidgetActionRet pressed;
        shelf->handleEvent(kShellsRowButton, pressed, nullptr);
        settle();
        ASSERT_TRUE(framesUntil(levelReady, 120)) << "the bonus level plays";
    }
    // Plays the level on the play screen with its recorded solution, from the first frame to the end.
    static bool winBySolution(const char* file)
    {
        Dadez::LevelSolution solution;
        std::string error;
        EXPECT_TRUE(solution.parse(readText(kContent + file + ".solution"), error)) << error;
        Dadez::LevelSolutionPlayer player(solution);
        while (player.beforeFrame(*game()) && !game()->isGameOver())
            frames(1);
        framesUntil([] { return game()->isGameOver(); }, kFramesToWin);
        const Dadez::GameState& state = *game()->getWorld()->mGameState;
        EXPECT_TRUE(state.isGameWon()) << file << (state.mLost ? " lost, reason " : " not over ")
                                       << (state.mLost ? state.mLossReason : 0);
        return game()->isGameOver() && state.isGameWon();
    }
    // A finger down on the middle of the widget and up two frames later.
    static void tapAt(const Orvel::Widget& widget)
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        const Orvel::Vector2 at = (widget.getAABB().mMin + widget.getAABB().mMax) * 0.5f;
        const Orvel::Vector2 fraction(at.x / size.x, at.y / size.y);
        Orvel::ScreenManager::touchDown(0, fraction);
        frames(2);
        Orvel::ScreenManager::touchUp(0, fraction);
        frames(1);
    }
    static std::string row(const std::string& column, const char* file = kBonusFile)
    {
        return "SELECT " + column + " FROM LevelInfo WHERE Filename = '" + file + "'";
    }

    struct BreezePlay
    {
        bool won = false;
        int breezes = 0;      // breezes the fingers blew
        int stars = 0;        // the stars the bonus results show
        int secondsUsed = 0;  // the bonus clock at the win
        int secondsAllowed = 0;
        int storedStars = 0;  // the level's row once the results came up
    };

    // Plays breeze_meet from the game's way into a level, with its recorded solution; `lateBy`
    // seconds of idling are put in after the countdown, before the first breeze.
    static BreezePlay playBreezeMeet(float lateBy)
    {
        BreezePlay outcome;
        Dadez::LevelSolution solution;
        std::string error;
        EXPECT_TRUE(solution.parse(readText(kContent + kBreezeFile + ".solution"), error)) << error;
        // wait, the tap that ends the intro, the countdown's wait, then the breezes.
        if (solution.mSteps.size() < 4 || solution.mSteps[1].kind != Dadez::SolutionStep::Stroke
            || solution.mSteps[2].kind != Dadez::SolutionStep::Wait)
        {
            ADD_FAILURE() << "the solution does not start with the intro's tap and the countdown";
            return outcome;
        }
        if (lateBy > 0.0f)
        {
            Dadez::SolutionStep idle;
            idle.seconds = lateBy;
            solution.mSteps.insert(solution.mSteps.begin() + 3, idle);
        }
        exec(std::string("UPDATE LevelInfo SET Unlocked = 1 WHERE Filename = '") + kBreezeFile + "'");
        Dadez::GameSettings::mCurrentBonusFileName = kBreezeFile;
        Dadez::GameSettings::goPlayLevel(kBreezeFile, false, -1, false, false);
        settle();
        if (!framesUntil(levelReady, 120))
        {
            ADD_FAILURE() << "the bonus level does not play";
            return outcome;
        }
        EXPECT_TRUE(game()->isBonusLevel());
        EXPECT_EQ(game()->getWorld()->mGameState->mPreset, Dadez::GameState::SP_Bonus);
        for (const auto& object : game()->getWorld()->mObjects)
            EXPECT_NE(object->mKind, Dadez::OK_WindGenerator) << "no fan stands in the level: " << object->mName;

        Dadez::LevelSolutionPlayer player(solution);
        while (player.beforeFrame(*game()) && !game()->isGameOver())
            frames(1);
        framesUntil([] { return game()->isGameOver(); }, kFramesToWin);
        Dadez::World& world = *game()->getWorld();
        outcome.won = game()->isGameOver() && world.mGameState->isGameWon();
        outcome.breezes = world.mBreezeCount;
        outcome.secondsUsed = static_cast<int>(game()->getPlayTime());
        outcome.secondsAllowed = world.getBonusTriSeedTimeReq();
        if (!outcome.won || !framesUntil([] { return results() != nullptr; }, kFramesToResults))
            return outcome;
        settle();
        frames(60);
        outcome.stars = static_cast<int>(results()->getStars());
        outcome.storedStars = intValue(row("Stars", kBreezeFile));
        return outcome;
    }
};

// The life left of every live spray particle of the world (the crackle set's water-spray looks),
// by slot.
std::map<int32_t, float> liveSprays(const Dadez::World& world)
{
    std::map<int32_t, float> live;
    const Orvel::ParticleSet& set = *world.mCrackleParticles;
    for (size_t i = 0; i < set.mParticles.size(); ++i)
    {
        const Orvel::Particle& particle = set.mParticles[i];
        if (particle.alive && particle.textureIndex >= kWaterSprayTexture
            && particle.textureIndex < kWaterSprayTexture + 3)
            live[static_cast<int32_t>(i)] = particle.lifeLeft;
    }
    return live;
}

// The sprays born since `before`: slots not holding a spray then, or holding a younger one now
// (however many fixed steps the frame ran).
std::vector<int32_t> newSprays(const Dadez::World& world, const std::map<int32_t, float>& before)
{
    std::vector<int32_t> born;
    for (const auto& [slot, lifeLeft] : liveSprays(world))
    {
        const auto was = before.find(slot);
        if (was == before.end() || lifeLeft > was->second)
            born.push_back(slot);
    }
    return born;
}

TestSupport::FrameCapture drawn()
{
    glViewport(0, 0, 320, 480);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
    return TestSupport::FrameCapture::read(0, 0, 320, 480);
}

// Played by its recorded solution, the level's two clouds meet: in that frame the world throws
// fifteen sprays for each meeting of their particles (as far as the spray set has room) where the
// clouds touch, and they are drawn over the level.
TEST_F(BonusLevel, WhereTheTwoCloudsMeetABurstOfSprayIsThrownAndDrawn)
{
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kContent + kBonusFile + ".solution"), error)) << error;
    openFromTheShelf();
    ASSERT_FALSE(HasFatalFailure());
    Dadez::World& world = *game()->getWorld();
    ASSERT_NE(world.mCrackleParticles, nullptr);
    EXPECT_EQ(world.mCloudsJoined, 0) << "the clouds start apart";

    Dadez::LevelSolutionPlayer player(solution);
    int sprays = 0;
    int joins = 0;
    bool drawnChecked = false;
    auto watch = [&]
    {
        const int before = world.mCloudsJoined;
        const std::map<int32_t, float> spraysBefore = liveSprays(world);
        const int freeSlots
            = static_cast<int>(world.mCrackleParticles->mCapacity) - world.mCrackleParticles->mLiveCount;
        frames(1);
        const int met = world.mCloudsJoined - before;
        if (met <= 0)
            return;
        joins += met;
        const std::vector<int32_t> born = newSprays(world, spraysBefore);
        sprays += static_cast<int>(born.size());
        // Fifteen sprays a meeting, as far as the set (100 particles) has room.
        EXPECT_GE(static_cast<int>(born.size()), std::min(15 * met, freeSlots)) << met << " meetings";
        EXPECT_GT(born.size(), 0u);
        if (drawnChecked || born.size() < 10)
            return;
        // The same frame drawn with and without the new sprays.
        const TestSupport::FrameCapture with = drawn();
        for (int32_t index : born)
            world.mCrackleParticles->mParticles[static_cast<size_t>(index)].alive = false;
        const TestSupport::FrameCapture without = drawn();
        for (int32_t index : born)
            world.mCrackleParticles->mParticles[static_cast<size_t>(index)].alive = true;
        int changed = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                changed += with.pixel(x, y) == without.pixel(x, y) ? 0 : 1;
        EXPECT_GT(changed, 20) << "the spray is drawn";
        drawnChecked = true;
    };
    while (player.beforeFrame(*game()) && !game()->isGameOver())
        watch();
    for (int frame = 0; frame < kFramesToWin && !game()->isGameOver(); ++frame)
        watch();
    ASSERT_TRUE(game()->getWorld()->mGameState->isGameWon());
    EXPECT_GE(joins, 1) << "the clouds met";
    EXPECT_LE(joins, 5) << "a burst where they meet, not a fountain while they stay together";
    EXPECT_GE(sprays, 15);
    EXPECT_TRUE(drawnChecked);
}

TEST_F(BonusLevel, TheShellsOpenItItsSolutionWinsItAndTheBonusResultsReplayTheLevelFile)
{
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kContent + kBonusFile + ".solution"), error)) << error;
    EXPECT_EQ(intValue(row("IsBonus")), 1);
    EXPECT_EQ(intValue(row("Unlocked")), 0) << "closed until the shell is found";

    // The shell found: the collectibles screen opens the row's bonus level.
    exec("UPDATE CollectibleInfo SET Unlocked = 1 WHERE BaseName = 'shell_spiral'");
    push(Dadez::SCREEN_COLLECTION);
    auto* shelf = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
    ASSERT_NE(shelf, nullptr);
    ASSERT_EQ(shelf->buttonTable().count(kShellsRowButton), 1u) << "the shells' row has its level button";
    EXPECT_TRUE(shelf->buttonTable().at(kShellsRowButton).unlocked);
    EXPECT_EQ(shelf->buttonTable().at(kShellsRowButton).levelFile, kBonusFile);
    EXPECT_EQ(intValue(row("Unlocked")), 1);

    Orvel::Widget::WidgetActionRet pressed;
    shelf->handleEvent(kShellsRowButton, pressed, nullptr);
    settle();
    ASSERT_TRUE(framesUntil(levelReady, 120)) << "the bonus level plays";
    EXPECT_TRUE(Dadez::GameSettings::currentLevelIsBonus);
    EXPECT_TRUE(game()->isBonusLevel()) << "the level file says it is a bonus level";
    EXPECT_EQ(game()->getLevelPath(), std::string(kBonusFile) + ".png");
    EXPECT_EQ(game()->getWorld()->mGameState->mPreset, Dadez::GameState::SP_Bonus);
    EXPECT_EQ(results(), nullptr) << "a bonus level plays without the results portal";

    // The recorded solution: a tap ends the intro, the strokes cut the dirt wall, the fan's wind drives
    // the clouds into one.
    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*game()) && !game()->isGameOver())
        frames(1);
    ASSERT_TRUE(framesUntil([] { return game()->isGameOver(); }, kFramesToWin)) << "the level is not over";
    const Dadez::GameState& state = *game()->getWorld()->mGameState;
    ASSERT_TRUE(state.isGameWon()) << "lost, reason " << state.mLossReason;

    // The bonus results come up and the win is written.
    ASSERT_TRUE(framesUntil([] { return results() != nullptr; }, kFramesToResults)) << "no bonus results";
    settle();
    frames(60);
    EXPECT_EQ(intValue(row("TimesFinished")), 1);
    EXPECT_GE(intValue(row("Stars")), 1);

    // Replay from the bonus results loads the level file again, not a file named after the level.
    results()->handleEvent(kReplayButton, pressed, nullptr);
    settle();
    ASSERT_TRUE(framesUntil(levelReady, 120)) << "the replay plays the level again";
    EXPECT_EQ(game()->getLevelPath(), std::string(kBonusFile) + ".png");
    EXPECT_FALSE(game()->levelLoadFailed());
    EXPECT_FALSE(game()->isGameOver());
    EXPECT_TRUE(game()->isBonusLevel());
}

// The breeze wins breeze_meet: its recorded solution earns all three stars inside the par time of
// its row; the same solution played late earns fewer, and the level's row keeps what was earned.
TEST_F(BonusLevel, TheBreezeWinsBreezeMeetAndASlowWinEarnsFewerStarsAgainstItsParTime)
{
    const int parTime = intValue(row("ParTime", kBreezeFile));
    ASSERT_GT(parTime, 0);
    EXPECT_EQ(intValue(row("IsBonus", kBreezeFile)), 1);
    EXPECT_EQ(value(row("PackName", kBreezeFile)).value_or(""), "LP_BONUS");

    struct Case
    {
        const char* what;
        float lateBy;
    };
    const Case cases[] = {{"the recorded solution", 0.0f}, {"the same solution, played late", float(parTime)}};
    std::vector<BreezePlay> plays;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        exec(std::string("UPDATE LevelInfo SET Stars = 0 WHERE Filename = '") + kBreezeFile + "'");
        const BreezePlay play = playBreezeMeet(c.lateBy);
        ASSERT_TRUE(play.won) << "the breeze did not join the clouds";
        EXPECT_GT(play.breezes, 0) << "the fingers blew breezes";
        EXPECT_EQ(play.secondsAllowed, parTime) << "the stars are judged against the row's par time";
        EXPECT_EQ(play.storedStars, play.stars) << "the row keeps the stars the results showed";
        plays.push_back(play);
        Orvel::ScreenManager::popAllScreens();
        settle();
    }
    EXPECT_EQ(plays[0].stars, 3) << "the recorded solution wins inside the par time (" << plays[0].secondsUsed
                                 << " s of " << parTime << ")";
    EXPECT_LE(plays[0].secondsUsed, parTime);
    EXPECT_GT(plays[1].secondsUsed, parTime);
    EXPECT_LT(plays[1].stars, plays[0].stars) << "a slow win earns fewer stars";
}

// The scallop shell lies in deep_dig; the level's recorded solution digs it out. Once found, the
// shells' first row on the collectibles screen opens breeze_meet, and its solution wins it.
TEST_F(BonusLevel, TheScallopShellDugOutInDeepDigOpensBreezeMeetOnTheShelf)
{
    EXPECT_EQ(intValue(row("Unlocked", kBreezeFile)), 0) << "closed until the scallop is found";
    EXPECT_EQ(intValue("SELECT Unlocked FROM CollectibleInfo WHERE BaseName = 'shell_scallop'"), 0);

    exec(std::string("UPDATE LevelInfo SET Unlocked = 1 WHERE Filename = '") + kScallopLevel + "'");
    Dadez::GameSettings::goPlayLevel(kScallopLevel, false, -1, false, false);
    settle();
    ASSERT_TRUE(framesUntil(levelReady, 120)) << "deep_dig plays";
    EXPECT_FALSE(game()->isBonusLevel());
    ASSERT_TRUE(winBySolution(kScallopLevel));
    EXPECT_EQ(game()->mCollectibleName, "shell_scallop") << "the solution digs the scallop out";
    ASSERT_TRUE(framesUntil([] { return intValue(row("TimesFinished", kScallopLevel)) > 0; }, 30 * 60));
    EXPECT_EQ(intValue("SELECT Unlocked FROM CollectibleInfo WHERE BaseName = 'shell_scallop'"), 1)
        << "the win keeps the scallop found";
    Orvel::ScreenManager::popAllScreens();
    settle();

    push(Dadez::SCREEN_COLLECTION);
    auto* shelf = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
    ASSERT_NE(shelf, nullptr);
    ASSERT_EQ(shelf->buttonTable().count(kScallopRowButton), 1u) << "the shells' first row has its level button";
    EXPECT_TRUE(shelf->buttonTable().at(kScallopRowButton).unlocked);
    EXPECT_EQ(shelf->buttonTable().at(kScallopRowButton).levelFile, kBreezeFile);
    EXPECT_EQ(intValue(row("Unlocked", kBreezeFile)), 1) << "the shelf opens the row's level";
    ASSERT_EQ(shelf->buttonTable().count(kShellsRowButton), 1u);
    EXPECT_FALSE(shelf->buttonTable().at(kShellsRowButton).unlocked) << "the spiral shell is still missing";

    Orvel::Widget::WidgetActionRet pressed;
    shelf->handleEvent(kScallopRowButton, pressed, nullptr);
    settle();
    ASSERT_TRUE(framesUntil(levelReady, 120)) << "breeze_meet plays";
    EXPECT_EQ(game()->getLevelPath(), std::string(kBreezeFile) + ".png");
    EXPECT_TRUE(game()->isBonusLevel());
    EXPECT_TRUE(winBySolution(kBreezeFile));
}

// The shelf's own button plays hot_dog, a bonus level of the bonus pack, and its solution wins it.
TEST_F(BonusLevel, TheShelfsOwnButtonPlaysHotDogAndItsSolutionWinsIt)
{
    EXPECT_EQ(intValue(row("IsBonus", kShelfLevel)), 1);
    EXPECT_EQ(value(row("PackName", kShelfLevel)).value_or(""), "LP_BONUS");
    EXPECT_GT(intValue(row("ParTime", kShelfLevel)), 0);

    push(Dadez::SCREEN_COLLECTION);
    auto* shelf = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
    ASSERT_NE(shelf, nullptr);
    Orvel::Widget::WidgetActionRet pressed;
    shelf->handleEvent(kShelfLevelButton, pressed, nullptr);
    settle();
    ASSERT_TRUE(framesUntil(levelReady, 120)) << "hot_dog plays";
    EXPECT_EQ(game()->getLevelPath(), std::string(kShelfLevel) + ".png");
    EXPECT_FALSE(game()->levelLoadFailed());
    EXPECT_TRUE(game()->isBonusLevel()) << "the level file says it is a bonus level";
    ASSERT_TRUE(winBySolution(kShelfLevel));

    // Its results come up; Next, tapped as a finger taps it, leaves them for the shelf its levels
    // stand on (the bonus pack has no level list), and that screen answers: its button plays again.
    ASSERT_TRUE(framesUntil([] { return results() != nullptr; }, kFramesToResults)) << "no bonus results";
    settle();
    frames(60);
    ASSERT_TRUE(results()->isBonusResults());
    const Orvel::Widget* next = results()->mWidgetMgr->getWidget(kNextButton);
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->isVisible());
    tapAt(*next);
    settle();
    EXPECT_EQ(results(), nullptr) << "the results leave";
    auto* shelfAgain = screen<Dadez::Screen_Collection>(Dadez::SCREEN_COLLECTION);
    ASSERT_NE(shelfAgain, nullptr) << "Next leads to the collectibles shelf";
    EXPECT_EQ(Orvel::ScreenManager::peekTop(), shelfAgain);
    frames(30);
    const Orvel::Widget* shelfButton = shelfAgain->mWidgetMgr->getWidget(kShelfLevelButton);
    ASSERT_NE(shelfButton, nullptr);
    tapAt(*shelfButton);
    settle();
    EXPECT_TRUE(framesUntil(levelReady, 120)) << "the shelf answers a tap";
}

} // namespace
