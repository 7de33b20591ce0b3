// The packs whose finish the main menu shows as a prop, played through the real play screen at a
// fixed 1/60 s, one case a level: each level draws with its pack's environment art and its recorded
// solution wins it under the game's results screen, from the pack's own rows of the seed database.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Data/EnvironmentArt.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Results/Screen_ResultsPortal.h"

using namespace PlayTest;
using TestSupport::readText;

namespace
{

struct PropLevel
{
    const char* name;
    const char* pack;
    const char* environment;
};

// The packs as tools/levelpack/prop_packs.py writes them, in the order of their rows.
const PropLevel kPropLevels[] = {
    {"ember_pocket", "LP_FLAMES", "canyon"},
    {"fire_ring", "LP_FLAMES", "canyon"},
    {"sprout_tunnel", "LP_GROWING", "paris"},
    {"seedling_bowls", "LP_GROWING", "paris"},
    {"goat_ledge", "LP_GOAT", "snow"},
    {"goat_gate", "LP_GOAT", "snow"},
    {"canal_lock", "LP_VENICE", "venice"},
    {"lagoon_steps", "LP_VENICE", "venice"},
    {"palette_rain", "LP_ARTIST", "wompel_art"},
    {"canvas_bowl", "LP_ARTIST", "wompel_art"},
    {"orbit_steam", "LP_XL", "xl_space"},
    {"comet_shaft", "LP_XL", "xl_space"},
    {"wreck_hold", "LP_SHIPWRECK", "wompel_beach"},
    {"anchor_dig", "LP_SHIPWRECK", "wompel_beach"},
};

constexpr int kFramesToWin = 40 * 60; // after the last stroke

} // namespace

class PropPackLevel : public PlayScreenFixture, public ::testing::WithParamInterface<PropLevel>
{
protected:
    PropPackLevel() { mStandInResults = false; }

    void start(const PropLevel& level)
    {
        const std::string file = std::string("/Dadez/Levels/") + level.name;
        ASSERT_EQ(value("SELECT PackName FROM LevelInfo WHERE Filename = '" + file + "'").value_or(""), level.pack)
            << "the level has its row in its pack";
        exec(std::string("UPDATE LevelInfo SET Unlocked = 1 WHERE Name = '") + level.name + "'");
        chooseStoryLevel(level.pack, level.name);
        ASSERT_NE(play(file), nullptr);
        ASSERT_TRUE(screen()->finishedLoading());
        ASSERT_NE(screen()->getWorld(), nullptr);
        ASSERT_NE(realResults(), nullptr);
    }
};

TEST_P(PropPackLevel, DrawsWithItsPacksArtAndItsSolutionWinsIt)
{
    const PropLevel level = GetParam();
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kContent + "/Dadez/Levels/" + level.name + ".solution"), error)) << error;
    ASSERT_NO_FATAL_FAILURE(start(level));

    const Dadez::World& world = *screen()->getWorld();
    const Dadez::EnvironmentArt& art = Dadez::environmentArtFor(level.environment);
    ASSERT_STREQ(art.word, level.environment) << "the environment is one the table lists";
    EXPECT_EQ(world.mEnvironmentWord, level.environment);
    EXPECT_EQ(fileOf(world.mBackgroundTexture), std::string("/Dadez/Textures/") + art.background);
    ASSERT_GT(world.mFillTextures.size(), 1u);
    EXPECT_EQ(fileOf(world.mFillTextures[1]), std::string("/Dadez/Textures/") + art.stone);
    EXPECT_EQ(fileOf(world.mRockOutlineTexture), std::string("/Dadez/Textures/") + art.rockOutline);
    Orvel::ScreenManager::draw(0);

    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    for (int frame = 0; frame < kFramesToWin && !screen()->isGameOver(); ++frame)
        frames(1);
    ASSERT_TRUE(screen()->isGameOver()) << level.name << " is not over " << kFramesToWin << " frames after the strokes";
    // A seed the last of the water reaches while the portal grows still counts on the results screen.
    frames(3 * 60);
    ASSERT_NE(screen()->getWorld(), nullptr);
    const Dadez::GameState& state = *screen()->getWorld()->mGameState;
    EXPECT_TRUE(state.isGameWon()) << level.name << (state.mLost ? " lost, reason " : " ")
                                   << (state.mLost ? state.mLossReason : 0);
    const auto hatched = std::count_if(state.mSecondaryGoals.begin(), state.mSecondaryGoals.end(),
                                       [](const auto& goal) { return goal.hatched; });
    EXPECT_EQ(hatched, 3) << level.name << ": the solution wakes every star seed of the copy, as of its original";
    const std::string finished = std::string("SELECT TimesFinished FROM LevelInfo WHERE Name = '") + level.name + "'";
    for (int frame = 0; frame < 30 * 60 && intValue(finished) == 0; ++frame)
        frames(1);
    EXPECT_EQ(intValue(finished), 1) << "the win is written to the level's row";
}

INSTANTIATE_TEST_SUITE_P(PropPacks, PropPackLevel, ::testing::ValuesIn(kPropLevels),
                         [](const ::testing::TestParamInfo<PropLevel>& info) { return std::string(info.param.name); });

class PropPacksSeed : public PlayerDatabaseFixture
{
};

// The seed lists each pack after the packs before it, shown in the pack list of the first story, its
// levels in the order above from an open first level.
TEST_F(PropPacksSeed, ListEachPackInOrderFromItsOpenFirstLevel)
{
    const int lastEarlierPack = intValue("SELECT MAX(ID) FROM LevelPackInfo WHERE PackName IN "
                                         "('LP_LEMONS', 'LP_WORLD', 'LP_WORKSHOP', 'LP_BONUS') AND Hidden = 0");
    std::string pack;
    std::vector<std::string> expected;
    auto check = [&]
    {
        if (pack.empty())
            return;
        SCOPED_TRACE(pack);
        const std::string where = " WHERE PackName = '" + pack + "'";
        std::vector<std::string> names;
        Orvel::DatabaseIterator it(kKey, "SELECT Name FROM LevelInfo" + where + " ORDER BY ID");
        while (it.next())
            names.push_back(it.getStringAtIndex(0));
        EXPECT_EQ(names, expected);
        EXPECT_EQ(intValue("SELECT SUM(Unlocked) FROM LevelInfo" + where), 1);
        EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE Name = '" + expected.front() + "'"), 1);
        EXPECT_EQ(intValue("SELECT Hidden FROM LevelPackInfo" + where), 0);
        EXPECT_EQ(intValue("SELECT Storyline FROM LevelPackInfo" + where), 1000);
        EXPECT_GT(intValue("SELECT ID FROM LevelPackInfo" + where), lastEarlierPack);
        EXPECT_EQ(intValue("SELECT SUM(IsBonus) FROM LevelInfo" + where), 0);
    };
    for (const PropLevel& level : kPropLevels)
    {
        if (pack != level.pack)
        {
            check();
            pack = level.pack;
            expected.clear();
        }
        expected.emplace_back(level.name);
    }
    check();
}
