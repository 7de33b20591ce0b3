// Treats the input as a downloaded update script and runs it confined on a small player database in
// memory. Whatever the script holds, no transaction may be left open, no other database attached, and
// a script that is refused or fails must leave the data exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sqlite3.h>

#include "FuzzQuiet.h"
#include "IO/ConfinedSqlScript.h"

namespace
{
// Budget of one run: scripts that loop or build huge values end quickly.
constexpr int64_t kFuzzSteps = 200000;
constexpr int kFuzzMaxLength = 1 << 20;

std::string contentOf(sqlite3* database)
{
    std::string text;
    sqlite3_exec(
        database,
        "SELECT type || name || ifnull(sql, '') FROM sqlite_schema UNION ALL "
        "SELECT EventName || EventValue FROM PlayerData UNION ALL SELECT Name || Stars FROM LevelInfo",
        [](void* out, int columns, char** values, char**) {
            for (int i = 0; i < columns; ++i)
                static_cast<std::string*>(out)->append(values[i] != nullptr ? values[i] : "<null>").push_back('|');
            return 0;
        },
        &text, nullptr);
    return text;
}

int attachedDatabases(sqlite3* database)
{
    int count = 0;
    sqlite3_exec(
        database, "PRAGMA database_list",
        [](void* out, int, char**, char**) {
            ++*static_cast<int*>(out);
            return 0;
        },
        &count, nullptr);
    return count;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sqlite3* database = nullptr;
    if (sqlite3_open(":memory:", &database) != SQLITE_OK)
        std::abort();
    sqlite3_limit(database, SQLITE_LIMIT_LENGTH, kFuzzMaxLength);
    sqlite3_exec(database,
                 "CREATE TABLE PlayerData(EventName TEXT, EventValue INTEGER);"
                 "CREATE TABLE LevelInfo(Name TEXT PRIMARY KEY, Stars INTEGER);"
                 "INSERT INTO PlayerData VALUES('Stars', 12);"
                 "INSERT INTO LevelInfo VALUES('pack1_level1', 3);",
                 nullptr, nullptr, nullptr);
    const std::string before = contentOf(database);
    const int databasesBefore = attachedDatabases(database);

    const std::string script(reinterpret_cast<const char*>(data), size);
    const Orvel::ConfinedSqlResult result = Orvel::runConfinedSqlScript(database, script, kFuzzSteps);

    if (sqlite3_get_autocommit(database) == 0)
        std::abort(); // a transaction was left open
    if (attachedDatabases(database) != databasesBefore)
        std::abort(); // another database was attached
    if (!result.succeeded && contentOf(database) != before)
        std::abort(); // a refused script changed the data
    sqlite3_close(database);
    return 0;
}
