/*
 * Checks a SQLite file for damage, moves the rows that still read into a fresh database, and adds
 * tables and columns that a reference database has and the given one lacks. Rows pass through a
 * connection on the fresh file with the damaged one attached as "damaged": shared columns are read
 * into memory, then inserted into "main". When the damaged schema does not load, temporary copies
 * cut down to one table are attached in turn under the same name, so each must be detached before
 * the next attach.
 */
#include "IO/DatabaseSalvage.h"

#include <algorithm>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>
#include <vector>

#include "Utilities/Logger.h"

namespace Orvel
{

namespace
{
constexpr const char* kTag = "Orvel";

// A statement that finalises itself.
class Statement
{
public:
    // A failed prepare leaves mStatement null, so callers test the object before stepping it.
    // Finalising a null statement does nothing, which lets the destructor run without a check.
    Statement(sqlite3* database, const std::string& sql)
    {
        if (sqlite3_prepare_v2(database, sql.c_str(), -1, &mStatement, nullptr) != SQLITE_OK)
        {
            sqlite3_finalize(mStatement);
            mStatement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(mStatement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return mStatement != nullptr; }
    sqlite3_stmt* get() const { return mStatement; }
    // An SQL NULL comes back as an empty string, so callers that must tell the two apart ask for
    // the column type first, as columnsOf does. The text is copied because SQLite's pointer lasts
    // only until the next step, reset or finalise.
    std::string text(int column) const
    {
        const unsigned char* value = sqlite3_column_text(mStatement, column);
        return value != nullptr ? reinterpret_cast<const char*>(value) : std::string();
    }

private:
    sqlite3_stmt* mStatement = nullptr;
};

// A connection that closes itself.
class Connection
{
public:
    // SQLite usually hands back a handle even when the open fails, and it must still be closed. So
    // mResult, not mDatabase, says whether the connection is usable, and the destructor closes
    // whatever handle there is.
    Connection(const std::string& path, int flags)
    {
        mResult = sqlite3_open_v2(path.c_str(), &mDatabase, flags, nullptr);
    }
    ~Connection() { sqlite3_close_v2(mDatabase); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return mResult == SQLITE_OK; }
    sqlite3* get() const { return mDatabase; }
    // The handle is null only when SQLite could not allocate it; the message then comes from the
    // result code alone.
    std::string error() const
    {
        return mDatabase != nullptr ? sqlite3_errmsg(mDatabase) : sqlite3_errstr(mResult);
    }

private:
    sqlite3* mDatabase = nullptr;
    int mResult = SQLITE_ERROR;
};

// Makes a name usable as an SQL identifier by wrapping it in double quotes and doubling those
// inside: a"b becomes "a""b". Table and column names cannot be bound as parameters, so they go
// through here before being joined into a statement.
std::string quoted(const std::string& name)
{
    std::string text = "\"";
    for (char c : name)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

// The message is allocated by SQLite and must be released with sqlite3_free, which accepts the
// null left by a successful run.
bool execute(sqlite3* database, const std::string& sql)
{
    char* message = nullptr;
    const int result = sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK)
        Logger::printf(kTag, Logger::LS_ERROR, "Database error: %s\n", message != nullptr ? message : sqlite3_errstr(result));
    sqlite3_free(message);
    return result == SQLITE_OK;
}

// The path is bound as a parameter, so quotes in it do not disturb the SQL. The schema name is
// joined in as it stands and must therefore be a plain identifier.
bool attach(sqlite3* database, const std::string& path, const char* name)
{
    Statement statement(database, std::string("ATTACH DATABASE ? AS ") + name);
    if (!statement)
        return false;
    sqlite3_bind_text(statement.get(), 1, path.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(statement.get()) == SQLITE_DONE;
}

// The ordinary tables of a schema ("main", "reference", "damaged"), with their CREATE statements.
std::vector<std::pair<std::string, std::string>> tablesOf(sqlite3* database, const std::string& schema)
{
    // An empty result means either that the schema has no ordinary tables or that it could not be
    // read; copyReadableRows treats both alike. The list is complete before it is returned, so no
    // statement on the schema is left open while callers change tables or detach.
    std::vector<std::pair<std::string, std::string>> tables;
    Statement rows(database, "SELECT name, sql FROM " + schema
                                 + ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (rows && sqlite3_step(rows.get()) == SQLITE_ROW)
        tables.emplace_back(rows.text(0), rows.text(1));
    return tables;
}

// A column as far as ALTER TABLE ADD COLUMN needs it here. An empty defaultValue means no default;
// a default of the empty string arrives as the SQL literal '' and so is not empty.
struct Column
{
    std::string name;
    std::string type;
    std::string defaultValue;
};

// In the rows of table_info, column 1 is the name, 2 the declared type and 4 the default as SQL
// text. A table that does not exist gives no rows, and so an empty list rather than an error.
std::vector<Column> columnsOf(sqlite3* database, const std::string& schema, const std::string& table)
{
    std::vector<Column> columns;
    Statement rows(database, "PRAGMA " + schema + ".table_info(" + quoted(table) + ")");
    while (rows && sqlite3_step(rows.get()) == SQLITE_ROW)
        columns.push_back({rows.text(1), rows.text(2),
                           sqlite3_column_type(rows.get(), 4) == SQLITE_NULL ? std::string() : rows.text(4)});
    return columns;
}

// SQLite compares column names without regard to ASCII case, so "Id" and "id" must count as the
// same column.
bool hasColumn(const std::vector<Column>& columns, const std::string& name)
{
    return std::any_of(columns.begin(), columns.end(),
                       [&](const Column& column) { return sqlite3_stricmp(column.name.c_str(), name.c_str()) == 0; });
}

// Copies the rows of one table that still read; the count copied.
int copyTable(sqlite3* database, const std::string& table)
{
    // The two versions of the table may differ, so the copy is limited to columns found in both.
    // If main has id, name and score and damaged has id and name, names becomes "id", "name" and
    // slots becomes ?, ?; score then takes its default in the new rows.
    const std::vector<Column> into = columnsOf(database, "main", table);
    const std::vector<Column> from = columnsOf(database, "damaged", table);
    std::string names;
    std::string slots;
    for (const Column& column : into)
    {
        if (!hasColumn(from, column.name))
            continue;
        names += (names.empty() ? "" : ", ") + quoted(column.name);
        slots += slots.empty() ? "?" : ", ?";
    }
    // Reached too when the damaged file lacks the table, since its column list is then empty.
    if (names.empty())
        return 0;
    Statement read(database, "SELECT " + names + " FROM damaged." + quoted(table));
    Statement write(database, "INSERT OR REPLACE INTO main." + quoted(table) + " (" + names + ") VALUES (" + slots + ")");
    if (!read || !write)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "table %s of the damaged database cannot be read: %s\n", table.c_str(),
                       sqlite3_errmsg(database));
        return 0;
    }
    // The rows are read whole before any is written: a damaged page fails the read statement, and a
    // failure inside a transaction must not take back the rows already written.
    const int count = sqlite3_column_count(read.get());
    std::vector<std::vector<sqlite3_value*>> rows;
    int result = SQLITE_ROW;
    // A value from sqlite3_column_value is good only until the next step, so each one is
    // duplicated. The duplicates belong to rows and are freed one row at a time in the write loop;
    // the whole table is held in memory until then.
    while ((result = sqlite3_step(read.get())) == SQLITE_ROW)
    {
        std::vector<sqlite3_value*> row;
        for (int column = 0; column < count; ++column)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(read.get(), column)));
        rows.push_back(std::move(row));
    }
    // A read that stops early is logged, and the rows gathered before it are still written.
    if (result != SQLITE_DONE)
        Logger::printf(kTag, Logger::LS_ERROR, "table %s of the damaged database reads only %d rows: %s\n",
                       table.c_str(), static_cast<int>(rows.size()), sqlite3_errstr(result));
    sqlite3_reset(read.get());
    int copied = 0;
    // If BEGIN fails the inserts still run, each committing by itself, and the COMMIT below is
    // skipped.
    const bool inTransaction = execute(database, "BEGIN");
    for (const auto& row : rows)
    {
        // Parameters count from 1 while result columns count from 0, hence the + 1.
        for (int column = 0; column < count; ++column)
            sqlite3_bind_value(write.get(), column + 1, row[static_cast<size_t>(column)]);
        // A row that breaks a constraint is left out of the count and the loop goes on. OR REPLACE
        // lets a salvaged row take the place of one with the same unique key, so two damaged rows
        // sharing a key add 2 to the count though one remains.
        if (sqlite3_step(write.get()) == SQLITE_DONE)
            ++copied;
        // The statement must be reset before it can be bound again, whether the step worked or
        // not.
        sqlite3_reset(write.get());
        sqlite3_clear_bindings(write.get());
        for (sqlite3_value* value : row)
            sqlite3_value_free(value);
    }
    // Rows count as copied only once they are committed, so a failed COMMIT reports 0.
    if (inTransaction && !execute(database, "COMMIT"))
        return 0;
    return copied;
}
// A schema row of the damaged file.
struct SchemaRow
{
    std::string type;
    std::string name;
    std::string table;
};

// Prepares a statement on a connection whose schema may not load: with the schema writable, the
// first attempt may fail on a damaged schema and the next compiles against what did load.
bool prepareTolerantly(sqlite3* database, const std::string& sql, sqlite3_stmt** statement)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (sqlite3_prepare_v2(database, sql.c_str(), -1, statement, nullptr) == SQLITE_OK)
            return true;
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    // Here *statement is null, so there is nothing for the caller to finalise. After a true result
    // the caller owns the statement.
    return false;
}

// The schema rows of a damaged file that still read, without loading its schema: a row naming a
// page past the end of the file, or a CREATE statement that does not parse, stops the ordinary
// schema load and with it every read of the file.
std::vector<SchemaRow> schemaRowsOf(const std::string& path)
{
    std::vector<SchemaRow> rows;
    Connection connection(path, SQLITE_OPEN_READONLY);
    if (!connection.isOpen())
        return rows;
    // With the schema writable, SQLite tolerates schema errors that would otherwise stop the
    // prepare below.
    sqlite3_exec(connection.get(), "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (!prepareTolerantly(connection.get(), "SELECT type, name, tbl_name FROM sqlite_master", &statement))
        return rows;
    // An error ends the loop just as the last row does, so a half-readable schema gives the rows
    // that came before the damage.
    while (sqlite3_step(statement) == SQLITE_ROW)
    {
        auto text = [statement](int column)
        {
            const unsigned char* value = sqlite3_column_text(statement, column);
            return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
        };
        rows.push_back({text(0), text(1), text(2)});
    }
    sqlite3_finalize(statement);
    return rows;
}

// A copy of the damaged file (with its write-ahead log) whose schema names only `table` and its
// indexes, so that the table reads whatever else of the schema is damaged. False when the copy
// cannot be made.
bool makeCopyWithOneTable(const std::string& damagedPath, const std::string& copyPath, const std::string& table)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Leftovers of an earlier copy go first, because copy_file refuses to overwrite. The log must
    // carry the name of the copy plus "-wal", or SQLite would not find it and the changes held
    // there would be lost. A missing log is not an error.
    for (const char* suffix : {"", "-wal"})
    {
        fs::remove(copyPath + suffix, error);
        if (fs::exists(damagedPath + suffix, error))
            fs::copy_file(damagedPath + suffix, copyPath + suffix, error);
        if (error)
            return false;
    }
    Connection connection(copyPath, SQLITE_OPEN_READWRITE);
    if (!connection.isOpen())
        return false;
    sqlite3_exec(connection.get(), "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    // Indexes carry the name of their table in tbl_name, so they stay with it. NOCASE matches the
    // comparison copyTablesOneByOne uses to find the table.
    if (!prepareTolerantly(connection.get(), "DELETE FROM sqlite_master WHERE tbl_name <> ?1 COLLATE NOCASE",
                           &statement))
        return false;
    sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    // The statement is finalised before the connection closes on return, so the caller attaches a
    // file that this function no longer holds open.
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return done;
}

// Takes away the side files SQLite may have made next to the copy as well. Files that are not
// there are passed over.
void removeCopy(const std::string& copyPath)
{
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(copyPath + suffix, error);
}

// Past a damaged schema: each table of the fresh copy that the damaged schema still names is read
// alone, from a copy of the damaged file that names only it.
int copyTablesOneByOne(sqlite3* database, const std::string& damagedPath, const std::string& intoPath)
{
    // With no schema row to go by, -1 tells the caller that the file cannot be read at all, as
    // opposed to 0 for a file that gave no rows.
    const std::vector<SchemaRow> rows = schemaRowsOf(damagedPath);
    if (rows.empty())
        return -1;
    // One path beside the target serves each table in turn: for new.db it is new.db.one-table.
    const std::string copyPath = intoPath + ".one-table";
    int copied = 0;
    for (const auto& table : tablesOf(database, "main"))
    {
        // The type is checked because an index, view or trigger row can also carry a name, and
        // those hold no rows to copy.
        const bool named = std::any_of(rows.begin(), rows.end(), [&](const SchemaRow& row)
                                       { return row.type == "table" && sqlite3_stricmp(row.name.c_str(), table.first.c_str()) == 0; });
        if (!named)
            continue;
        // A table that fails here is logged and skipped, so the damage to one does not cost the
        // others.
        if (!makeCopyWithOneTable(damagedPath, copyPath, table.first) || !attach(database, copyPath, "damaged"))
        {
            Logger::printf(kTag, Logger::LS_ERROR, "table %s of the damaged database cannot be read\n",
                           table.first.c_str());
            removeCopy(copyPath);
            continue;
        }
        copied += copyTable(database, table.first);
        // copyTable has finalised its statements by now, so nothing holds the copy open. It is
        // detached before its file is removed.
        execute(database, "DETACH DATABASE damaged");
        removeCopy(copyPath);
    }
    return copied;
}
} // namespace

// Returns an empty string for a sound file, otherwise a phrase that can follow the file's name in
// a message. quick_check leaves out the comparison of index contents with their tables, which
// makes it faster than integrity_check but blind to that kind of mismatch.
std::string DatabaseSalvage::damageOf(const std::string& path)
{
    Connection connection(path, SQLITE_OPEN_READONLY);
    if (!connection.isOpen())
        return "cannot be opened: " + connection.error();
    Statement check(connection.get(), "PRAGMA quick_check");
    if (!check)
        return "is damaged: " + connection.error();
    // The check answers with the single row "ok" or with a row per problem, of which the first is
    // reported. A step that gives no row means the check itself could not run, which counts as
    // damage.
    const int result = sqlite3_step(check.get());
    if (result != SQLITE_ROW)
        return std::string("is damaged: ") + sqlite3_errstr(result);
    const std::string first = check.text(0);
    return first == "ok" ? std::string() : "is damaged: " + first;
}

// Returns the number of rows written, or -1 when the target does not open or no schema row of the
// damaged file reads. The target must already exist with its tables, since neither the open flags
// nor the copying create them.
int DatabaseSalvage::copyReadableRows(const std::string& damagedPath, const std::string& intoPath)
{
    Connection connection(intoPath, SQLITE_OPEN_READWRITE);
    if (!connection.isOpen())
        return -1;
    const bool attached = attach(connection.get(), damagedPath, "damaged");
    // An attach can succeed and the schema still not read; the empty table list reveals that case.
    if (!attached || tablesOf(connection.get(), "damaged").empty())
    {
        Logger::printf(kTag, Logger::LS_WARN,
                       "the schema of the damaged database %s does not read (%s): its tables are read one by one\n",
                       damagedPath.c_str(), sqlite3_errmsg(connection.get()));
        // Frees the name "damaged" for the one-table copies.
        if (attached)
            execute(connection.get(), "DETACH DATABASE damaged");
        const int copied = copyTablesOneByOne(connection.get(), damagedPath, intoPath);
        if (copied < 0)
            Logger::printf(kTag, Logger::LS_ERROR, "the damaged database %s cannot be read\n", damagedPath.c_str());
        return copied;
    }
    int copied = 0;
    // The fresh file's tables decide what is copied, so a table found only in the damaged file is
    // left behind.
    for (const auto& table : tablesOf(connection.get(), "main"))
        copied += copyTable(connection.get(), table.first);
    execute(connection.get(), "DETACH DATABASE damaged");
    return copied;
}

// Returns what was added, as "table" or "table.column", and an empty list when nothing was missing
// or the work failed. The savepoint makes the change whole: either everything listed is in place
// or the schema is as it was.
std::vector<std::string> DatabaseSalvage::restoreMissingSchema(sqlite3* database, const std::string& referencePath)
{
    std::vector<std::string> restored;
    if (database == nullptr || !attach(database, referencePath, "reference"))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "the reference database %s cannot be read for the schema check\n",
                       referencePath.c_str());
        return restored;
    }
    bool sound = execute(database, "SAVEPOINT schema_check");
    const auto present = tablesOf(database, "main");
    for (const auto& reference : tablesOf(database, "reference"))
    {
        const std::string& table = reference.first;
        const std::string& create = reference.second;
        if (!sound)
            break;
        const bool missing = std::none_of(present.begin(), present.end(),
                                          [&](const auto& have) { return sqlite3_stricmp(have.first.c_str(), table.c_str()) == 0; });
        if (missing)
        {
            // The stored CREATE statement names no schema, so it builds the table in main. Both
            // tables then have the same column order, which SELECT * relies on when it brings over
            // the reference rows.
            sound = execute(database, create)
                && execute(database, "INSERT INTO main." + quoted(table) + " SELECT * FROM reference." + quoted(table));
            restored.push_back(table);
            continue;
        }
        const std::vector<Column> have = columnsOf(database, "main", table);
        for (const Column& column : columnsOf(database, "reference", table))
        {
            if (hasColumn(have, column.name))
                continue;
            // For a column score of type INTEGER with default 0 this gives "score" INTEGER DEFAULT
            // 0. Existing rows read that default, or NULL when there is none.
            std::string definition = quoted(column.name) + " " + column.type;
            if (!column.defaultValue.empty())
                definition += " DEFAULT " + column.defaultValue;
            // After a failure, sound keeps further statements from running. Names may still be
            // appended, but the list is cleared below.
            sound = sound && execute(database, "ALTER TABLE main." + quoted(table) + " ADD COLUMN " + definition);
            restored.push_back(table + "." + column.name);
        }
    }
    if (sound)
        sound = execute(database, "RELEASE schema_check");
    if (!sound)
    {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it
        // closes it, so that no transaction stays behind.
        execute(database, "ROLLBACK TO schema_check");
        execute(database, "RELEASE schema_check");
        restored.clear();
    }
    execute(database, "DETACH DATABASE reference");
    return restored;
}

} // namespace Orvel
