/*
 * Keeps SQLite connections under integer keys and runs statements, row queries and whole script
 * files on them. Writes build their SQL text, then prepare, bind, step once and finalize it in
 * queryDatabase(). Reads go through DatabaseIterator, which owns one prepared statement and must
 * be advanced with next() before a column is read. A script is read through FileManager, executed
 * statement by statement, and its result handed to the callbacks waiting in two static maps under
 * the script path. A key must be opened first; without it writes return false and iterators yield
 * no rows.
 */
#include "IO/DatabaseManager.h"

#include <cstring>
#include <sqlite3.h>

#include "Containers/PropertyList.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

namespace Orvel
{

// Holds the open connection of each key; closeDatabase() removes the entry together with the
// connection, so a key found here can still be used.
std::map<int, sqlite3*> DatabaseManager::databaseMap;
// An entry here doubles as the mark that its script is in progress, so runSQL() also stores a null
// callback, and _finishScript() must empty the path before the script can run again.
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptCallbacks;
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptErrorCallbacks;

namespace
{
constexpr const char* kTag = "Orvel";
constexpr const char* kKeyProperty = "DatabaseKey";
constexpr const char* kScriptProperty = "ScriptPath";

// Prepares the first statement of the text; the text's terminating zero is part of the length.
int prepare(sqlite3* database, const std::string& sql, sqlite3_stmt** statement)
{
    return sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size() + 1), statement, nullptr);
}

// Refuses a wrong number of values before binding, since SQLite would read an unbound parameter as
// NULL without reporting anything.
bool bindAll(sqlite3* database, sqlite3_stmt* statement, const SQLValues& parameters)
{
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != static_cast<int>(parameters.size()))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Database error: statement takes %d values, %d given\n", expected,
                       static_cast<int>(parameters.size()));
        return false;
    }
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i].bind(statement, static_cast<int>(i) + 1) != SQLITE_OK)
        {
            Logger::printf(kTag, Logger::LS_ERROR, "Database error: %s\n", sqlite3_errmsg(database));
            return false;
        }
    }
    return true;
}

std::string trimmed(const char* begin, const char* end)
{
    while (begin < end && std::strchr(" \t\r\n", *begin))
        ++begin;
    while (end > begin && std::strchr(" \t\r\n", end[-1]))
        --end;
    return std::string(begin, end);
}

// The end of the statement starting at `begin`, by SQLite's own idea of a complete statement (a ";"
// inside a string literal, a comment or a trigger body does not end it); `end` when none completes.
const char* completeStatementEnd(const char* begin, const char* end)
{
    for (const char* semicolon = begin; semicolon < end; ++semicolon)
    {
        if (*semicolon != ';')
            continue;
        // The candidate starts at begin each time, because sqlite3_complete() needs the whole text
        // to know whether a semicolon sits in a literal. For "x 'a;b'; y" the first semicolon is
        // passed over and the second ends the statement.
        const std::string candidate(begin, semicolon + 1);
        if (sqlite3_complete(candidate.c_str()))
            return semicolon + 1;
    }
    return end;
}
} // namespace

int SQLValue::bind(sqlite3_stmt* statement, int index) const
{
    if (const auto* integer = std::get_if<int64_t>(&mValue))
        return sqlite3_bind_int64(statement, index, *integer);
    if (const auto* real = std::get_if<double>(&mValue))
        return sqlite3_bind_double(statement, index, *real);
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the SQLValue may go away before the
    // statement is stepped.
    if (const auto* text = std::get_if<std::string>(&mValue))
        return sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    return sqlite3_bind_null(statement, index);
}

// ---- connections -------------------------------------------------------------------------------

std::string DatabaseManager::statementForLog(const std::string& statement)
{
#ifdef NDEBUG
    // In builds with NDEBUG the log gets the first word and the length, without the values:
    // "INSERT INTO t VALUES (1)" becomes "INSERT ... (24 characters)".
    const size_t start = statement.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    const size_t end = statement.find_first_of(" \t\r\n(;", start);
    const std::string verb = statement.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return verb + " ... (" + std::to_string(statement.size()) + " characters)";
#else
    return statement;
#endif
}

bool DatabaseManager::openDatabase(const std::string& path, int key)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "opening database: %s", path.c_str());
    sqlite3* database = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, and no empty database is made in its
    // place.
    const int result = sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr);
    if (result != SQLITE_OK)
    {
        Logger::printf("KQJ", Logger::LS_ERROR, "Can't open database: %s %s\n",
                       database ? sqlite3_errmsg(database) : sqlite3_errstr(result), path.c_str());
        sqlite3_close(database);
        return false;
    }
    // The old connection of this key is closed only after the new one has opened, so a failed open
    // leaves the key as it was.
    closeDatabase(key);
    databaseMap[key] = database;
    Logger::printf(kTag, Logger::LS_DEBUG, "SQLite Library version: %s  libversion no: %d\n", sqlite3_libversion(),
                   sqlite3_libversion_number());
    return true;
}

void DatabaseManager::closeDatabase(int key)
{
    const auto found = databaseMap.find(key);
    if (found == databaseMap.end())
        return;
    // sqlite3_close_v2 accepts unfinished statements: the connection lingers until the last of
    // them is finalized, so a live DatabaseIterator keeps working.
    sqlite3_close_v2(found->second);
    databaseMap.erase(found);
}

int DatabaseManager::firstEntryInMap()
{
    return databaseMap.empty() ? -1 : databaseMap.begin()->first;
}

sqlite3* DatabaseManager::getDatabase(int key)
{
    const auto found = databaseMap.find(key);
    return found == databaseMap.end() ? nullptr : found->second;
}

// ---- statement frames --------------------------------------------------------------------------

std::string DatabaseManager::constructInsertQuery(const std::string& table, const std::string& columns,
                                                  const std::string& values)
{
    // Without columns the list is left out, and SQL then expects one value for each column in
    // table order: two placeholders on t give "INSERT INTO t VALUES (?, ?)".
    std::string sql = "INSERT INTO " + table;
    if (!columns.empty())
        sql += " (" + columns + ")";
    return sql + " VALUES (" + values + ")";
}

// An empty condition leaves out WHERE, and the statement then changes every row of the table.
std::string DatabaseManager::constructUpdateQuery(const std::string& table, const std::string& assignments,
                                                  const std::string& condition)
{
    std::string sql = "UPDATE " + table + " SET " + assignments;
    if (!condition.empty())
        sql += " WHERE " + condition;
    return sql;
}

std::string DatabaseManager::constructDeleteQuery(const std::string& table, const std::string& condition)
{
    std::string sql = "DELETE FROM " + table;
    if (!condition.empty())
        sql += " WHERE " + condition;
    return sql;
}

std::string DatabaseManager::constructQuery(const std::string& columns, const std::string& table,
                                            const std::string& condition, const std::string& ordering)
{
    std::string sql = "SELECT " + columns + " FROM " + table;
    if (!condition.empty())
        sql += " WHERE " + condition;
    if (!ordering.empty())
        sql += " ORDER BY " + ordering;
    return sql;
}

std::string DatabaseManager::placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

// ---- writes ------------------------------------------------------------------------------------

bool DatabaseManager::queryDatabase(int key, const std::string& sql)
{
    return queryDatabase(key, sql, SQLValues());
}

// Runs the first statement of sql and reports success only for SQLITE_DONE. One that yields a row
// counts as a failure, so a SELECT that finds something returns false here and belongs in
// DatabaseIterator.
bool DatabaseManager::queryDatabase(int key, const std::string& sql, const SQLValues& parameters)
{
    sqlite3* database = getDatabase(key);
    if (!database)
        return false;
    sqlite3_stmt* statement = nullptr;
    if (prepare(database, sql, &statement) != SQLITE_OK || !statement)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Database error: %s\n", sqlite3_errmsg(database));
        sqlite3_finalize(statement);
        return false;
    }
    if (!bindAll(database, statement, parameters))
    {
        sqlite3_finalize(statement);
        return false;
    }
    const int result = sqlite3_step(statement);
    Logger::printf(kTag, Logger::LS_DEBUG, "result [%d]\n", result);
    sqlite3_finalize(statement);
    if (result == SQLITE_DONE)
    {
        Logger::printf(kTag, Logger::LS_DEBUG, "SUCCESS!\n");
        return true;
    }
    Logger::printf(kTag, Logger::LS_ERROR, "Database error: %s\n",
                   result == SQLITE_ROW ? "statement returned rows" : sqlite3_errmsg(database));
    return false;
}

bool DatabaseManager::insertEntry(int key, const std::string& table, const std::string& columns,
                                  const std::string& values)
{
    return queryDatabase(key, constructInsertQuery(table, columns, values));
}

bool DatabaseManager::insertEntry(int key, const std::string& table, const std::string& columns,
                                  const SQLValues& values)
{
    return queryDatabase(key, constructInsertQuery(table, columns, placeholders(values.size())), values);
}

bool DatabaseManager::updateEntry(int key, const std::string& table, const std::string& assignments,
                                  const std::string& condition)
{
    return queryDatabase(key, constructUpdateQuery(table, assignments, condition));
}

// Parameters are bound in the order of their markers in the text, so those of the assignments come
// before those of the condition: "a = ?" with "id = ?" takes the new a, then the id.
bool DatabaseManager::updateEntry(int key, const std::string& table, const std::string& assignments,
                                  const std::string& condition, const SQLValues& parameters)
{
    return queryDatabase(key, constructUpdateQuery(table, assignments, condition), parameters);
}

bool DatabaseManager::deleteEntry(int key, const std::string& table, const std::string& condition)
{
    return queryDatabase(key, constructDeleteQuery(table, condition));
}

bool DatabaseManager::deleteEntry(int key, const std::string& table, const std::string& condition,
                                  const SQLValues& parameters)
{
    return queryDatabase(key, constructDeleteQuery(table, condition), parameters);
}

bool DatabaseManager::clearTable(int key, const std::string& table)
{
    return queryDatabase(key, constructDeleteQuery(table, std::string()));
}

// ---- reads and read-modify-writes --------------------------------------------------------------

int DatabaseManager::numResults(int key, const std::string& columns, const std::string& table,
                                const std::string& condition, const SQLValues& parameters)
{
    DatabaseIterator rows = DatabaseIterator::select(key, columns, table, condition, std::string(), parameters);
    int count = 0;
    while (rows.next())
        ++count;
    return count;
}

int DatabaseManager::sumColAsInt(int key, const std::string& column, const std::string& table,
                                 const std::string& condition, const SQLValues& parameters)
{
    DatabaseIterator rows = DatabaseIterator::select(key, column, table, condition, std::string(), parameters);
    int64_t sum = 0;
    while (rows.next())
        sum += rows.getLongAtIndex(0);
    return static_cast<int>(sum);
}

int DatabaseManager::sumColAsInt(int key, const std::string& sql)
{
    DatabaseIterator rows(key, sql);
    int64_t sum = 0;
    while (rows.next())
        sum += rows.getLongAtIndex(0);
    return static_cast<int>(sum);
}

// Takes the first row only and leaves value untouched when no row matches. The iterator ends with
// this method, so its read statement is finalized before the read-modify-write methods below start
// their update.
bool DatabaseManager::_readFirstValue(int key, const std::string& table, const std::string& column,
                                      const std::string& condition, const SQLValues& parameters, int64_t& value)
{
    DatabaseIterator rows = DatabaseIterator::select(key, column, table, condition, std::string(), parameters);
    if (!rows.next())
        return false;
    value = rows.getLongAtIndex(0);
    return true;
}

bool DatabaseManager::incrementValue(int key, const std::string& table, const std::string& column,
                                     const std::string& condition, const SQLValues& parameters)
{
    int64_t value = 0;
    // A value of -1 is refused along with a missing row; a NULL column reads as 0 and becomes 1.
    if (!_readFirstValue(key, table, column, condition, parameters, value) || value == -1)
        return false;
    // The new number is written as a literal, so the parameters still match the markers of the
    // condition, which serves both the read and the update. A first row holding 4 sets the column
    // to 5 in every matching row.
    return updateEntry(key, table, column + " = " + std::to_string(value + 1), condition, parameters);
}

bool DatabaseManager::updateEntryViaAddition(int key, const std::string& table, const std::string& column, int amount,
                                             const std::string& condition, const SQLValues& parameters)
{
    int64_t value = 0;
    if (!_readFirstValue(key, table, column, condition, parameters, value))
        return false;
    updateEntry(key, table, column + " = " + std::to_string(value + amount), condition, parameters);
    return true;
}

bool DatabaseManager::updateEntryWithLargestValue(int key, const std::string& table, const std::string& column,
                                                  int value, const std::string& condition, const SQLValues& parameters)
{
    int64_t stored = 0;
    // Only a larger value is written: with 50 stored, 50 or 40 returns false and 60 replaces it.
    if (!_readFirstValue(key, table, column, condition, parameters, stored) || stored >= value)
        return false;
    updateEntry(key, table, column + " = " + std::to_string(value), condition, parameters);
    return true;
}

// ---- scripts -----------------------------------------------------------------------------------

void DatabaseManager::runSQL(int key, const std::string& scriptPath, const SharedPtr<Callback>& completionCallback,
                             const SharedPtr<Callback>& errorCallback)
{
    // Looked up before the insert below, which would make the script always seem to be in
    // progress.
    const auto running = mSqlScriptCallbacks.find(scriptPath);
    const bool inProgress = running != mSqlScriptCallbacks.end();
    if (inProgress && running->second.get() == completionCallback.get())
        return;
    mSqlScriptCallbacks.insert({scriptPath, completionCallback});
    if (errorCallback)
        mSqlScriptErrorCallbacks.insert({scriptPath, errorCallback});
    // The read already started will serve this call too: _finishScript() invokes the callbacks
    // waiting under the path. The run keeps the key of the call that started it.
    if (inProgress)
        return;
    // The key and path travel with the read, because _readSQL() needs the database key and the
    // exact string the callbacks were registered under.
    PropertyList userData;
    userData.setValueForKey(kKeyProperty, Property(key));
    userData.setValueForKey(kScriptProperty, Property(scriptPath));
    FileManager::getInstancePtr()->readFile(scriptPath, CreateCallbackPtr(&DatabaseManager::_readSQL), userData);
}

void DatabaseManager::_readSQL(void* parameters)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(parameters);
    const PropertyList* userData = read->userData;
    const Property* keyProperty = userData ? userData->getValueForKey(kKeyProperty) : nullptr;
    const Property* scriptProperty = userData ? userData->getValueForKey(kScriptProperty) : nullptr;
    const int key = keyProperty ? keyProperty->asInt() : -1;
    // Callbacks are registered under the path the caller asked for; the read may report a tagged name.
    const std::string scriptKey = scriptProperty ? scriptProperty->asString() : read->path;

    std::string text;
    if (read->buffer)
    {
        const char* bytes = reinterpret_cast<const char*>(read->buffer);
        text.assign(bytes, strnlen(bytes, read->length));
        // This callback frees the buffer and clears the pointer, so the parameters do not keep a
        // dangling address.
        delete[] read->buffer;
        read->buffer = nullptr;
    }

    ScriptCompletedParameters completed;
    completed.path = read->path;
    completed.fullPath = read->fullPath;
    sqlite3* database = getDatabase(key);
    if (!database)
    {
        ScriptErrorParameters error;
        // A missing database goes through the same error callbacks as a failed statement, and the
        // completion callbacks still run afterwards, which also clears the in-progress entries.
        error.resultCode = SQLITE_CANTOPEN;
        error.errorMessage = "no database open under key " + std::to_string(key);
        Logger::printf(kTag, Logger::LS_ERROR, "runSQL(%s): %s\n", scriptKey.c_str(), error.errorMessage.c_str());
        _reportScriptError(scriptKey, error, completed.errorCount);
    }
    else
    {
        completed.errorCount = _runScript(database, text, scriptKey);
    }
    _finishScript(scriptKey, completed);
}

bool DatabaseManager::_reportScriptError(const std::string& scriptKey, ScriptErrorParameters& error, int& errorCount)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "ERROR! [%s]", error.errorMessage.c_str());
    const auto range = mSqlScriptErrorCallbacks.equal_range(scriptKey);
    // Copied first, since a callback may call runSQL() and add entries to the map during the loop.
    std::vector<SharedPtr<Callback>> callbacks;
    for (auto it = range.first; it != range.second; ++it)
        callbacks.push_back(it->second);
    // Each callback gets the same object, so a later one sees and can overwrite the flags an
    // earlier one set; their final state decides whether the script goes on.
    for (const SharedPtr<Callback>& callback : callbacks)
        if (callback)
            callback->invoke(&error);
    if (!error.ignoreError)
    {
        Logger::printf(kTag, Logger::LS_DEBUG, "\n ignoring error\n");
        ++errorCount;
    }
    if (!error.continueAfterError)
    {
        Logger::printf(kTag, Logger::LS_DEBUG, "\n not continuing after error, aborting!\n");
        return false;
    }
    return true;
}

// Executes the text one statement at a time with no transaction around it, so statements before a
// failure stay in effect unless the script manages a transaction of its own.
int DatabaseManager::_runScript(sqlite3* database, const std::string& text, const std::string& scriptKey)
{
    int errorCount = 0;
    const char* cursor = text.c_str();
    const char* const end = cursor + text.size();
    while (cursor < end)
    {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int result = sqlite3_prepare_v2(database, cursor, static_cast<int>(end - cursor) + 1, &statement, &tail);
        const char* statementEnd = nullptr;
        if (result == SQLITE_OK)
        {
            if (!statement)
                break; // only blanks and comments are left
            statementEnd = tail && tail > cursor && tail <= end ? tail : end;
        }
        else
        {
            // The search gives a statement that did not compile an end, letting the script resume
            // behind it: after "BAD; SELECT 1;" fails on its first part, the cursor stands at "
            // SELECT 1;".
            statementEnd = completeStatementEnd(cursor, end);
        }
        const std::string statementText = trimmed(cursor, statementEnd);
        cursor = statementEnd;

        Logger::printf(kTag, Logger::LS_DEBUG, "got query: %s", statementForLog(statementText).c_str());
        if (statement)
        {
            Logger::printf(kTag, Logger::LS_DEBUG, "...executing...");
            while ((result = sqlite3_step(statement)) == SQLITE_ROW)
                Logger::printf(kTag, Logger::LS_DEBUG, "ret[%d] ", result);
        }
        // Copied before sqlite3_finalize(), because the text belongs to the connection and later
        // calls may replace it.
        const std::string message = sqlite3_errmsg(database);
        sqlite3_finalize(statement);
        Logger::printf(kTag, Logger::LS_DEBUG, "\n");
        if (statement && result == SQLITE_DONE)
            continue;

        ScriptErrorParameters error;
        error.resultCode = result;
        error.statement = statementText;
        error.errorMessage = message;
        if (!_reportScriptError(scriptKey, error, errorCount))
            break;
    }
    return errorCount;
}

void DatabaseManager::_finishScript(const std::string& scriptKey, const ScriptCompletedParameters& completed)
{
    for (;;)
    {
        const auto next = mSqlScriptCallbacks.find(scriptKey);
        if (next == mSqlScriptCallbacks.end())
            break;
        // The copy keeps the callback alive while it runs, and its map entry stays until it
        // returns. A runSQL() for the same path made inside it with another callback therefore
        // joins this loop and gets this result, without another read.
        const SharedPtr<Callback> callback = next->second;
        ScriptCompletedParameters parameters = completed;
        if (callback)
            callback->invoke(&parameters);
        mSqlScriptCallbacks.erase(next);
    }
    mSqlScriptErrorCallbacks.erase(scriptKey);
}

// ---- DatabaseIterator --------------------------------------------------------------------------

sqlite3_stmt* DatabaseIterator::queryDatabase(int key, const std::string& sql, const SQLValues& parameters)
{
    sqlite3* database = DatabaseManager::getDatabase(key);
    if (!database)
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (prepare(database, sql, &statement) != SQLITE_OK || !statement)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Database error: %s\n", sqlite3_errmsg(database));
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (!bindAll(database, statement, parameters))
    {
        sqlite3_finalize(statement);
        return nullptr;
    }
    // The caller owns the returned statement. The null returned above for a missing key, an SQL
    // error or a wrong value count makes an iterator without rows.
    return statement;
}

DatabaseIterator::DatabaseIterator(int key, const std::string& sql, const SQLValues& parameters)
    : mStatement(queryDatabase(key, sql, parameters))
{
}

DatabaseIterator DatabaseIterator::select(int key, const std::string& columns, const std::string& table,
                                          const std::string& condition, const std::string& ordering,
                                          const SQLValues& parameters)
{
    return DatabaseIterator(key, DatabaseManager::constructQuery(columns, table, condition, ordering), parameters);
}

DatabaseIterator::~DatabaseIterator()
{
    sqlite3_finalize(mStatement);
}

bool DatabaseIterator::next()
{
    // An error ends the iteration just as the last row does; mHasRow then makes the getters return
    // their defaults.
    mHasRow = mStatement && sqlite3_step(mStatement) == SQLITE_ROW;
    return mHasRow;
}

bool DatabaseIterator::reset()
{
    // Back before the first row with the bound values kept, so next() must be called again before
    // reading. sqlite3_reset() repeats the error of a failed last step, and the result is then
    // false.
    mHasRow = false;
    return mStatement && sqlite3_reset(mStatement) == SQLITE_OK;
}

bool DatabaseIterator::_columnReadable(int index) const
{
    // SQLite leaves a column read undefined without a current row or with an index out of range,
    // so the getters ask here first.
    return mStatement && mHasRow && index >= 0 && index < sqlite3_column_count(mStatement);
}

int DatabaseIterator::getIntAtIndex(int index) const
{
    // The fallback -1 can also be a stored value, and a NULL column reads as 0; isNullAtIndex()
    // tells NULL from 0.
    return _columnReadable(index) ? sqlite3_column_int(mStatement, index) : -1;
}

int64_t DatabaseIterator::getLongAtIndex(int index) const
{
    return _columnReadable(index) ? sqlite3_column_int64(mStatement, index) : -1;
}

float DatabaseIterator::getFloatAtIndex(int index) const
{
    return _columnReadable(index) ? static_cast<float>(sqlite3_column_double(mStatement, index)) : -1.0f;
}

bool DatabaseIterator::getBoolAtIndex(int index) const
{
    return _columnReadable(index) && sqlite3_column_int(mStatement, index) != 0;
}

std::string DatabaseIterator::getStringAtIndex(int index) const
{
    if (!_columnReadable(index))
        return std::string();
    // The text is fetched before its size, because fetching may convert the value and change the
    // byte count. Using that count keeps zero bytes inside the text.
    const unsigned char* text = sqlite3_column_text(mStatement, index);
    if (!text)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(mStatement, index)));
}

Color DatabaseIterator::getColorAtIndex(int index) const
{
    if (!_columnReadable(index))
        return Color::White;
    return Color::parseColorFromString(getStringAtIndex(index));
}

bool DatabaseIterator::isNullAtIndex(int index) const
{
    // An unreadable column counts as NULL, so true does not prove that the row holds one.
    return !_columnReadable(index) || sqlite3_column_type(mStatement, index) == SQLITE_NULL;
}

} // namespace Orvel
