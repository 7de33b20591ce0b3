// The world pack played through the real play screen at a fixed 1/60 s, one case a level: each
// level draws with the art of its environment (background, stone and rock outline from its level
// file's "EnvironmentType"), and its recorded solution wins it under the game's results screen,
// from the pack's own rows of the seed database. The shell's level gives up its collectible.
#include "Screens/PlayScreenSupport.h"

#include <fstream>
#include <sstream>

#include "Data/EnvironmentArt.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Results/Screen_ResultsPortal.h"

using namespace PlayTest;

namespace
{

struct WorldLevel
{
    const char* name;
    const char* environment;
};

// The pack as tools/levelpack/world_pack.py writes it.
const WorldLevel kWorldPack[] = {
    {"snow_steps", "snow"},       {"paris_tunnel", "paris"},       {"shipwreck_pool", "wompel_beach"},
    {"gorge_acid", "canyon"},     {"venice_canal", "venice"},      {"gallery_clouds", "wompel_art"},
    {"space_steam", "xl_space"},  {"shell_steps", "beach"},
};

constexpr int kFramesToWin = 40 * 60; // after the last stroke

std::string readText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string fileOf(const Orvel::SharedPtr<Orvel::Texture>& texture)
{
    return texture ? texture->getFileName() : std::string("<none>");
}

} // namespace

class WorldPackLevel : public PlayScreenFixture, public ::testing::WithParamInterface<WorldLevel>
{
protected:
    WorldPackLevel() { mStandInResults = false; }

    static Dadez::Screen_ResultsPortal* realResults()
    {
        return dynamic_cast<Dadez::Screen_ResultsPortal*>(
            Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_RESULTS_PORTAL));
    }

    void start(const std::string& name)
    {
        ASSERT_EQ(value("SELECT PackName FROM LevelInfo WHERE Filename = '/Dadez/Levels/" + name + "'").value_or(""),
                  "LP_WORLD")
            << "the level has its row in the world pack";
        exec("UPDATE LevelInfo SET Unlocked = 1 WHERE Name = '" + name + "'");
        Dadez::GameSettings::currentLevelPackName = "LP_WORLD";
        Dadez::GameSettings::currentLevelIsBonus = false;
        Dadez::GameSettings::currentLevelIsSecret = false;
        Dadez::GameSettings::currentLevelIsChallenge = false;
        Dadez::GameSettings::currentLevelIsLOTW = false;
        Dadez::GameSettings::currentLevelIsSandbox = false;
        Dadez::GameSettings::currentLevelName = name;
        ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
        ASSERT_TRUE(screen()->finishedLoading());
        ASSERT_NE(screen()->getWorld(), nullptr);
        ASSERT_NE(realResults(), nullptr);
    }
};

TEST_P(WorldPackLevel, DrawsWithItsEnvironmentsArtAndItsSolutionWinsIt)
{
    const WorldLevel level = GetParam();
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kContent + "/Dadez/Levels/" + level.name + ".solution"), error)) << error;
    ASSERT_NO_FATAL_FAILURE(start(level.name));

    // The art the level's environment names, not the beach's.
    const Dadez::World& world = *screen()->getWorld();
    const Dadez::EnvironmentArt& art = Dadez::environmentArtFor(level.environment);
    ASSERT_STREQ(art.word, level.environment) << "the environment is one the table lists";
    EXPECT_EQ(world.mEnvironmentWord, level.environment);
    EXPECT_EQ(fileOf(world.mBackgroundTexture), std::string("/Dadez/Textures/") + art.background);
    EXPECT_EQ(fileOf(world.mBrightTexture), std::string("/Dadez/Textures/") + Dadez::kBrightBackground);
    ASSERT_GT(world.mFillTextures.size(), 1u);
    EXPECT_EQ(fileOf(world.mFillTextures[1]), std::string("/Dadez/Textures/") + art.stone);
    EXPECT_EQ(fileOf(world.mRockOutlineTexture), std::string("/Dadez/Textures/") + art.rockOutline);
    EXPECT_EQ(fileOf(Dadez::GameSettings::currentLevelBackgroundTexture), fileOf(world.mBackgroundTexture));
    EXPECT_EQ(world.mSpaceEnvironment, std::string(level.environment) == "xl_space");
    for (const auto& texture : {world.mBackgroundTexture, world.mFillTextures[1], world.mRockOutlineTexture})
        EXPECT_TRUE(texture && texture->getFileName().find("error") == std::string::npos) << fileOf(texture);
    Orvel::ScreenManager::draw(0);

    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    for (int frame = 0; frame < kFramesToWin && !screen()->isGameOver(); ++frame)
        frames(1);
    ASSERT_TRUE(screen()->isGameOver()) << level.name << " is not over " << kFramesToWin << " frames after the strokes";
    const Dadez::GameState& state = *screen()->getWorld()->mGameState;
    EXPECT_TRUE(state.isGameWon()) << level.name << (state.mLost ? " lost, reason " : " ")
                                   << (state.mLost ? state.mLossReason : 0);
    if (std::string(level.name) == "shell_steps")
    {
        EXPECT_EQ(screen()->mCollectibleName, "shell_spiral") << "the solution digs the shell out";
        const std::string finished = "SELECT TimesFinished FROM LevelInfo WHERE Name = 'shell_steps'";
        for (int frame = 0; frame < 30 * 60 && intValue(finished) == 0; ++frame)
            frames(1);
        EXPECT_EQ(intValue("SELECT Unlocked FROM CollectibleInfo WHERE BaseName = 'shell_spiral'"), 1)
            << "the win keeps the shell found";
    }
}

class WorldPackSeed : public PlayerDatabaseFixture
{
};

// The seed database lists the pack after the first one, in the order above, from its open first
// level.
TEST_F(WorldPackSeed, ListsThePackInOrderFromItsOpenFirstLevel)
{
    std::vector<std::string> expected;
    for (const WorldLevel& level : kWorldPack)
        expected.emplace_back(level.name);
    std::vector<std::string> names;
    Orvel::DatabaseIterator it(kKey, "SELECT Name FROM LevelInfo WHERE PackName = 'LP_WORLD' ORDER BY ID");
    while (it.next())
        names.push_back(it.getStringAtIndex(0));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(intValue("SELECT SUM(Unlocked) FROM LevelInfo WHERE PackName = 'LP_WORLD'"), 1);
    EXPECT_EQ(intValue("SELECT Unlocked FROM LevelInfo WHERE Name = 'snow_steps'"), 1);
    EXPECT_EQ(intValue("SELECT Hidden FROM LevelPackInfo WHERE PackName = 'LP_WORLD'"), 0);
    EXPECT_EQ(intValue("SELECT Storyline FROM LevelPackInfo WHERE PackName = 'LP_WORLD'"), 1000);
}

INSTANTIATE_TEST_SUITE_P(WorldPack, WorldPackLevel, ::testing::ValuesIn(kWorldPack),
                         [](const ::testing::TestParamInfo<WorldLevel>& info) { return std::string(info.param.name); });

// A level file naming an environment the table does not list draws with the beach's art.
TEST(EnvironmentArt, AnUnknownWordGetsTheBeach)
{
    for (const char* word : {"", "moon", "BEACH", "snow "})
        EXPECT_STREQ(Dadez::environmentArtFor(word).word, "beach") << "'" << word << "'";
    EXPECT_STREQ(Dadez::environmentArtFor("canyon").background, "materials_bg_canyon.webp");
}
