// What stops the program before its first frame, with a message that says where and why and a
// non-zero exit status: a screenshot folder that cannot take the file, and a user data folder that
// cannot be made or written (the game would keep no progress, or write it somewhere else).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sqlite3.h>

#include "ContentMount.h"
#include "DadezGame_Linux.h"
#include "Host.h"
#include "IO/FilesTestSupport.h"
#include "OrvelGameApp.h"

namespace
{

// Counts the frames it is asked for.
struct FrameCounter : Dadez::BlankApp
{
    // Counted apart from the frames, so a test can tell a run refused at once from one that
    // started and then drew nothing.
    void start(const Dadez::HostEnvironment&) override { ++starts; }
    void update(float) override { ++frames; }
    int starts = 0;
    int frames = 0;
};

// Sets or unsets an environment variable for the life of the object.
class EnvironmentValue
{
public:
    // Passing no value unsets the variable, which is not the same as setting it to an empty
    // string.
    EnvironmentValue(const char* name, const std::optional<std::string>& value)
        : mName(name)
    {
        // Copied into a string before the change, since setenv and unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* previous = std::getenv(name))
            mPrevious = previous;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A variable that did not exist before is removed again instead of being left empty.
    ~EnvironmentValue()
    {
        if (mPrevious)
            ::setenv(mName.c_str(), mPrevious->c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }
    // A copy would restore the variable a second time, perhaps over a newer value.
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    std::string mName;
    std::optional<std::string> mPrevious;
};

} // namespace

TEST(StartChecks, AScreenshotFolderThatCannotTakeTheFileStopsBeforeTheFirstFrame)
{
    FilesTest::TempDir folder;
    // An ordinary file that the second case uses as if it were a folder.
    FilesTest::writeFile(folder / "a-file", "x");
    struct Case
    {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {folder / "missing/shot.png", "does not exist"},
        {folder / "a-file/shot.png", "is not a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        FrameCounter app;
        const char* argv[] = {"dadez", "--headless", "--frames", "3", "--screenshot", c.path.c_str()};
        testing::internal::CaptureStderr();
        // 6 is the number of entries in argv. The refusal must come before start, so both counters
        // stay at 0.
        EXPECT_EQ(Dadez::runHostMain(6, argv, app), Dadez::kCannotStartStatus);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.starts, 0);
        EXPECT_EQ(app.frames, 0) << "no frame is drawn for a screenshot that cannot be kept";
        EXPECT_NE(log.find("cannot write the screenshot " + c.path), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }
    // The same arguments with a path that can be written: the run succeeds and draws the one frame
    // asked for, so the refusals above come from the path.
    FrameCounter app;
    const std::string good = folder / "shot.png";
    const char* argv[] = {"dadez", "--headless", "--frames", "1", "--screenshot", good.c_str()};
    EXPECT_EQ(Dadez::runHostMain(6, argv, app), 0);
    EXPECT_EQ(app.frames, 1);
    EXPECT_TRUE(std::filesystem::exists(good));
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path().filename().string().rfind(".dadez", 0),
              std::string::npos)
        << "the check leaves no file of its own";
}

TEST(StartChecks, NoUsableDataFolderStopsTheGameWithItsPlaceAndReason)
{
    FilesTest::TempDir folder;
    FilesTest::writeFile(folder / "a-file", "x");
    struct Case
    {
        const char* name;
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        std::string message;
    };
    // The first case also gives a usable HOME, yet the run must stop: a data home that is set but
    // fails is not passed over for HOME. HOME counts when the data home is missing, with
    // /.local/share/dadez below it, and a relative data home is treated as if it were not set.
    const Case cases[] = {
        {"data home below a file", folder / "a-file", folder.path(),
         "cannot make the data folder " + (folder / "a-file") + "/dadez: Not a directory"},
        {"home below a file, no data home", std::nullopt, folder / "a-file",
         "cannot make the data folder " + (folder / "a-file") + "/.local/share/dadez"},
        {"neither set", std::nullopt, std::nullopt, "neither XDG_DATA_HOME (absolute) nor HOME is set"},
        {"a relative data home and no home", std::string("relative/data"), std::nullopt,
         "neither XDG_DATA_HOME (absolute) nor HOME is set"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both objects live for one round of the loop, so the next case starts from the real
        // environment.
        const EnvironmentValue dataHome("XDG_DATA_HOME", c.dataHome);
        const EnvironmentValue home("HOME", c.home);
        bool made = false;
        // The app makes its game through this function, so the flag shows whether the run got as
        // far as building one.
        Dadez::OrvelGameApp app(
            [&made]
            {
                made = true;
                return std::make_unique<Dadez::DadezGame_Linux>();
            });
        const char* argv[] = {"dadez", "--headless", "--frames", "2"};
        testing::internal::CaptureStderr();
        EXPECT_EQ(Dadez::runHostMain(4, argv, app), Dadez::kCannotStartStatus) << "the exit status is not 0";
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(made) << "the game does not start without a place for the player's progress";
        EXPECT_NE(log.find("[Host] ERROR: Dadez cannot keep your progress"), std::string::npos) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // A relative or empty data folder would put the database here or at the root, so both
        // places are looked at.
        EXPECT_FALSE(std::filesystem::exists("danto.db")) << "nothing is written in the working folder";
    }
    EXPECT_FALSE(std::filesystem::exists("/danto.db")) << "nor at the root of the file system";
}

TEST(StartChecks, APlayerDatabaseOfANewerGameStopsTheGameAndIsLeftUntouched)
{
    FilesTest::TempDir home;
    const std::string content = std::string(DADEZ_BUILD_DIR) + "/Content";
    const std::string folder = home / "dadez";
    std::filesystem::create_directories(folder);
    const std::string player = folder + "/danto.db";
    std::filesystem::copy_file(content + "/Dadez/Data/danto.db", player);
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(player.c_str(), &database), SQLITE_OK);
    // Adding 1 to the version in the shipped file makes it newer than this build whatever that
    // version is, so the test need not follow later changes.
    ASSERT_EQ(sqlite3_exec(database, "UPDATE Settings SET Value = Value + 1 WHERE Name = 'DatabaseVersion'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Closed before the bytes are read, so that the copy in before holds the finished update and
    // no connection of the test's own is open during the run.
    sqlite3_close(database);
    const std::string before = FilesTest::readFile(player);

    // The check looks for the player's file in the dadez folder below this one, where the copy was
    // placed.
    const EnvironmentValue dataHome("XDG_DATA_HOME", home.path());
    Dadez::DadezGame_Linux::setContentFolder(content);
    bool made = false;
    Dadez::OrvelGameApp app(
        [&made]
        {
            made = true;
            return std::make_unique<Dadez::DadezGame_Linux>();
        });
    const char* argv[] = {"dadez", "--headless", "--frames", "2"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Dadez::runHostMain(4, argv, app), Dadez::kCannotStartStatus);
    const std::string log = testing::internal::GetCapturedStderr();
    // The content folder is static, so it is put back for the tests that follow.
    Dadez::DadezGame_Linux::setContentFolder(Dadez::contentFolderBesideExecutable());
    EXPECT_FALSE(made);
    EXPECT_NE(log.find("Your saved progress " + player + " was made by a newer version of Dadez"), std::string::npos)
        << log;
    EXPECT_EQ(FilesTest::readFile(player), before) << "not a byte of it changed";
    // SQLite leaves a file of this name beside a database in use in write-ahead mode, so one here
    // would mean the refused file had been opened that way.
    EXPECT_FALSE(std::filesystem::exists(player + "-wal"));
}
