#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Utilities/Callback.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Orvel
{

// One value bound to a "?" of a statement. Every value that comes from outside the program (a
// command URI, a name from downloaded or level data, a cloud record) travels this way, never pasted
// into statement text.
class SQLValue
{
public:
    SQLValue()
        : mValue(std::monostate{})
    {
    }
    SQLValue(int value)
        : mValue(static_cast<int64_t>(value))
    {
    }
    SQLValue(int64_t value)
        : mValue(value)
    {
    }
    SQLValue(double value)
        : mValue(value)
    {
    }
    SQLValue(float value)
        : mValue(static_cast<double>(value))
    {
    }
    SQLValue(bool value)
        : mValue(static_cast<int64_t>(value ? 1 : 0))
    {
    }
    SQLValue(const std::string& value)
        : mValue(value)
    {
    }
    SQLValue(const char* value)
        : mValue(std::string(value ? value : ""))
    {
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(mValue); }

    // Binds the value to the 1-based parameter index; SQLite's result code.
    int bind(sqlite3_stmt* statement, int index) const;

private:
    std::variant<std::monostate, int64_t, double, std::string> mValue;
};

using SQLValues = std::vector<SQLValue>;

// Handed by address to a script's error callbacks. A callback may set continueAfterError to go on
// with the next statement, and ignoreError so that the failure is not counted.
struct ScriptErrorParameters
{
    int32_t resultCode = 0;
    std::string statement;
    std::string errorMessage;
    bool continueAfterError = false;
    bool ignoreError = false;
};

// Handed by address to a script's completion callbacks.
struct ScriptCompletedParameters
{
    std::string path;
    std::string fullPath;
    int32_t errorCount = 0;
};

// A cursor over the rows of one prepared SELECT. Owns its statement; not copied.
class DatabaseIterator
{
public:
    // A whole statement, with "?" for each of the parameters, bound in order.
    DatabaseIterator(int key, const std::string& sql, const SQLValues& parameters = SQLValues());
    // SELECT columns FROM table [WHERE condition] [ORDER BY ordering]; the condition (and ordering)
    // carry "?" for each of the parameters, bound in order. A factory with a name of its own, so that
    // a statement's parameters can never be taken for a table name, nor a table for parameters.
    static DatabaseIterator select(int key, const std::string& columns, const std::string& table,
                                   const std::string& condition = std::string(),
                                   const std::string& ordering = std::string(),
                                   const SQLValues& parameters = SQLValues());
    ~DatabaseIterator();

    DatabaseIterator(const DatabaseIterator&) = delete;
    DatabaseIterator& operator=(const DatabaseIterator&) = delete;

    bool hasRow() const { return mHasRow; }

    // Prepares a statement (and binds the parameters); null when the key has no database or the
    // statement does not prepare (logged).
    static sqlite3_stmt* queryDatabase(int key, const std::string& sql, const SQLValues& parameters = SQLValues());

    bool isValid() const { return mStatement != nullptr; }
    bool next();
    bool reset();

    int getIntAtIndex(int index) const;
    int64_t getLongAtIndex(int index) const;
    float getFloatAtIndex(int index) const;
    bool getBoolAtIndex(int index) const;
    std::string getStringAtIndex(int index) const;
    Color getColorAtIndex(int index) const;
    bool isNullAtIndex(int index) const;

private:
    bool _columnReadable(int index) const;

    sqlite3_stmt* mStatement = nullptr;
    bool mHasRow = false;
};

// SQLite databases under small integer keys (the player database uses 1000). Statements are built by
// pasting SQL text into fixed frames, for text the program makes itself; every operation also has a
// form taking SQLValues that are bound to the "?" of the pieces, for values from outside.
class DatabaseManager
{
public:
    // Opens an existing database file for reading and writing (never creates it). A connection that
    // was already open under the key is closed first.
    // A statement as it may stand in a log: whole in debug builds; elsewhere only its first word and
    // its length, since statements can carry the player's data.
    static std::string statementForLog(const std::string& statement);

    static bool openDatabase(const std::string& path, int key);
    static void closeDatabase(int key);
    static int firstEntryInMap();
    static sqlite3* getDatabase(int key);

    static std::string constructInsertQuery(const std::string& table, const std::string& columns,
                                            const std::string& values);
    static std::string constructUpdateQuery(const std::string& table, const std::string& assignments,
                                            const std::string& condition);
    static std::string constructDeleteQuery(const std::string& table, const std::string& condition);
    static std::string constructQuery(const std::string& columns, const std::string& table,
                                      const std::string& condition, const std::string& ordering);
    // "?, ?, ..." with one placeholder per value.
    static std::string placeholders(size_t count);

    // Runs one write statement; false for any failure and for a statement that yields a row.
    static bool queryDatabase(int key, const std::string& sql);
    static bool queryDatabase(int key, const std::string& sql, const SQLValues& parameters);

    static bool insertEntry(int key, const std::string& table, const std::string& columns, const std::string& values);
    // Inserts one row whose values are all bound.
    static bool insertEntry(int key, const std::string& table, const std::string& columns, const SQLValues& values);
    static bool updateEntry(int key, const std::string& table, const std::string& assignments,
                            const std::string& condition);
    static bool updateEntry(int key, const std::string& table, const std::string& assignments,
                            const std::string& condition, const SQLValues& parameters);
    static bool deleteEntry(int key, const std::string& table, const std::string& condition);
    static bool deleteEntry(int key, const std::string& table, const std::string& condition,
                            const SQLValues& parameters);
    static bool clearTable(int key, const std::string& table);

    static int numResults(int key, const std::string& columns, const std::string& table, const std::string& condition,
                          const SQLValues& parameters = SQLValues());
    static int sumColAsInt(int key, const std::string& column, const std::string& table, const std::string& condition,
                           const SQLValues& parameters = SQLValues());
    static int sumColAsInt(int key, const std::string& sql);

    static bool incrementValue(int key, const std::string& table, const std::string& column,
                               const std::string& condition, const SQLValues& parameters = SQLValues());
    static bool updateEntryViaAddition(int key, const std::string& table, const std::string& column, int amount,
                                       const std::string& condition, const SQLValues& parameters = SQLValues());
    static bool updateEntryWithLargestValue(int key, const std::string& table, const std::string& column, int value,
                                            const std::string& condition, const SQLValues& parameters = SQLValues());

    // Runs a script file statement by statement (see the .cpp) before returning.
    static void runSQL(int key, const std::string& scriptPath, const SharedPtr<Callback>& completionCallback,
                       const SharedPtr<Callback>& errorCallback);

    static std::map<int, sqlite3*> databaseMap;
    static std::multimap<std::string, SharedPtr<Callback>> mSqlScriptCallbacks;
    static std::multimap<std::string, SharedPtr<Callback>> mSqlScriptErrorCallbacks;

    static void _readSQL(void* parameters);

private:
    static bool _readFirstValue(int key, const std::string& table, const std::string& column,
                                const std::string& condition, const SQLValues& parameters, int64_t& value);
    // Runs every statement of the text; the number of failures no error callback marked ignorable.
    static int _runScript(sqlite3* database, const std::string& text, const std::string& scriptKey);
    // Hands one failure to the error callbacks; false when the script must stop.
    static bool _reportScriptError(const std::string& scriptKey, ScriptErrorParameters& error, int& errorCount);
    static void _finishScript(const std::string& scriptKey, const ScriptCompletedParameters& completed);
};

} // namespace Orvel
