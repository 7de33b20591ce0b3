// The world pack played through the real play screen at a fixed 1/60 s, one case a level: each
// level draws with the art of its environment (background, stone and rock outline from its level
// file's "EnvironmentType"), and its recorded solution wins it under the game's results screen,
// from the pack's own rows of the seed database. The shell's level gives up its collectible. The
// level with two portals draws both portals' doors, and each door fills from its own drain.
#include "support/TextFile.h"
#include "Screens/PlayScreenSupport.h"

#include <GLES/gl.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Data/EnvironmentArt.h"
#include "Graphics/Sprites/Sprite.h"
#include "Objects/Door.h"
#include "Objects/Portal.h"
#include "Screens/Play/LevelSolution.h"
#include "Screens/Results/Screen_ResultsPortal.h"
#include "support/FrameCapture.h"

using namespace PlayTest;
using TestSupport::readText;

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
    {"space_steam", "xl_space"},  {"shell_steps", "beach"},       {"two_portals", "beach"},
};

constexpr int kFramesToWin = 40 * 60; // after the last stroke
constexpr int kFramesOnePortalFull = 10 * 60;

} // namespace

class WorldPackLevel : public PlayScreenFixture, public ::testing::WithParamInterface<WorldLevel>
{
protected:
    WorldPackLevel() { mStandInResults = false; }

    void start(const std::string& name)
    {
        ASSERT_EQ(value("SELECT PackName FROM LevelInfo WHERE Filename = '/Dadez/Levels/" + name + "'").value_or(""),
                  "LP_WORLD")
            << "the level has its row in the world pack";
        exec("UPDATE LevelInfo SET Unlocked = 1 WHERE Name = '" + name + "'");
        chooseStoryLevel("LP_WORLD", name);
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

// The level with two portals, as the player meets it on the play screen: each portal's door is
// loaded from the door definition, named apart from the other portal's, and drawn where its portal
// stands; the left bowl's water fills only the upper portal's door and does not win the level, the
// right bowl's then fills the lower one's and wins it.
class TwoPortals : public WorldPackLevel
{
protected:
    struct PortalDoor
    {
        Dadez::WorldObject* record = nullptr;
        Dadez::Door* door = nullptr;
    };

    static PortalDoor doorNamed(const std::string& name)
    {
        PortalDoor found;
        for (const auto& object : screen()->getWorld()->mObjects)
            if (object->mName == name)
            {
                found.record = object.get();
                found.door = dynamic_cast<Dadez::Door*>(object->mObject.get());
            }
        return found;
    }

    static Dadez::Portal* portalNamed(const std::string& name)
    {
        for (const auto& object : screen()->getWorld()->mObjects)
            if (object->mName == name)
                return dynamic_cast<Dadez::Portal*>(object->mObject.get());
        return nullptr;
    }

    static TestSupport::FrameCapture drawFrame()
    {
        const Orvel::Vector2 size = Orvel::ScreenCoord::sScreenSize;
        glViewport(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Orvel::ScreenManager::draw(Orvel::ScreenManager::DM_ALL);
        return TestSupport::FrameCapture::read(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
    }

    static void showSprites(Dadez::Door& door, bool shown)
    {
        for (const auto& sprite : door.getForegroundSprites())
            sprite.sprite->setVisible(shown);
    }

    // Plays the steps [first, last) of a solution, then runs frames until `done` or `most` frames.
    static void playSteps(const Dadez::LevelSolution& whole, size_t first, size_t last)
    {
        Dadez::LevelSolution part;
        part.mSteps.assign(whole.mSteps.begin() + static_cast<long>(first), whole.mSteps.begin() + static_cast<long>(last));
        Dadez::LevelSolutionPlayer player(part);
        while (player.beforeFrame(*screen()) && !screen()->isGameOver())
            frames(1);
    }
};

TEST_F(TwoPortals, BothPortalsDoorsAreDrawnAndEachFillsFromItsOwnDrain)
{
    Dadez::LevelSolution solution;
    std::string error;
    ASSERT_TRUE(solution.parse(readText(kContent + "/Dadez/Levels/two_portals.solution"), error)) << error;
    // A wait, the left bowl's three strokes, the right bowl's three.
    ASSERT_EQ(solution.mSteps.size(), 7u);
    ASSERT_NO_FATAL_FAILURE(start("two_portals"));
    EXPECT_EQ(screen()->getWorld()->mPortals.size(), 2u);

    const char* const portalNames[] = {"portal_upper", "portal_lower"};
    PortalDoor doors[2];
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(portalNames[i]);
        doors[i] = doorNamed("PORTAL_DOOR_" + std::to_string(i));
        ASSERT_NE(doors[i].door, nullptr) << "the portal's door has a name of its own";
        EXPECT_TRUE(doors[i].record->mLoaded);
        EXPECT_EQ(doors[i].record->mDefinitionPath, "/Dadez/Objects/door.hs");
        const Dadez::Portal* portal = portalNamed(portalNames[i]);
        ASSERT_NE(portal, nullptr);
        ASSERT_EQ(portal->getDoors().size(), 1u);
        EXPECT_EQ(portal->getDoors()[0], doors[i].door) << "doors are numbered in the portals' order";
        ASSERT_FALSE(doors[i].door->getForegroundSprites().empty()) << "the door has its sprite";
        EXPECT_FALSE(doors[i].door->isFull());
    }

    // Each door is drawn where its portal stands: hiding its sprite changes the frame there.
    frames(2);
    const TestSupport::FrameCapture shown = drawFrame();
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(portalNames[i]);
        showSprites(*doors[i].door, false);
        const TestSupport::FrameCapture hidden = drawFrame();
        showSprites(*doors[i].door, true);
        int changed = 0;
        int left = shown.width(), right = -1, top = shown.height(), bottom = -1;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (!TestSupport::colourNear(shown.pixel(x, y), hidden.pixel(x, y), 8))
                {
                    ++changed;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_GT(changed, 50) << "the door's sprite is drawn";
        const Orvel::Vector2 at = screen()->worldToScreen(doors[i].door->getWorldPosition2D());
        EXPECT_TRUE(at.x >= left && at.x <= right + 1 && at.y >= top && at.y <= bottom + 1)
            << "the door is drawn at " << at.x << "," << at.y << ", the changed pixels lie in " << left << ".."
            << right << " x " << top << ".." << bottom;
    }

    // The left bowl's water fills the upper portal's door only: the level is not won yet.
    playSteps(solution, 0, 4);
    for (int frame = 0; frame < kFramesToWin && !doors[0].door->isFull(); ++frame)
        frames(1);
    ASSERT_TRUE(doors[0].door->isFull()) << "the left drain fills the upper portal's door";
    // One full door of two does not end the level: it plays on while the other portal waits.
    frames(kFramesOnePortalFull);
    ASSERT_NE(screen()->getWorld(), nullptr) << "the level was unloaded under the results with one portal full";
    EXPECT_FALSE(doors[1].door->isFull()) << "the lower portal's door waits for the right drain";
    EXPECT_FALSE(screen()->isGameOver());

    // The right bowl's water fills the lower one's and wins the level.
    playSteps(solution, 4, solution.mSteps.size());
    for (int frame = 0; frame < kFramesToWin && !screen()->isGameOver(); ++frame)
        frames(1);
    ASSERT_TRUE(screen()->isGameOver());
    EXPECT_TRUE(screen()->getWorld()->mGameState->isGameWon());
    for (const Dadez::WorldObject* portal : screen()->getWorld()->mPortals)
        EXPECT_TRUE(portal->mComplete) << portal->mName << " is full";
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
