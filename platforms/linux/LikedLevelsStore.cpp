/*
 * Keeps albums and photos with their like counts in SQLite, so they can be looked up by partial
 * text. The constructor opens the database and creates the tables; after that, writes go through
 * _run and look-ups through _firstRow, which both prepare, bind, step once and finalize. When even
 * the in-memory store cannot be opened, mDatabase stays null: writes then do nothing and look-ups
 * find nothing.
 */
#include "LikedLevelsStore.h"

#include <sqlite3.h>

#include <cstdio>

#include "Utilities/Logger.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{

constexpr const char* kTag = "Orvel";
// Run at every opening, which IF NOT EXISTS allows. No column is declared unique, so it is
// saveLevel's look-up that keeps a photo from being stored twice.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS LevelPackage (packageId TEXT, packageName TEXT);"
                                "CREATE TABLE IF NOT EXISTS Level (levelId TEXT, levelName TEXT, packageId TEXT, "
                                "numberOfLikes TEXT, userLikes TEXT);";
// "contains", without regard to letter case.
constexpr const char* kContains = "instr(lower(%s), lower(?)) > 0";

// The column goes into the SQL text itself, so pass a plain column name; the value to find is
// bound to the "?" later. "levelId" gives "instr(lower(levelId), lower(?)) > 0".
std::string contains(const char* column)
{
    char text[96];
    std::snprintf(text, sizeof(text), kContains, column);
    return text;
}

sqlite3* openStore(const std::string& path)
{
    sqlite3* database = nullptr;
    const std::string where = path.empty() ? ":memory:" : path;
    int result = sqlite3_open_v2(where.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite opens files lazily, so one that is not a database usually shows itself only when the
    // schema runs. That is why both steps share one failure path.
    if (result == SQLITE_OK)
        result = sqlite3_exec(database, kSchema, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK)
        return database;
    Logger::printf(kTag, Logger::LS_ERROR, "Unresolved error %s, %s\n", where.c_str(),
                   database != nullptr ? sqlite3_errmsg(database) : sqlite3_errstr(result));
    // A failed open may still leave a handle that has to be closed, and the message above has to
    // be read from it first.
    sqlite3_close(database);
    database = nullptr;
    // An empty path means the in-memory store itself failed; returning here ends the recursion
    // after at most one retry.
    if (path.empty())
        return nullptr;
    return openStore(std::string());
}

} // namespace

LikedLevelsStore::LikedLevelsStore(const std::string& path)
    : mDatabase(openStore(path))
{
}

LikedLevelsStore::~LikedLevelsStore()
{
    sqlite3_close(mDatabase);
}

std::string LikedLevelsStore::levelKey(int levelNumber)
{
    char text[24];
    // 7 gives " 07 " and 12 gives " 12 ". The spaces matter because captions are matched by
    // "contains": without them, 07 would also be found in 107.
    std::snprintf(text, sizeof(text), " %02d ", levelNumber);
    return text;
}

bool LikedLevelsStore::_run(const std::string& sql, const std::vector<std::string>& values) const
{
    sqlite3_stmt* statement = nullptr;
    if (mDatabase == nullptr || sqlite3_prepare_v2(mDatabase, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return false;
    for (size_t index = 0; index < values.size(); ++index)
        sqlite3_bind_text(statement, static_cast<int>(index + 1), values[index].c_str(), -1, SQLITE_TRANSIENT);
    const int result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        Logger::printf(kTag, Logger::LS_ERROR, "Error deleting - error:%s\n", sqlite3_errmsg(mDatabase));
    return result == SQLITE_DONE;
}

// An empty result stands for no match and for a failed statement alike. A NULL column comes back
// as empty text, and columns must not exceed what the SELECT lists.
std::optional<std::vector<std::string>> LikedLevelsStore::_firstRow(const std::string& sql,
                                                                    const std::vector<std::string>& values,
                                                                    int columns) const
{
    sqlite3_stmt* statement = nullptr;
    if (mDatabase == nullptr || sqlite3_prepare_v2(mDatabase, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    for (size_t index = 0; index < values.size(); ++index)
        sqlite3_bind_text(statement, static_cast<int>(index + 1), values[index].c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::vector<std::string>> row;
    if (sqlite3_step(statement) == SQLITE_ROW)
    {
        row.emplace();
        for (int column = 0; column < columns; ++column)
        {
            // This pointer lasts only until the statement is stepped or finalized, so the text is
            // copied now.
            const unsigned char* text = sqlite3_column_text(statement, column);
            row->push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
    }
    sqlite3_finalize(statement);
    return row;
}

void LikedLevelsStore::saveLevelPackages(const std::vector<Album>& albums)
{
    if (albums.empty())
        return;
    _run("DELETE FROM LevelPackage", {});
    for (const Album& album : albums)
        _run("INSERT INTO LevelPackage (packageId, packageName) VALUES (?, ?)", {album.id, album.name});
}

void LikedLevelsStore::saveLevel(const Photo& photo)
{
    if (existLevelIDWithLevelId(photo.id))
    {
        // Only the like figures change; the stored caption and album id stay as first inserted.
        updateLevelInfo(photo.likeCount, photo.userLikes, photo.id);
        return;
    }
    _run("INSERT INTO Level (levelId, levelName, packageId, numberOfLikes, userLikes) VALUES (?, ?, ?, ?, ?)",
         {photo.id, photo.caption, photo.albumId, photo.likeCount, photo.userLikes});
}

void LikedLevelsStore::updateLevelInfo(const std::string& likeCount, const std::string& userLikes,
                                       const std::string& levelId)
{
    _run("UPDATE Level SET numberOfLikes = ?, userLikes = ? WHERE " + contains("levelId"),
         {likeCount, userLikes, levelId});
}

void LikedLevelsStore::resetUserLikes()
{
    _run("UPDATE Level SET userLikes = '0' WHERE " + contains("userLikes"), {"1"});
}

std::optional<std::string> LikedLevelsStore::getLevelPackageIDWithIdOrName(const std::string& text) const
{
    // The same text is bound twice, once per "?". Ids sort as text, so "10" comes before "9".
    const auto row = _firstRow("SELECT packageId FROM LevelPackage WHERE " + contains("packageId") + " OR "
                                   + contains("packageName") + " ORDER BY packageId LIMIT 1",
                               {text, text}, 1);
    return row ? std::optional<std::string>(row->front()) : std::nullopt;
}

bool LikedLevelsStore::existLevelsWithLevelPackageId(const std::string& packageId) const
{
    return _firstRow("SELECT levelId FROM Level WHERE " + contains("packageId") + " ORDER BY levelId LIMIT 1",
                     {packageId}, 1)
        .has_value();
}

bool LikedLevelsStore::existLevelIDWithLevelId(const std::string& levelId) const
{
    return _firstRow("SELECT levelId FROM Level WHERE " + contains("levelId") + " ORDER BY levelId LIMIT 1",
                     {levelId}, 1)
        .has_value();
}

std::optional<LikedLevelsStore::CachedLevel> LikedLevelsStore::getLevelObjectWithLevelName(
    const std::string& name, const std::string& packageId) const
{
    // The values follow the order of the "?" marks, not of the parameters, and the columns follow
    // the fields of CachedLevel.
    const auto row = _firstRow("SELECT levelId, numberOfLikes, userLikes FROM Level WHERE " + contains("packageId")
                                   + " AND " + contains("levelName") + " ORDER BY levelId LIMIT 1",
                               {packageId, name}, 3);
    if (!row)
        return std::nullopt;
    return CachedLevel{(*row)[0], (*row)[1], (*row)[2]};
}

} // namespace Dadez
