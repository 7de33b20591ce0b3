/*
 * Lets scopes that write the same database nest inside one SQLite transaction. The first object
 * for a key issues BEGIN IMMEDIATE and the matching COMMIT or ROLLBACK; inner ones merely move a
 * depth count in a table shared by key. An inner scope that ends without commit marks the whole as
 * failed, and the outermost commit then rolls back.
 */
#include "IO/DatabaseTransaction.h"

#include <map>
#include <sqlite3.h>

#include "IO/DatabaseManager.h"
#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{
constexpr const char* kTag = "Orvel";

struct OpenTransactions
{
    int depth = 0;
    // An inner part ended without its commit: the whole must not be kept.
    bool failed = false;
};

// Touched on the thread that writes the database (the main thread).
std::map<int, OpenTransactions>& openTransactions()
{
    static std::map<int, OpenTransactions> table;
    return table;
}

bool execute(int key, const char* sql)
{
    sqlite3* database = DatabaseManager::getDatabase(key);
    if (database == nullptr)
        return false;
    char* message = nullptr;
    const int result = sqlite3_exec(database, sql, nullptr, nullptr, &message);
    if (result != SQLITE_OK)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Database error: %s: %s\n", sql,
                       message != nullptr ? message : sqlite3_errstr(result));
        sqlite3_free(message);
        return false;
    }
    return true;
}
} // namespace

DatabaseTransaction::DatabaseTransaction(int key)
    : mKey(key)
{
    OpenTransactions& open = openTransactions()[key];
    if (open.depth == 0)
    {
        // IMMEDIATE takes the write lock now, so the transaction cannot fail half-way for want of it.
        if (!execute(key, "BEGIN IMMEDIATE"))
        {
            // Removes the entry that the lookup just created, so depth() stays 0. The object stays
            // inactive and its commit() returns false.
            openTransactions().erase(key);
            return;
        }
        mOutermost = true;
        open.failed = false;
    }
    ++open.depth;
    mActive = true;
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (mActive && !mFinished)
        _rollback();
}

// For an inner part, true means only that it raised no objection; the data is kept when the
// outermost commits. If an inner part is destroyed uncommitted, depth falls from 2 to 1, failed is
// set, and the outer commit returns false.
bool DatabaseTransaction::commit()
{
    if (!mActive || mFinished)
        return false;
    OpenTransactions& open = openTransactions()[mKey];
    if (!mOutermost)
    {
        mFinished = true;
        --open.depth;
        return true;
    }
    if (open.failed)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "a part of the transaction failed; nothing of it is kept\n");
        _rollback();
        return false;
    }
    mFinished = true;
    // The entry goes before the hook runs, so a transaction opened from the hook starts as an
    // outermost one.
    openTransactions().erase(mKey);
    if (execute(mKey, "COMMIT"))
    {
        if (DatabaseManager::afterWriteStatementHook)
            DatabaseManager::afterWriteStatementHook(mKey);
        return true;
    }
    // A failed COMMIT can leave the transaction open, which would block the next BEGIN.
    execute(mKey, "ROLLBACK");
    return false;
}

void DatabaseTransaction::_rollback()
{
    mFinished = true;
    OpenTransactions& open = openTransactions()[mKey];
    if (!mOutermost)
    {
        open.failed = true;
        --open.depth;
        return;
    }
    openTransactions().erase(mKey);
    // A database closed meanwhile has already dropped what was not committed.
    if (DatabaseManager::getDatabase(mKey) != nullptr && !sqlite3_get_autocommit(DatabaseManager::getDatabase(mKey)))
        execute(mKey, "ROLLBACK");
}

int DatabaseTransaction::depth(int key)
{
    // Uses find, since operator[] would add an entry for the key.
    const auto found = openTransactions().find(key);
    return found == openTransactions().end() ? 0 : found->second.depth;
}

} // namespace Orvel
