// The shipped bonus level as a player reaches it: the spiral shell found (it lies in shell_steps),
// the collectibles screen opens the shells' bonus level, cloud_meet; its recorded solution joins
// the two clouds and wins it; the bonus results come up and their replay button loads the level
// file again. The second bonus level, breeze_meet, has no fan: its recorded solution blows the
// clouds together with the breeze a finger in open air makes, its stars are judged against its
// par time, and the same solution played slowly earns fewer. Every screen is the game's own, run
// frame by frame at 1/60 s.
#include "Screens/PackScreensTestSupport.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "Screens/Packs/Screen_Collection.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Play/Screen_Game.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "World/GameState.h"
#include "World/World.h"

using namespace PackTest;

namespace
{

constexpr const char* kBonusFile = "/Dadez/Levels/cloud_meet";
constexpr const char* kBreezeFile = "/Dadez/Levels/breeze_meet";
constexpr int kShellsRowButton = 1 + 2999; // CollectionInfo row 1, the shells' hidden level
constexpr int kReplayButton = 200;
constexpr int kFramesToWin = 40 * 60;     // after the last stroke
constexpr int kFramesToResults = 10 * 60; // the won bonus level waits before its results

std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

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

} // namespace
