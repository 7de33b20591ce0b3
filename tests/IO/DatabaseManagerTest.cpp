/*
 * Checks the database layer, which finds open SQLite connections by an integer key, builds
 * statements from their parts, binds values and steps through result rows. The fixture opens a
 * scratch database under one key, and the tests write through the static manager and read back
 * through the iterator. The script tests add a folder of SQL files and a log that receives the
 * callbacks. A script runs statement by statement, and its error callback can tell the run to go
 * on and whether the error counts. Connections and script callbacks are kept in static maps, so
 * several tests check that a finished run leaves no callbacks behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IO/DatabaseManager.h"
#include "IO/FileManager.h"
#include "IO/FilesTestSupport.h"

using namespace Orvel;

namespace
{

// The key the scratch database is opened under. The keys 7, 77 and 4242 used below have no
// database.
constexpr int kKey = 1000;

TEST(DatabaseFrames, StatementsLeaveOutEmptyParts)
{
    // An empty column list drops its parentheses as well, since SQL does not accept an empty pair
    // there.
    EXPECT_EQ(DatabaseManager::constructInsertQuery("T", "", "1, 2"), "INSERT INTO T VALUES (1, 2)");
    EXPECT_EQ(DatabaseManager::constructInsertQuery("T", "a, b", "1, 2"), "INSERT INTO T (a, b) VALUES (1, 2)");
    // With an empty condition the WHERE goes too, so the statement applies to the whole table.
    EXPECT_EQ(DatabaseManager::constructUpdateQuery("T", "a = 1", ""), "UPDATE T SET a = 1");
    EXPECT_EQ(DatabaseManager::constructUpdateQuery("T", "a = 1", "b = 2"), "UPDATE T SET a = 1 WHERE b = 2");
    EXPECT_EQ(DatabaseManager::constructDeleteQuery("T", ""), "DELETE FROM T");
    EXPECT_EQ(DatabaseManager::constructDeleteQuery("T", "a = ?"), "DELETE FROM T WHERE a = ?");
    EXPECT_EQ(DatabaseManager::constructQuery("a", "T", "", ""), "SELECT a FROM T");
    EXPECT_EQ(DatabaseManager::constructQuery("a, b", "T", "b > 1", "a ASC"),
              "SELECT a, b FROM T WHERE b > 1 ORDER BY a ASC");
    EXPECT_EQ(DatabaseManager::constructQuery("a", "T", "", "a DESC"), "SELECT a FROM T ORDER BY a DESC");
    EXPECT_EQ(DatabaseManager::placeholders(3), "?, ?, ?");
    EXPECT_EQ(DatabaseManager::placeholders(0), "");
}

class DatabaseManagerTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running against a database that did not open.
    void SetUp() override { ASSERT_TRUE(mDatabase.isOpen()); }

    // Sorted by name, so the comparisons do not depend on the order in which SQLite returns rows.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        DatabaseIterator rows = DatabaseIterator::select(kKey, "Name", "Levels", "", "Name ASC");
        while (rows.next())
            out.push_back(rows.getStringAtIndex(0));
        return out;
    }

    int scoreOf(const std::string& name)
    {
        DatabaseIterator rows = DatabaseIterator::select(kKey, "Score", "Levels", "Name = ?", "", {SQLValue(name)});
        // The value for a missing row is -100 because -1 is taken twice: as the score stored for
        // 'b' and as the iterator's default.
        return rows.next() ? rows.getIntAtIndex(0) : -100;
    }

    // The rows cover the edge cases: 'b' has a score of -1 and NULLs, and 'c' has an empty text
    // where 'b' has NULL. The table Empty gives queries that find no rows.
    FilesTest::ScratchDatabase mDatabase{kKey,
                                         "CREATE TABLE Levels (Name TEXT, Score INTEGER, Ratio REAL, Tint TEXT);"
                                         "INSERT INTO Levels VALUES ('a', 9999, 0.5, '10 20 30');"
                                         "INSERT INTO Levels VALUES ('b', -1, NULL, NULL);"
                                         "INSERT INTO Levels VALUES ('c', 5, 1.5, '');"
                                         "CREATE TABLE Empty (x INTEGER);"};
};

TEST_F(DatabaseManagerTest, OpeningAndKeys)
{
    EXPECT_EQ(DatabaseManager::firstEntryInMap(), kKey);
    // The capture has to start before the failing call and end right after it, so that the log
    // holds that call's message.
    testing::internal::CaptureStderr();
    // Opening must fail when there is no file. A plain sqlite3_open would create an empty database
    // instead.
    EXPECT_FALSE(DatabaseManager::openDatabase(mDatabase.dir() / "missing.db", 7));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[KQJ] ERROR:Can't open database:"), std::string::npos) << log; // the caller goes on
    EXPECT_EQ(DatabaseManager::getDatabase(7), nullptr);
    DatabaseManager::closeDatabase(7); // nothing under the key: nothing happens
    // Opening again under the same key replaces (and closes) the earlier connection.
    EXPECT_TRUE(DatabaseManager::openDatabase(mDatabase.path(), kKey));
    EXPECT_EQ(scoreOf("a"), 9999);
    // Without a connection under the key, a write reports false and a count gives 0.
    EXPECT_FALSE(DatabaseManager::queryDatabase(7, "DELETE FROM Levels"));
    EXPECT_EQ(DatabaseManager::numResults(7, "*", "Levels", ""), 0);
}

TEST_F(DatabaseManagerTest, WritesAndTheirResults)
{
    EXPECT_TRUE(DatabaseManager::insertEntry(kKey, "Levels", "Name, Score", "'d', 1"));
    // Without a column list there must be a value for each of the table's four columns.
    EXPECT_TRUE(DatabaseManager::insertEntry(kKey, "Levels", "", "'e', 2, 0, ''"));
    EXPECT_FALSE(DatabaseManager::insertEntry(kKey, "NoTable", "", "1"));
    // A statement that returns rows does not count as a successful write, even though it is valid
    // SQL.
    EXPECT_FALSE(DatabaseManager::queryDatabase(kKey, "SELECT * FROM Levels"));
    EXPECT_FALSE(DatabaseManager::queryDatabase(kKey, ""));
    EXPECT_TRUE(DatabaseManager::updateEntry(kKey, "Levels", "Ratio = 2", ""));
    // The update had no condition, so all five rows match: the first three, 'd' and 'e'.
    EXPECT_EQ(DatabaseManager::numResults(kKey, "*", "Levels", "Ratio = 2"), 5);
    EXPECT_TRUE(DatabaseManager::deleteEntry(kKey, "Levels", "Name = 'e'"));
    // With 'e' gone the scores are 9999, -1, 5 and 1, which add up to 10004.
    EXPECT_EQ(DatabaseManager::sumColAsInt(kKey, "Score", "Levels", ""), 9999 - 1 + 5 + 1);
    // This form takes a whole query. Its condition leaves out the -1 of 'b', so the sum is 10005.
    EXPECT_EQ(DatabaseManager::sumColAsInt(kKey, "SELECT Score FROM Levels WHERE Score > 0"), 9999 + 5 + 1);
    EXPECT_TRUE(DatabaseManager::clearTable(kKey, "Levels"));
    EXPECT_EQ(DatabaseManager::numResults(kKey, "*", "Levels", ""), 0);
    EXPECT_EQ(DatabaseManager::numResults(kKey, "*", "Empty", ""), 0);
    // SQL's own SUM over no rows is NULL; the manager reports 0.
    EXPECT_EQ(DatabaseManager::sumColAsInt(kKey, "x", "Empty", ""), 0);
    // A missing table also gives 0, so the count alone does not tell it from an empty one.
    EXPECT_EQ(DatabaseManager::numResults(kKey, "*", "NoTable", ""), 0);
}

TEST_F(DatabaseManagerTest, ReadModifyWrite)
{
    EXPECT_TRUE(DatabaseManager::incrementValue(kKey, "Levels", "Score", "Name = 'a'"));
    EXPECT_EQ(scoreOf("a"), 10000);
    // The stored -1 equals the iterator's default for a missing value. The increment is refused,
    // as it is for the unknown name 'zz', and the row keeps its score.
    EXPECT_FALSE(DatabaseManager::incrementValue(kKey, "Levels", "Score", "Name = 'b'"));
    EXPECT_EQ(scoreOf("b"), -1);
    EXPECT_FALSE(DatabaseManager::incrementValue(kKey, "Levels", "Score", "Name = 'zz'"));

    // The added amount may be negative: 5 - 3 = 2. The name is bound to the placeholder.
    EXPECT_TRUE(DatabaseManager::updateEntryViaAddition(kKey, "Levels", "Score", -3, "Name = ?", {SQLValue("c")}));
    EXPECT_EQ(scoreOf("c"), 2);
    EXPECT_FALSE(DatabaseManager::updateEntryViaAddition(kKey, "Levels", "Score", 1, "Name = 'zz'"));

    // The stored score is 2. An equal value and a smaller one both leave it and report false; the
    // larger 3 is written.
    EXPECT_FALSE(DatabaseManager::updateEntryWithLargestValue(kKey, "Levels", "Score", 2, "Name = 'c'"));
    EXPECT_FALSE(DatabaseManager::updateEntryWithLargestValue(kKey, "Levels", "Score", 1, "Name = 'c'"));
    EXPECT_TRUE(DatabaseManager::updateEntryWithLargestValue(kKey, "Levels", "Score", 3, "Name = 'c'"));
    EXPECT_EQ(scoreOf("c"), 3);
    // With no matching row nothing is inserted, even though 50 is larger than the scores near it.
    EXPECT_FALSE(DatabaseManager::updateEntryWithLargestValue(kKey, "Levels", "Score", 50, "Name = 'zz'"));
}

TEST_F(DatabaseManagerTest, OutsideValuesAreBoundNeverPasted)
{
    // Pasted into a statement, the quote would end the text and the rest would run as SQL. Bound,
    // the whole string is just a name.
    const std::string hostile = "O'Brien'); DROP TABLE Levels; --";
    EXPECT_TRUE(DatabaseManager::insertEntry(kKey, "Levels", "Name, Score", SQLValues{hostile, 4}));
    EXPECT_EQ(scoreOf(hostile), 4);
    EXPECT_TRUE(DatabaseManager::incrementValue(kKey, "Levels", "Score", "Name = ?", {SQLValue(hostile)}));
    EXPECT_EQ(scoreOf(hostile), 5);
    // The values fill the placeholders from left to right, those of the SET part before those of
    // the condition.
    EXPECT_TRUE(DatabaseManager::updateEntry(kKey, "Levels", "Tint = ?", "Name = ?", {SQLValue("1 2 3"), hostile}));
    EXPECT_EQ(DatabaseManager::numResults(kKey, "*", "Levels", "Tint = ?", {SQLValue("1 2 3")}), 1);
    EXPECT_TRUE(DatabaseManager::deleteEntry(kKey, "Levels", "Name = ?", {SQLValue(hostile)}));
    // The original three names show that the table is still there and that the delete matched its
    // one row.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    // A count of values that does not fit the statement runs nothing.
    EXPECT_FALSE(DatabaseManager::updateEntry(kKey, "Levels", "Score = 0", "Name = ?", SQLValues{}));
    // The statement has no placeholder but one value is given. Had it run, the table would be
    // empty and the count of names below would not be 3.
    EXPECT_FALSE(DatabaseManager::queryDatabase(kKey, "DELETE FROM Levels", {SQLValue(1)}));
    EXPECT_EQ(names().size(), 3u);
}

TEST_F(DatabaseManagerTest, IteratorGettersAndDefaults)
{
    DatabaseIterator rows = DatabaseIterator::select(kKey, "Name, Score, Ratio, Tint", "Levels", "", "Name ASC");
    ASSERT_TRUE(rows.isValid());
    EXPECT_EQ(rows.getStringAtIndex(0), ""); // not stepped yet: no row
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.getStringAtIndex(0), "a");
    EXPECT_EQ(rows.getIntAtIndex(1), 9999);
    EXPECT_EQ(rows.getLongAtIndex(1), 9999);
    EXPECT_FLOAT_EQ(rows.getFloatAtIndex(2), 0.5f);
    // A number other than zero reads as true, here 9999.
    EXPECT_TRUE(rows.getBoolAtIndex(1));
    // The text holds three numbers, and the alpha becomes 255.
    EXPECT_EQ(rows.getColorAtIndex(3), Color(10, 20, 30, 255));
    EXPECT_FALSE(rows.isNullAtIndex(3));
    // An index past the last column gives the same default as a missing value and no error.
    EXPECT_EQ(rows.getIntAtIndex(99), -1);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.getStringAtIndex(3), "");
    // NULL and an empty text both read as "", as this row and the next show. Callers that need the
    // difference have to ask isNullAtIndex.
    EXPECT_TRUE(rows.isNullAtIndex(3));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.getStringAtIndex(3), "");
    EXPECT_FALSE(rows.isNullAtIndex(3));
    EXPECT_FALSE(rows.next());
    // After the last row, a reset puts the iterator back before the first one, so next has to be
    // called again before reading.
    EXPECT_TRUE(rows.reset());
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.getStringAtIndex(0), "a");

    // The statement cannot be prepared. The iterator can still be used: stepping reports false and
    // each getter returns its default.
    DatabaseIterator broken(kKey, "SELECT nonsense FROM");
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.next());
    EXPECT_FALSE(broken.reset());
    EXPECT_EQ(broken.getIntAtIndex(0), -1);
    EXPECT_EQ(broken.getLongAtIndex(0), -1);
    EXPECT_FLOAT_EQ(broken.getFloatAtIndex(0), -1.0f);
    // The default is false although the integer default is -1, so it is not derived from that
    // number.
    EXPECT_FALSE(broken.getBoolAtIndex(0));
    EXPECT_EQ(broken.getStringAtIndex(0), "");
    EXPECT_EQ(broken.getColorAtIndex(0), Color::White);
    EXPECT_TRUE(broken.isNullAtIndex(0));
    DatabaseIterator noDatabase(4242, "SELECT 1");
    EXPECT_FALSE(noDatabase.isValid());
}

// ---- scripts -----------------------------------------------------------------------------------

struct ScriptLog
{
    std::vector<ScriptCompletedParameters> completed;
    std::vector<ScriptErrorParameters> errors;
    // With this set, the script goes on after a failed statement. Otherwise it stops there.
    bool continueAfterError = false;
    // With this set as well, the failed statement is left out of the error count given at
    // completion.
    bool ignoreError = false;

    // The parameters are copied, so the log can be read after the run has ended.
    void _onCompleted(void* parameters) { completed.push_back(*static_cast<ScriptCompletedParameters*>(parameters)); }
    void _onError(void* parameters)
    {
        auto* error = static_cast<ScriptErrorParameters*>(parameters);
        // The copy is taken before the flags are written, so the log holds the error as it was
        // delivered. The two answers go back through the pointer.
        errors.push_back(*error);
        error->continueAfterError = continueAfterError;
        error->ignoreError = ignoreError;
    }
};

class DatabaseScriptTest : public DatabaseManagerTest
{
protected:
    void SetUp() override
    {
        // The base fixture opens the database the scripts will write to.
        DatabaseManagerTest::SetUp();
        FileManager::getInstancePtr()->mDefaultHandler->addBasePath(mScripts.path(), 50);
    }
    // The file manager is shared by the whole program, so the folder is taken out again before the
    // next test.
    void TearDown() override { FileManager::getInstancePtr()->mDefaultHandler->removeBasePath(mScripts.path()); }

    std::string script(const std::string& name, const std::string& text)
    {
        FilesTest::writeFile(mScripts / name, text);
        return mScripts / name;
    }

    // Runs a script with the log as its receiver. The tests look at the log straight after this
    // returns, so they rely on the completion arriving during the call.
    void run(const std::string& path, int key = kKey, bool withErrorCallback = true)
    {
        DatabaseManager::runSQL(key, path, CreateMemberCallbackPtr(mLog, &ScriptLog::_onCompleted),
                                withErrorCallback ? CreateMemberCallbackPtr(mLog, &ScriptLog::_onError)
                                                  : SharedPtr<Callback>());
    }

    FilesTest::TempDir mScripts;
    // Tests clear this by assigning a new log, which keeps the object the callbacks are bound to
    // in place.
    ScriptLog mLog;
};

TEST_F(DatabaseScriptTest, FirstFailureStopsTheScriptUnlessACallbackContinues)
{
    const std::string path
        = script("update.sql", "INSERT INTO Nowhere VALUES (1);\nINSERT INTO Levels (Name) VALUES ('second');\n");
    // With no error callback the first failure ends the script. It still completes once, with one
    // error, and 'second' is not inserted.
    run(path, kKey, false);
    ASSERT_EQ(mLog.completed.size(), 1u);
    EXPECT_EQ(mLog.completed[0].errorCount, 1);
    EXPECT_EQ(mLog.completed[0].path, path);
    EXPECT_EQ(mLog.completed[0].fullPath, path);
    EXPECT_EQ(names().size(), 3u);

    mLog = ScriptLog();
    mLog.continueAfterError = true;
    mLog.ignoreError = true;
    run(path);
    ASSERT_EQ(mLog.completed.size(), 1u);
    // The error reached the callback, but being ignored it is not counted.
    EXPECT_EQ(mLog.completed[0].errorCount, 0);
    ASSERT_EQ(mLog.errors.size(), 1u);
    // The statement is reported with its semicolon and without the line break that follows it.
    EXPECT_EQ(mLog.errors[0].statement, "INSERT INTO Nowhere VALUES (1);");
    EXPECT_NE(mLog.errors[0].errorMessage.find("Nowhere"), std::string::npos);
    // SQLite's general error code, SQLITE_ERROR.
    EXPECT_EQ(mLog.errors[0].resultCode, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "second"}));

    mLog = ScriptLog();
    mLog.continueAfterError = true;
    run(path);
    // The script went on to its end, but the error was not ignored and so is counted.
    EXPECT_EQ(mLog.completed.at(0).errorCount, 1);
    EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
    EXPECT_TRUE(DatabaseManager::mSqlScriptErrorCallbacks.empty());
}

TEST_F(DatabaseScriptTest, StatementsSplitWhereSqliteSaysTheyEnd)
{
    // Each statement has a trap for splitting at semicolons: one in a comment, one in a text,
    // those inside a trigger's body, one after a doubled quote, and a last statement with none at
    // all.
    const std::string path = script("split.sql",
                                    "-- a comment; with a semicolon\n"
                                    "INSERT INTO Levels (Name) VALUES ('x;y');\n"
                                    "CREATE TRIGGER t AFTER INSERT ON Empty BEGIN\n"
                                    "  UPDATE Levels SET Score = Score + 1 WHERE Name = 'c';\n"
                                    "  UPDATE Levels SET Score = Score + 1 WHERE Name = 'c';\n"
                                    "END;\n"
                                    "INSERT INTO Empty VALUES (1);\n"
                                    "INSERT INTO Levels (Name) VALUES ('it''s; fine')\n");
    run(path);
    ASSERT_EQ(mLog.completed.size(), 1u);
    EXPECT_EQ(mLog.completed[0].errorCount, 0);
    EXPECT_TRUE(mLog.errors.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "it's; fine", "x;y"}));
    // The insert into Empty fires the trigger once, and its two updates take the score from 5 to
    // 7.
    EXPECT_EQ(scoreOf("c"), 7);
}

TEST_F(DatabaseScriptTest, AFailedStatementIsSkippedAsAWhole)
{
    // "VALUS" is the intended syntax error. Skipping just to the first semicolon, the one inside
    // the text, would leave "b');" to fail as a second statement.
    const std::string path = script("bad.sql",
                                    "INSERT INTO Levels (Name) VALUES ('one');\nINSERT INTO Levels VALUS ('a;b');\n"
                                    "INSERT INTO Levels (Name) VALUES ('two');");
    mLog.continueAfterError = true;
    run(path);
    ASSERT_EQ(mLog.errors.size(), 1u);
    EXPECT_EQ(mLog.errors[0].statement, "INSERT INTO Levels VALUS ('a;b');");
    EXPECT_EQ(mLog.completed.at(0).errorCount, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "one", "two"}));
}

TEST_F(DatabaseScriptTest, MissingScriptCompletesAtOnce)
{
    run(mScripts / "absent.sql");
    ASSERT_EQ(mLog.completed.size(), 1u);
    // A script that does not exist completes with no errors, so the count alone does not show that
    // nothing ran.
    EXPECT_EQ(mLog.completed[0].errorCount, 0);
    EXPECT_TRUE(mLog.errors.empty());
}

TEST_F(DatabaseScriptTest, ScriptForAKeyWithoutDatabaseCompletesWithAnError)
{
    const std::string path = script("orphan.sql", "INSERT INTO Levels (Name) VALUES ('never');");
    // No database is open under this key. The run still reports the error and completes, so a
    // caller waiting for the completion is not left hanging.
    run(path, 77);
    ASSERT_EQ(mLog.completed.size(), 1u);
    EXPECT_EQ(mLog.completed[0].errorCount, 1);
    ASSERT_EQ(mLog.errors.size(), 1u);
    EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
    // Not stuck as "running": the next run of the same script reads it again.
    mLog = ScriptLog();
    run(path, kKey);
    EXPECT_EQ(mLog.completed.size(), 1u);
    // In name order 'never' comes after 'a', 'b' and 'c', so it is the last.
    EXPECT_EQ(names().back(), "never");
}

// Asks for its own script again from inside the completion callback. If that started a new run,
// each completion would lead to another without end.
struct Rerunner
{
    std::string path;
    // The same callback object is passed again, so the request inside the callback matches the run
    // in progress by key, path and callback.
    SharedPtr<Callback> self;
    int calls = 0;
    void _onCompleted(void*)
    {
        ++calls;
        // Asking for the same script with the same callback while it completes does nothing.
        DatabaseManager::runSQL(kKey, path, self, SharedPtr<Callback>());
    }
};

TEST_F(DatabaseScriptTest, ARunInProgressIsNotStartedAgain)
{
    Rerunner rerunner;
    rerunner.path = script("again.sql", "INSERT INTO Levels (Name) VALUES ('once');");
    // The callback is bound to the object, so it can be stored only once the object exists, and it
    // must be set before the run starts.
    rerunner.self = CreateMemberCallbackPtr(rerunner, &Rerunner::_onCompleted);
    DatabaseManager::runSQL(kKey, rerunner.path, rerunner.self, SharedPtr<Callback>());
    EXPECT_EQ(rerunner.calls, 1);
    EXPECT_EQ(DatabaseManager::numResults(kKey, "*", "Levels", "Name = 'once'"), 1);
    EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
}

} // namespace
