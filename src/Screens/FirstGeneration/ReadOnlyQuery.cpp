/*
 * Prepares SQL text that comes from data and lets it through only as a single reading statement
 * with at least one column. Both public functions go through prepareChecked, which compiles the
 * text under a temporary authorizer and then applies its checks in turn. A refused statement is
 * finalized there, so a caller receives either null or a statement that it must finalize itself.
 */
#include "Screens/FirstGeneration/ReadOnlyQuery.h"

#include <sqlite3.h>

#include <cctype>

#include "IO/DatabaseManager.h"
#include "Utilities/Logger.h"

namespace Dadez
{

namespace ReadOnlyQuery
{

namespace
{

constexpr const char* kLogTag = "KQJ";

// Admits reading tables, selecting and calling functions; denies every other action code.
int readOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action)
    {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        // A denial makes the prepare call itself fail, so such a statement is refused before it
        // can ever be stepped.
        return SQLITE_DENY;
    }
}

// The tail is the text SQLite left uncompiled after the first statement. "SELECT 1; " leaves a
// blank and passes, while "SELECT 1; SELECT 2" leaves a second statement and fails. The cast is
// needed because isspace is undefined for negative char values.
bool onlyBlanksOrSemicolons(const char* tail)
{
    for (; tail != nullptr && *tail != '\0'; ++tail)
        if (std::isspace(static_cast<unsigned char>(*tail)) == 0 && *tail != ';')
            return false;
    return true;
}

// The prepared statement when it passes every check, else null (logged).
sqlite3_stmt* prepareChecked(int databaseKey, const std::string& sql)
{
    sqlite3* db = Orvel::DatabaseManager::getDatabase(databaseKey);
    if (db == nullptr || sql.empty())
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // An authorizer belongs to the whole connection, so it is set just for this prepare and
    // removed straight after. Left in place, it would also deny the game's own updates on the same
    // database.
    sqlite3_set_authorizer(db, &readOnlyAuthorizer, nullptr);
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    const char* reason = nullptr;
    // Text holding only blanks or a comment prepares without an error but yields a null statement,
    // hence both tests.
    if (rc != SQLITE_OK || statement == nullptr)
        reason = "it does not prepare as a read";
    else if (!onlyBlanksOrSemicolons(tail))
        reason = "it holds more than one statement";
    else if (sqlite3_stmt_readonly(statement) == 0)
        reason = "it would write";
    else if (sqlite3_column_count(statement) < 1)
        reason = "it yields no column";
    if (reason == nullptr)
        return statement;
    // sqlite3_finalize accepts null, so this also fits a prepare that failed.
    sqlite3_finalize(statement);
    Orvel::Logger::printf(kLogTag, Orvel::Logger::LS_ERROR, "query from data refused (%s): %s\n", reason,
                          Orvel::DatabaseManager::statementForLog(sql).c_str());
    return nullptr;
}

} // namespace

std::optional<std::string> firstValue(int databaseKey, const std::string& sql)
{
    sqlite3_stmt* statement = prepareChecked(databaseKey, sql);
    if (statement == nullptr)
        return std::nullopt;
    std::optional<std::string> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
    {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        // An SQL NULL becomes an empty string, which is different from no value at all. The text
        // belongs to the statement and has to be copied before the finalize below.
        value = text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }
    sqlite3_finalize(statement);
    return value;
}

bool accepted(int databaseKey, const std::string& sql)
{
    sqlite3_stmt* statement = prepareChecked(databaseKey, sql);
    if (statement == nullptr)
        return false;
    sqlite3_finalize(statement);
    return true;
}

} // namespace ReadOnlyQuery

} // namespace Dadez
