// What objects tell the play screen through the level world, on the first dig level: acid reaching
// the drain breaks the water converter and the pause and retry buttons lock at once (the level's own
// loss is held off there, so the lock is the converter's doing); a collectible collected in a won
// play is written to the player's records and is known as found when the level is played again.
#include "Screens/PlayScreenSupport.h"

#include "Objects/Collectible.h"
#include "Objects/Generator.h"
#include "Objects/ObjectWorld.h"
#include "Objects/SolverObjectFluids.h"
#include "Widgets/WidgetManager.h"

using namespace PlayTest;

namespace
{

Dadez::WorldObject* objectNamed(Dadez::World& world, const std::string& name)
{
    for (const auto& record : world.mObjects)
    {
        if (record->mName == name)
            return record.get();
    }
    return nullptr;
}

} // namespace

class PlayScreenObjectHooks : public PlayScreenFixture
{
};

TEST_F(PlayScreenObjectHooks, AcidInTheDrainBreaksTheConverterAndLocksPauseAndRetry)
{
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->finishedLoading());
    game->mCheckWinLose = false;
    frames(2);
    auto enabled = [&](int id) { return game->mWidgetMgr->getWidget(id)->isEnabled(); };
    ASSERT_TRUE(enabled(Dadez::Screen_Game::W_Pause));
    ASSERT_TRUE(enabled(Dadez::Screen_Game::W_Retry));

    Dadez::World& world = *game->getWorld();
    Dadez::WorldObject* drain = objectNamed(world, "drain");
    Dadez::WorldObject* converter = objectNamed(world, "converter");
    ASSERT_NE(drain, nullptr);
    ASSERT_NE(converter, nullptr);
    auto& machine = dynamic_cast<Dadez::Generator&>(*converter->mObject);
    const Orvel::Vector2 at = drain->mObject->getWorldPosition2D();
    ASSERT_TRUE(world.mObjectFluids->addParticle(Dadez::OFT_AcidWater, at, at, 0.0f).isAlive());
    for (int frame = 0; frame < 120 && !machine.isBroken(); ++frame)
        frames(1);
    ASSERT_TRUE(machine.isBroken());
    EXPECT_FALSE(enabled(Dadez::Screen_Game::W_Pause));
    EXPECT_FALSE(enabled(Dadez::Screen_Game::W_Retry));
    EXPECT_FALSE(game->isGameOver()) << "the lock came from the converter, not from the level's end";
}

TEST_F(PlayScreenObjectHooks, ACollectibleCollectedInAWonPlayIsKnownAsFoundWhenTheLevelIsPlayedAgain)
{
    exec("INSERT INTO CollectibleInfo (BaseName, Unlocked) VALUES ('pearl', 0)");
    Dadez::Screen_Game* game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    Dadez::World& world = *game->getWorld();
    EXPECT_FALSE(world.mObjectWorld->isCollectibleFound("pearl"));

    // The collectible reports its collection as it does when the finger uncovers it.
    Dadez::Collectible pearl(world.getGrid()->getCellPos(Dadez::GridCell(20, 5)), 0.0f, Orvel::Vector2(1.0f, 1.0f));
    pearl.mCollectibleID = "pearl";
    world.mObjectWorld->_collectibleCollected(&pearl);
    EXPECT_EQ(game->mCollectibleName, "pearl");
    EXPECT_TRUE(game->mWidgetMgr->getWidget(Dadez::Screen_Game::W_CollectibleIcon)->isVisible());

    world.mGameState->mWon = true;
    frames(3);
    ASSERT_EQ(results()->mResultUpdates, 1);
    EXPECT_EQ(value("SELECT CollectibleFound FROM LevelInfo WHERE Filename = '/Dadez/Levels/first_dig'"), "pearl");
    EXPECT_EQ(intValue("SELECT Unlocked FROM CollectibleInfo WHERE BaseName = 'pearl'"), 1);
    leave();

    game = play(kFirstDig);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->getWorld()->mObjectWorld->isCollectibleFound("pearl"));
    EXPECT_FALSE(game->getWorld()->mObjectWorld->isCollectibleFound("shell"));
}
