// The achievements service over its local store: lookups that cache one object an identifier,
// reports kept in the store at once and sent only while signed in, the store read back by a new
// manager, a failed sign-in, and a service that is not available.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>

#include "GameCenterManager.h"

namespace
{

// Gives each test a folder of its own, named after the process and the test, so test processes
// running side by side do not read each other's store.
class GameCenterManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = std::filesystem::temp_directory_path()
            / ("dadez_achievements_" + std::to_string(::getpid()) + "_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise hand its old store
        // to this test.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    // Only the path is made here, not the file, so the first manager of a test starts with no
    // stored achievements.
    std::string store() const { return (mFolder / "achievements.json").string(); }

    std::filesystem::path mFolder;
};

} // namespace

TEST_F(GameCenterManagerTest, ALookupCachesOneObjectAnIdentifier)
{
    Dadez::GameCenterManager manager(store());
    Dadez::GameCenterAchievement* first = manager.getAchievementForIdentifier("ACH_FIRST_DIG");
    ASSERT_NE(first, nullptr);
    // The same pointer must come back, since callers look an achievement up again to see the
    // percentage an earlier report set on it.
    EXPECT_EQ(manager.getAchievementForIdentifier("ACH_FIRST_DIG"), first);
    EXPECT_NE(manager.getAchievementForIdentifier("ACH_WATER_WISE"), first);
    EXPECT_EQ(manager.achievementsDictionary().size(), 2u);
}

TEST_F(GameCenterManagerTest, AReportWhileSignedOutIsKeptAndSentOnceSignedIn)
{
    Dadez::GameCenterManager manager(store());
    EXPECT_FALSE(manager.IsPlayerAuthenticated()) << "signed out at creation";
    // A report made while signed out still changes the achievement object and the store; only the
    // list of sent reports stays as it was.
    manager.reportAchievement(manager.getAchievementForIdentifier("ACH_FIRST_DIG"), 100.0f);
    EXPECT_TRUE(manager.sentReports().empty()) << "nothing is sent while signed out";
    EXPECT_DOUBLE_EQ(manager.getAchievementForIdentifier("ACH_FIRST_DIG")->percentComplete, 100.0);
    EXPECT_EQ(manager.storedPercentages().at("ACH_FIRST_DIG"), 100.0f) << "kept in the store at once";

    manager.authenticateLocalPlayer();
    EXPECT_TRUE(manager.IsPlayerAuthenticated());
    EXPECT_TRUE(manager.isObservingAuthentication());
    EXPECT_FALSE(manager.getPlayerAliasUTF8String().empty());
    manager.reportAchievement(manager.getAchievementForIdentifier("ACH_FIRST_DIG"), 100.0f);
    // The same report was made once signed out and once signed in, yet the list holds a single
    // entry.
    ASSERT_EQ(manager.sentReports().size(), 1u);
    EXPECT_EQ(manager.sentReports()[0], std::make_pair(std::string("ACH_FIRST_DIG"), 100.0));

    // Calls the observer's handler directly, as a sign-out during play would.
    manager.authenticationChanged(false);
    EXPECT_FALSE(manager.IsPlayerAuthenticated()) << "the sign-in observer keeps the flag current";
}

TEST_F(GameCenterManagerTest, TheStoreIsReadBackAndOnlyRises)
{
    {
        // The inner block ends this manager's life, so the next one can know the percentages only
        // from the file.
        Dadez::GameCenterManager manager(store());
        manager.reportAchievement(manager.getAchievementForIdentifier("ACH_WATER_WISE"), 40.0f);
        // A lower report must not pull the stored value down: 40 followed by 20 stays 40.
        manager.reportAchievement(manager.getAchievementForIdentifier("ACH_WATER_WISE"), 20.0f);
    }
    Dadez::GameCenterManager again(store());
    EXPECT_EQ(again.storedPercentages().at("ACH_WATER_WISE"), 40.0f);
    // Signing in loads the stored achievements, leaving objects made before the load alone.
    Dadez::GameCenterAchievement* made = again.getAchievementForIdentifier("ACH_SPEED_DEMON");
    again.authenticateLocalPlayer();
    // The pointer is compared, not the percentage: a load that replaced the object would leave
    // callers holding the old one.
    EXPECT_EQ(again.getAchievementForIdentifier("ACH_SPEED_DEMON"), made);
    EXPECT_DOUBLE_EQ(again.getAchievementForIdentifier("ACH_WATER_WISE")->percentComplete, 40.0);

    again.resetAchievements();
    EXPECT_TRUE(again.storedPercentages().empty());
    EXPECT_TRUE(again.achievementsDictionary().empty());
    // A fresh manager on the same path reads the file again, which shows that the reset emptied
    // the store on disk and not just the copy in memory.
    EXPECT_TRUE(Dadez::GameCenterManager(store()).storedPercentages().empty());
}

TEST_F(GameCenterManagerTest, AFailedSignInLeavesNoAlias)
{
    Dadez::GameCenterManager manager(store());
    // Reports the failure without a sign-in attempt before it, so the handler has to work from the
    // state a new manager starts in.
    manager.authenticationFailed();
    EXPECT_FALSE(manager.IsPlayerAuthenticated());
    EXPECT_EQ(manager.getPlayerAliasUTF8String(), "");
}

TEST_F(GameCenterManagerTest, AnUnavailableServiceDoesNothing)
{
    {
        Dadez::GameCenterManager stored(store());
        // Leaves 10 percent in the file, so the empty results below cannot come from an empty
        // store.
        stored.reportAchievement(stored.getAchievementForIdentifier("ACH_FIRST_DIG"), 10.0f);
    }
    // With false as the second argument the service counts as unavailable. Signing in then has no
    // effect, lookups give null, and a report has to accept that null, because callers pass a
    // lookup's result straight on.
    Dadez::GameCenterManager manager(store(), false);
    manager.authenticateLocalPlayer();
    EXPECT_FALSE(manager.IsPlayerAuthenticated());
    EXPECT_EQ(manager.getAchievementForIdentifier("ACH_FIRST_DIG"), nullptr);
    manager.reportAchievement(nullptr, 100.0f);
    EXPECT_TRUE(manager.sentReports().empty());
    // Empty although the file holds ACH_FIRST_DIG at 10 percent.
    EXPECT_TRUE(manager.storedPercentages().empty());
    EXPECT_EQ(manager.getPlayerAliasUTF8String(), "");
}
