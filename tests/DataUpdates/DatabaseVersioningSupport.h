// The versioning tests' game and fixture: a game whose database hooks keep the version in the
// "DatabaseVersion" row of its settings table, over a bundle copied from the test data and an empty
// user folder in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "IO/DatabaseManager.h"
#include "IO/FileManager.h"
#include "IO/FilesTestSupport.h"
#include "OrvelGame.h"
#include "support/UserDataPaths.h"

namespace DataUpdatesTest
{

using namespace Orvel;

inline int readSetting(int key, const std::string& name)
{
    DatabaseIterator row = DatabaseIterator::select(key, "Value", "Settings", "Name = ?", "", SQLValues{name});
    return row.isValid() && row.next() ? row.getIntAtIndex(0) : -1;
}

// A game whose database hooks keep the version in the "DatabaseVersion" row of its settings table,
// and record what the base class asks of them.
class VersioningGame : public OrvelGame
{
public:
    void initialize() override { }
    void update(float) override { }
    void draw() override { }
    void onRelaunch() override { }
    void onActivated() override { }
    void loadingThreadFunction(GameScreen*, PropertyList&) override { }
    void sendAnalyticsEvent(const char* name, PropertyList parameters) override
    {
        mEvents.push_back({name, parameters});
    }
    void launchReferralStore() override { }
    void authenticatePlayerWithPlatform() override { }
    void showPlatformAchievementsView() override { }
    void sendAchievementToServer(const PropertyList&) override { }

    int getDatabaseVersion(int key, const std::string& path) const override
    {
        if (!DatabaseManager::openDatabase(path, key))
            return -1;
        const int version = readSetting(key, "DatabaseVersion");
        DatabaseManager::closeDatabase(key);
        return version;
    }
    void onDatabaseUpdatingComplete() override { ++mCompletions; }
    void revertDatabaseVersion(int key, int version) override
    {
        mReverts.push_back(version);
        DatabaseManager::updateEntry(key, "Settings", "Value = ?", "Name = 'DatabaseVersion'", SQLValues{version});
    }

    void showAds(int) override { }
    void hideAds(int) override { }
    void hideAds() override { }
    std::uint32_t getFreeMemory() override { return 0; }
    std::uint32_t getMemoryUsedByGame() override { return 0; }
    std::uint32_t getFPS() override { return 60; }
    void cloudSync() override { }
    void openURL(const std::string&, bool) override { }

    struct Event
    {
        std::string name;
        PropertyList properties;
    };
    std::vector<Event> mEvents;
    std::vector<int> mReverts;
    int mCompletions = 0;
};

class VersioningFixture : public ::testing::Test
{
protected:
    static constexpr int kFixtureKey = 1000;
    static inline const std::string kSubDirectory = "/Content/Dadez/Data/";

    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(DADEZ_TEST_DATA_DIR) / "dataupdates/bundle",
                              mDir.path() + "/bundle", std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(mDir / "user");
        FileManager::getInstancePtr()->mDefaultHandler->addBasePath(mDir / "bundle", 50);
        mGame.setDatabaseName("danto.db");
        mGame.setDatabasePaths(mDir / "user/", mDir / "bundle", kSubDirectory, mDir / "user");
    }

    void TearDown() override
    {
        DatabaseManager::closeDatabase(kFixtureKey);
        FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mDir / "bundle");
    }

    // Files beside the player database whose names mark them as dated backups.
    std::vector<std::string> backups() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(mDir / "user"))
            if (entry.path().filename().string().rfind("danto.backup-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }

    TestSupport::UserDataPathsGuard mUserPaths; // update steps point the content root below mDir
    FilesTest::TempDir mDir;
    VersioningGame mGame;
};

} // namespace DataUpdatesTest
