// The desktop root points the game's user data paths at the user's data folder; a test that builds
// it over a temporary data home gets the paths back as they were when the home goes, so no later
// test in the process writes below a deleted folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DadezGame_Linux.h"
#include "Data/GameSettings.h"
#include "FlowTestSupport.h"
#include "IO/ZipUtilities.h"

TEST(UserDataPaths, ATemporaryDataHomeTakesTheRootsPathsWithIt)
{
    const std::string userStore = Dadez::GameSettings::UserStoreBasePath;
    const std::string contentStore = Orvel::ZipUtilities::mUserStoreBasePath;
    std::string dataFolder;
    std::string seenUserStore;
    {
        FlowTest::TempDataHome home;
        dataFolder = home.dataFolder();
        Dadez::DadezGame_Linux root;
        seenUserStore = Dadez::GameSettings::UserStoreBasePath;
        // A database update step points the downloaded-content root below the same folder.
        Orvel::ZipUtilities::mUserStoreBasePath = seenUserStore + "/DRAV/Content";
    }
    EXPECT_EQ(seenUserStore, dataFolder) << "the root keeps its data in the temporary home";
    EXPECT_FALSE(std::filesystem::exists(dataFolder)) << "which is gone with the home";
    EXPECT_EQ(Dadez::GameSettings::UserStoreBasePath, userStore);
    EXPECT_EQ(Orvel::ZipUtilities::mUserStoreBasePath, contentStore);
}
