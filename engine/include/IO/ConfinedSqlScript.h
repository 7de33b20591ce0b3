#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace Orvel
{

// Runs SQL that came from outside the game (an update script that arrived with downloaded content)
// confined to what such a script may do: change the tables of the database it is given.
//
// The script runs inside a savepoint that this function opens, one statement at a time, under an
// authorizer that refuses transaction control (BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE),
// ATTACH and DETACH, every PRAGMA and loading extensions. A refused or failed statement, a statement
// that ends the transaction itself (a conflict resolved by ROLLBACK), or running longer than the
// budget rolls the savepoint back: the database is then what it was before the call. Only a script
// whose every statement succeeded is kept.
struct ConfinedSqlResult
{
    bool succeeded = false;
    // Statements that ran to their end before the script stopped.
    int statementsRun = 0;
    // Why the script was refused or failed, for the log.
    std::string error;
};

// Virtual-machine steps one script may take; the default allows any honest update script and ends
// a script that would loop for ever.
inline constexpr int64_t kConfinedSqlDefaultSteps = 200000000;

ConfinedSqlResult runConfinedSqlScript(sqlite3* database, const std::string& script,
                                       int64_t maxSteps = kConfinedSqlDefaultSteps);

} // namespace Orvel
