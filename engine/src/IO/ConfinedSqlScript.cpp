#include "IO/ConfinedSqlScript.h"

#include <cstring>

#include <sqlite3.h>

namespace Orvel
{
namespace
{
constexpr const char* kSavepoint = "confined_update";
// The progress handler runs every this many virtual-machine steps.
constexpr int kStepsPerCheck = 1000;

struct Guard
{
    // The first refused action, for the error text.
    std::string refused;
    int64_t checksLeft = 0;
};

const char* refusedActionName(int action, const char* detail)
{
    switch (action)
    {
    case SQLITE_TRANSACTION: return "transaction control";
    case SQLITE_SAVEPOINT: return "transaction control";
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_PRAGMA: return "PRAGMA";
    case SQLITE_FUNCTION:
        return detail != nullptr && sqlite3_stricmp(detail, "load_extension") == 0 ? "loading an extension" : nullptr;
    default: return nullptr;
    }
}

int authorize(void* user, int action, const char* first, const char* second, const char*, const char*)
{
    // For a function the name is the second detail.
    const char* refused = refusedActionName(action, action == SQLITE_FUNCTION ? second : first);
    if (refused == nullptr)
        return SQLITE_OK;
    auto* guard = static_cast<Guard*>(user);
    if (guard->refused.empty())
        guard->refused = refused;
    return SQLITE_DENY;
}

int onProgress(void* user)
{
    auto* guard = static_cast<Guard*>(user);
    return --guard->checksLeft < 0 ? 1 : 0;
}

std::string statementError(sqlite3* database, const Guard& guard, int number, int code)
{
    std::string text = "statement " + std::to_string(number) + ": ";
    if (!guard.refused.empty())
        return text + guard.refused + " is not allowed in an update script";
    if (code == SQLITE_INTERRUPT && guard.checksLeft < 0)
        return text + "the script ran longer than an update may";
    return text + sqlite3_errmsg(database);
}

// Runs the statements of the text one after another; empty when all succeeded.
std::string runStatements(sqlite3* database, const std::string& script, Guard& guard, ConfinedSqlResult& result)
{
    const char* next = script.c_str();
    const char* const end = next + script.size();
    int number = 0;
    while (next < end)
    {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        ++number;
        int code = sqlite3_prepare_v2(database, next, static_cast<int>(end - next), &statement, &tail);
        if (code != SQLITE_OK)
            return statementError(database, guard, number, code);
        if (tail == nullptr || tail <= next)
            return "statement " + std::to_string(number) + ": cannot be read";
        next = tail;
        if (statement == nullptr)
        {
            // Only white space or a comment.
            --number;
            continue;
        }
        while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        {
        }
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE)
            return statementError(database, guard, number, code);
        // A conflict resolved by ROLLBACK ends the transaction, savepoint and all: nothing after it
        // may run outside of one.
        if (sqlite3_get_autocommit(database) != 0)
            return "statement " + std::to_string(number) + ": it ended the update's transaction";
        ++result.statementsRun;
    }
    return {};
}
} // namespace

ConfinedSqlResult runConfinedSqlScript(sqlite3* database, const std::string& script, int64_t maxSteps)
{
    ConfinedSqlResult result;
    if (database == nullptr)
    {
        result.error = "no database";
        return result;
    }
    if (std::memchr(script.data(), '\0', script.size()) != nullptr)
    {
        result.error = "the script holds a NUL byte";
        return result;
    }
    // Outermost, a refused script's transaction is rolled back whole, which leaves the file byte for
    // byte as it was; inside a caller's transaction only the savepoint is undone.
    const bool outermost = sqlite3_get_autocommit(database) != 0;
    const std::string open = std::string("SAVEPOINT ") + kSavepoint;
    if (sqlite3_exec(database, open.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        result.error = std::string("cannot open the update's savepoint: ") + sqlite3_errmsg(database);
        return result;
    }
    Guard guard;
    guard.checksLeft = maxSteps / kStepsPerCheck + 1;
    sqlite3_set_authorizer(database, authorize, &guard);
    sqlite3_progress_handler(database, kStepsPerCheck, onProgress, &guard);
    result.error = runStatements(database, script, guard, result);
    sqlite3_progress_handler(database, 0, nullptr, nullptr);
    sqlite3_set_authorizer(database, nullptr, nullptr);

    result.succeeded = result.error.empty();
    const std::string rollBack = std::string("ROLLBACK TO ") + kSavepoint;
    const std::string release = std::string("RELEASE ") + kSavepoint;
    auto undo = [&] {
        if (sqlite3_get_autocommit(database) != 0)
            return; // a conflict's ROLLBACK has already undone it all
        if (outermost)
            sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        else
        {
            sqlite3_exec(database, rollBack.c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(database, release.c_str(), nullptr, nullptr, nullptr);
        }
    };
    if (!result.succeeded)
        undo();
    else if (sqlite3_exec(database, release.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        result.succeeded = false;
        result.error = std::string("cannot keep the update: ") + sqlite3_errmsg(database);
        undo();
    }
    return result;
}

} // namespace Orvel
