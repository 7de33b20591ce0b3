// Every level of the canyon pack (the pack that arrives by download, built into
// ContentPacks/canyon/Content) played through the real play screen at a fixed 1/60 s with the tree
// mounted as the shell mounts downloaded content and its rows added by the pack's own update script:
// the solution that comes with each level must win it and the win must be written. One case a level.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <fstream>
#include <sstream>

#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Screens/Play/LevelSolution.h"

using namespace PlayTest;
using TestSupport::readText;

namespace
{

const std::vector<std::string> kCanyonPack
    = {"canyon_drop", "canyon_shaft", "canyon_ledge", "canyon_spring", "canyon_acid", "canyon_pocket"};
const std::string kPackContent = std::string(DADEZ_BUILD_DIR) + "/ContentPacks/canyon/Content";
constexpr int kFramesToWin = 40 * 60; // after the last stroke

class CanyonLevel : public PlayScreenFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        PlayScreenFixture::SetUp();
        ASSERT_TRUE(mountCanyonPack(kPackContent)) << "build dadez_content_packs";
        const std::string script = readText(kPackContent + "/Dadez/Data/updateScript.sql");
        ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(kKey, "SAVEPOINT canyon"));
        for (size_t start = 0, end; (end = script.find(';', start)) != std::string::npos; start = end + 1)
        {
            std::string statement = script.substr(start, end - start);
            const size_t insert = statement.find("INSERT");
            if (insert == std::string::npos)
                continue;
            ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(kKey, statement.substr(insert))) << statement;
        }
        ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(kKey, "RELEASE canyon"));
    }
};

TEST_P(CanyonLevel, ItsSolutionWinsItAndTheWinIsWritten)
{
    const std::string name = GetParam();
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kPackContent + "/Dadez/Levels/" + name + ".solution"), error)) << error;
    Dadez::GameSettings::currentLevelPackName = "LP_CANYON";
    Dadez::GameSettings::currentLevelName = name;
    Dadez::GameSettings::currentLevelIndex
        = static_cast<int>(std::find(kCanyonPack.begin(), kCanyonPack.end(), name) - kCanyonPack.begin());
    ASSERT_NE(play("/Dadez/Levels/" + name), nullptr);
    ASSERT_TRUE(screen()->finishedLoading());
    ASSERT_NE(screen()->getWorld(), nullptr);
    EXPECT_EQ(screen()->getWorld()->getGrid()->mRows, 120);

    Dadez::LevelSolutionPlayer player(solution);
    while (player.beforeFrame(*screen()) && !screen()->isGameOver())
        frames(1);
    int frame = 0;
    for (; frame < kFramesToWin && !screen()->isGameOver(); ++frame)
        frames(1);
    const Dadez::GameState& state = *screen()->getWorld()->mGameState;
    ASSERT_TRUE(state.isGameWon()) << name << " not won " << frame << " frames after the strokes"
                                   << (state.mLost ? ": lost, reason " : "") << (state.mLost ? state.mLossReason : 0);
    frames(2);
    EXPECT_EQ(intValue("SELECT TimesFinished FROM LevelInfo WHERE Name = '" + name + "'"), 1);
    EXPECT_GE(intValue("SELECT Stars FROM LevelInfo WHERE Name = '" + name + "'"), 1);
}

INSTANTIATE_TEST_SUITE_P(CanyonPack, CanyonLevel, ::testing::ValuesIn(kCanyonPack),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
