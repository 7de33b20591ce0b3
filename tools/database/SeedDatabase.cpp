// Builds the seed player database from SQL sources: the schema and rows of the first version,
// then every update script in order, so that the scripts shipped for players' databases are
// the very ones that made the seed. Scripts are split at every ";" and run piece by piece, as the
// game runs them; a piece that holds no statement is refused here because it would fail there.
//
//   dadez_seeddb --root CONTENT --list OUT.list --out Dadez/Data/danto.db
//                --scripts SOURCE/UpdateScripts BASE.sql [MORE.sql...]
//
// The update scripts are named update_db_<old>_<old + 1>.sql; each must leave its new version in
// the "DatabaseVersion" row of table Settings. They are copied to Dadez/Data/UpdateScripts/.
#include "ToolKit.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <map>

using namespace DadezTools;

namespace
{

bool isSkippedPiece(const std::string& piece)
{
    return piece.size() <= 5;
}

// Runs one script file as the game does; statements the game's update step forgives
// (a generic error from ALTER or CREATE) only warn.
void runScript(sqlite3* db, const std::string& path)
{
    std::string text;
    if (!readTextFile(path, text))
        fail("cannot read %s", path.c_str());
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (isSkippedPiece(piece))
            continue;
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int code = sqlite3_prepare_v2(db, piece.c_str(), -1, &statement, &tail);
        if (code == SQLITE_OK && statement == nullptr)
        {
            fail("%s: the piece \"%s\" holds no statement (end the script with its last \";\")", path.c_str(),
                 trim(piece).c_str());
        }
        if (code == SQLITE_OK)
        {
            while ((code = sqlite3_step(statement)) == SQLITE_ROW)
            {
            }
            if (code == SQLITE_DONE)
                code = SQLITE_OK;
        }
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        if (code == SQLITE_OK)
            continue;
        const bool forgiven = code == SQLITE_ERROR
            && (piece.find("ALTER") != std::string::npos || piece.find("CREATE") != std::string::npos);
        if (!forgiven)
            fail("%s: %s\n  in: %s", path.c_str(), message.c_str(), trim(piece).c_str());
        std::fprintf(stderr, "dadez_seeddb: warning: %s: %s (forgiven, as the game does)\n", path.c_str(),
                     message.c_str());
    }
}

int databaseVersion(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "SELECT Value FROM Settings WHERE Name='DatabaseVersion'", -1, &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
    {
        version = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return version;
}

// update_db_<old>_<new>.sql by old version.
std::map<int, std::string> findUpdateScripts(const std::string& folder)
{
    std::map<int, std::string> scripts;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return scripts;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        int from = 0, to = 0;
        char end = 0;
        if (std::sscanf(name.c_str(), "update_db_%d_%d.sq%c", &from, &to, &end) != 3 || end != 'l'
            || name != "update_db_" + std::to_string(from) + "_" + std::to_string(to) + ".sql")
        {
            closedir(dir);
            fail("%s/%s is not named update_db_<old>_<new>.sql", folder.c_str(), name.c_str());
        }
        if (to != from + 1)
        {
            closedir(dir);
            fail("%s: an update script goes from one version to the next", name.c_str());
        }
        scripts[from] = joinPath(folder, name);
    }
    closedir(dir);
    return scripts;
}

} // namespace

static int run(int argc, char** argv)
{
    setToolName("dadez_seeddb");
    const Arguments args(argc, argv);
    OutputList outputs(args.require("root"), args.require("list"));
    const std::string out = args.require("out");
    const std::string target = outputs.absolute(out);
    const std::string building = target + ".building";
    if (args.positional.empty())
        fail("no SQL sources given");
    const std::map<int, std::string> updates = findUpdateScripts(args.require("scripts"));

    makeParentFolders(building);
    std::remove(building.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(building.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        fail("cannot create %s", building.c_str());
    }
    // A build step: no need to wait for the disk after every statement.
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
    for (const std::string& source : args.positional)
        runScript(db, source);
    int version = databaseVersion(db);
    if (version < 0)
        fail("the SQL sources set no DatabaseVersion row in Settings");
    if (!updates.empty() && updates.begin()->first != version)
    {
        fail("the first update script starts at version %d, the sources make version %d", updates.begin()->first,
             version);
    }
    for (const auto& [from, script] : updates)
    {
        if (from != version)
            fail("no update script from version %d", version);
        runScript(db, script);
        version = databaseVersion(db);
        if (version != from + 1)
            fail("%s leaves DatabaseVersion at %d instead of %d", script.c_str(), version, from + 1);
        std::vector<uint8_t> bytes;
        readBinaryFile(script, bytes);
        const std::string copy
            = joinPath(out.substr(0, out.size() - baseName(out).size()), "UpdateScripts/" + baseName(script));
        outputs.add(copy);
        writeFile(outputs.absolute(copy), bytes);
    }
    sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (std::rename(building.c_str(), target.c_str()) != 0)
        fail("cannot move %s into place", building.c_str());
    outputs.add(out);
    outputs.save();
    std::printf("dadez_seeddb: %s at version %d\n", out.c_str(), version);
    return 0;
}

int main(int argc, char** argv)
{
    return DadezTools::guardedMain(argc, argv, run);
}
