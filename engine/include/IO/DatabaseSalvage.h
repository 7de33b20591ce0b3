#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace Orvel
{

// Checking a database file against damage and against the shape of a reference copy (the seed the
// game ships), and saving what still reads of a damaged one. Table and column names come from the
// reference copy only; every path is bound, never pasted into statement text.
class DatabaseSalvage
{
public:
    // Empty when the file opens and SQLite's quick check finds it sound; else the reason.
    static std::string damageOf(const std::string& path);

    // Copies every row that still reads from the damaged file into the tables of the same name in
    // `into` (a fresh copy of the reference), by the columns both have; a row of the same key
    // replaces the reference's. Reading stops at the first damaged page of a table, keeping the rows
    // before it. When the damaged file's schema does not load (a schema row naming a page past the
    // end of a truncated file stops every read of it), its schema rows are read on their own and
    // each table is read alone, from a passing copy of the file whose schema names only that table.
    // Returns the rows copied, -1 when the damaged file cannot be read at all.
    static int copyReadableRows(const std::string& damagedPath, const std::string& intoPath);

    // Adds to the open database every table and column the reference has and it lacks (a missing
    // table comes with the reference's rows, a missing column with its type and default), in one
    // transaction. Returns what was restored ("Table", "Table.Column"); nothing is changed on failure.
    static std::vector<std::string> restoreMissingSchema(sqlite3* database, const std::string& referencePath);
};

} // namespace Orvel
