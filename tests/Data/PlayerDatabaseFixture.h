#pragma once

// A copy of the built seed player database in a temporary folder, open under the player database
// key, with the play state and the cloud-record maps reset around each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Data/GameSettings.h"
#include "Data/PlayerDataSerializer.h"
#include "IO/DatabaseManager.h"
#include "IO/FilesTestSupport.h"
#include "Utilities/AchievementManager.h"
#include "Utilities/SoundManager.h"

class PlayerDatabaseFixture : public ::testing::Test
{
protected:
    static constexpr int kKey = 1000;

    static std::string seedPath() { return std::string(DADEZ_BUILD_DIR) + "/Content/Dadez/Data/danto.db"; }

    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(seedPath())) << seedPath();
        std::filesystem::copy_file(seedPath(), mDir / "danto.db");
        ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(mDir / "danto.db", kKey));
        resetPlayState();
    }

    void TearDown() override
    {
        Orvel::DatabaseManager::closeDatabase(kKey);
        // Achievements read from the closed copy go with it, with the changes made to them.
        Orvel::AchievementManager* achievements = Orvel::AchievementManager::getInstancePtr();
        if (achievements->mDatabaseKey == kKey)
            achievements->unloadAchievements();
        resetPlayState();
        // The screens run on this database set the sound manager's volumes from the player's
        // switches; the next test starts with a fresh manager.
        Orvel::SoundManager::teardown();
    }

    static void resetPlayState()
    {
        Dadez::GameSettings::resetPlayState();
        Dadez::PlayerDataSerializer::resetAll();
    }

    // Runs one statement of the test's own making on the copy.
    static void exec(const std::string& sql) { ASSERT_TRUE(Orvel::DatabaseManager::queryDatabase(kKey, sql)) << sql; }

    // First column of the first row, or nothing.
    static std::optional<std::string> value(const std::string& sql)
    {
        Orvel::DatabaseIterator it(kKey, sql);
        if (!it.next())
        {
            return std::nullopt;
        }
        return it.getStringAtIndex(0);
    }

    static int intValue(const std::string& sql) { return std::stoi(value(sql).value_or("-999")); }

    FilesTest::TempDir mDir;
};
