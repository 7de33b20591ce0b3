// A converter broken on the play screen, the way a player meets it on the first dig level: acid
// reaching the drain breaks the water converter, and the pause and retry buttons lock at once (the
// level's own loss is held off here, so the lock is the converter's doing).
#include "Screens/PlayScreenSupport.h"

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

class PlayScreenConverter : public PlayScreenFixture
{
};

TEST_F(PlayScreenConverter, AcidInTheDrainBreaksTheConverterAndLocksPauseAndRetry)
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
