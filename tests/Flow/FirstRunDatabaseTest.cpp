// The player database on the Linux root's start: a first start (no database in the user's data
// folder) copies the seed before anything opens it and logs no error about it; a player database
// that is not a database is reported, kept as a dated backup and replaced by the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Flow/ScreenTypes.h"
#include "IO/FilesTestSupport.h"
#include "LinuxRootSession.h"

namespace
{

class FirstRunDatabase : public FlowTest::LinuxRootSession
{
protected:
    // The session's data folder is the temporary $XDG_DATA_HOME it set.
    static std::string dataFolder() { return std::string(std::getenv("XDG_DATA_HOME")) + "/dadez"; }
    static std::string playerDatabase() { return dataFolder() + "/danto.db"; }

    // Starts the game and runs it to the main menu; returns everything it logged on the way.
    std::string startToMainMenu()
    {
        testing::internal::CaptureStderr();
        start();
        const bool menu
            = runUntil([] { return Orvel::ScreenManager::getScreenWithName(Dadez::SCREEN_MAIN_MENU_V2) != nullptr; });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(menu) << "the game reaches its main menu";
        return log;
    }

    static std::vector<std::string> backups()
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder()))
            if (entry.path().filename().string().rfind("danto.backup-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }

    // The logged lines that contain a word.
    static std::string linesWith(const std::string& log, const std::string& word)
    {
        std::string lines;
        size_t start = 0;
        while (start < log.size())
        {
            size_t end = log.find('\n', start);
            end = end == std::string::npos ? log.size() : end;
            const std::string line = log.substr(start, end - start);
            if (line.find(word) != std::string::npos)
                lines += line + "\n";
            start = end + 1;
        }
        return lines;
    }
};

TEST_F(FirstRunDatabase, AFirstStartCopiesTheSeedWithoutLoggingAnError)
{
    std::filesystem::remove(playerDatabase());
    const std::string log = startToMainMenu();
    EXPECT_TRUE(std::filesystem::exists(playerDatabase()));
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(linesWith(log, "Can't open database"), "");
    EXPECT_EQ(linesWith(log, "FATAL"), "");
    EXPECT_EQ(linesWith(linesWith(log, "ERROR"), "database"), "");
}

TEST_F(FirstRunDatabase, APlayerDatabaseThatIsNoDatabaseIsReportedKeptAndReplaced)
{
    const std::string broken = "not a database, but all the player has";
    FilesTest::writeFile(playerDatabase(), broken);
    const std::string log = startToMainMenu();
    const std::vector<std::string> kept = backups();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(FilesTest::readFile(kept[0]), broken);
    // The start goes on with the seed: a warning, not a fatal error.
    EXPECT_NE(linesWith(log, "WARN").find(playerDatabase() + " is replaced by the seed"), std::string::npos)
        << linesWith(log, "WARN");
    EXPECT_EQ(linesWith(log, "FATAL"), "");
    EXPECT_NE(FilesTest::readFile(playerDatabase()), broken);
}

} // namespace
