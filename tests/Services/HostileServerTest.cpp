// A hostile content server played against the game's real download path: the shell's content-pack
// client asks a fault server for its catalogue and downloads what it lists. Every row of the table
// is one attack (file names that reach the download folder itself or beyond, a link, bodies larger
// than listed or announced, truncated, dripping, a wrong digest, an error status, a redirect to
// another host); each must leave the player's data folder and database exactly as they were, and
// say in the log what was refused. Update scripts that try to leave their savepoint, attach another
// file or change the database's settings are refused whole, the database byte for byte as before.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "ContentDownloads.h"
#include "DadezGame_Linux.h"
#include "Flow/FlowTestSupport.h"
#include "Flow/MessageID.h"
#include "IO/DatabaseManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "assets/Digests.h"

using namespace Dadez;
using namespace TestServers;
namespace fs = std::filesystem;

namespace
{
// The one key under which the database manager holds the player's database here. SetUp opens with
// it, both tests fetch the handle with it and TearDown closes with it, so the three must agree.
constexpr int kPlayerKey = 1000;

// Builds the archive on disk and hands back its bytes, because the fault server serves bodies from
// memory. The file is read into the result before the temporary folder goes out of scope.
std::string zipBytes(const std::vector<ZipEntry>& entries)
{
    TempFolder folder;
    writeZip(folder.path() / "a.zip", entries);
    return readFile(folder.path() / "a.zip");
}

// Every file and folder below the folder (links as links), with its content.
std::map<std::string, std::string> treeOf(const fs::path& folder)
{
    // A sorted map, so two walks of the same folder compare equal whatever order the file system
    // lists its entries in.
    std::map<std::string, std::string> tree;
    // The iterator does not descend into linked folders by default. What lies behind a link is
    // therefore not part of this tree, and a folder outside needs a treeOf() of its own.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string name = fs::relative(it->path(), folder).string();
        // The link test has to come first: is_regular_file() follows links, so a link to a file
        // would otherwise be recorded as that file's content and a swapped link could go
        // unnoticed.
        if (it->is_symlink())
            tree[name] = "<link " + fs::read_symlink(it->path()).string() + ">";
        else
            tree[name] = it->is_regular_file() ? readFile(it->path()) : "<dir>";
    }
    return tree;
}

// Every table's rows, in a stable order.
std::string dumpOf(sqlite3* database)
{
    std::vector<std::string> tables;
    // SQLite takes a plain function pointer, so the lambda captures nothing and gets its output
    // vector through the void pointer. Returning anything but 0 would stop the query early.
    sqlite3_exec(
        database, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name",
        [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
            return 0;
        },
        &tables, nullptr);
    std::string dump;
    for (const std::string& table : tables)
    {
        dump += "[" + table + "]\n";
        // The table name is quoted so that unusual names still form a valid query, and ORDER BY 1
        // sorts by the first column whatever it is called.
        const std::string query = "SELECT * FROM \"" + table + "\" ORDER BY 1";
        sqlite3_exec(
            database, query.c_str(),
            [](void* out, int columns, char** values, char**) {
                // SQLite passes a null pointer for an SQL NULL, which append() must not be given.
                // A row holding 1 and NULL becomes "1|NULL|" and a line break.
                for (int i = 0; i < columns; ++i)
                    static_cast<std::string*>(out)->append(values[i] != nullptr ? values[i] : "NULL").push_back('|');
                static_cast<std::string*>(out)->push_back('\n');
                return 0;
            },
            &dump, nullptr);
    }
    return dump;
}

// One row of the attack table. The rows are filled in by position, so a field that is added or
// moved here shifts the values of every row below.
struct Attack
{
    const char* what;
    // Ties the row together: it is the asset listed in the catalogue, the last part of the
    // download address and a piece of the expected log line.
    std::string assetName;
    std::string fileName;
    // Served by the default route; the fault routes (named by the asset) ignore it.
    std::string body;
    // The size the catalogue claims, published as both the packed and the unpacked size. It need
    // not match the body, which is how a body larger than listed is staged.
    uint64_t listedSize;
    bool wrongDigest = false;
    // Whether the download starts at all (names are refused when the catalogue arrives).
    bool downloads = true;
    // Pieces of one log line that says what was refused.
    std::vector<std::string> logged;
};

// Gives each test a fresh copy of the built database, opened under the player's key. The game
// itself runs only after startGame(), so a test can also work on the database alone.
class HostileServerTest : public LoopbackServicesTest
{
protected:
    void SetUp() override
    {
        LoopbackServicesTest::SetUp();
        Orvel::ScreenManager::reset();
        mData = fs::path(mDataHome.dataFolder());
        fs::create_directories(mData);
        const fs::path seed = fs::path(DADEZ_BUILD_DIR) / "Content/Dadez/Data/danto.db";
        ASSERT_TRUE(fs::exists(seed)) << seed;
        // The tests work on a copy, so nothing they do reaches the seed in the build folder. A
        // missing seed fails the assertion above and the test body is not run.
        fs::copy_file(seed, mData / "danto.db");
        ASSERT_TRUE(Orvel::DatabaseManager::openDatabase((mData / "danto.db").string(), kPlayerKey));
    }

    // Takes things down in the reverse order of their making: the recorder, then the game root,
    // then the database, and the base fixture last.
    void TearDown() override
    {
        mRecorder.reset();
        mRoot.reset();
        Orvel::DatabaseManager::closeDatabase(kPlayerKey);
        Orvel::ScreenManager::reset();
        LoopbackServicesTest::TearDown();
    }

    // Serves a catalogue with exactly one entry, and the body under that entry's download address.
    // Serving the next attack's catalogue replaces the listing, as the address stays the same.
    void publishCatalogue(FaultServer& server, const Attack& attack)
    {
        // For a wrong digest the hash is taken over the body plus one letter. It is thus a
        // well-formed SHA-256 that simply belongs to other bytes, and only the comparison can
        // fail.
        nlohmann::json entry = {{"asset", attack.assetName},
                                {"assetVersion", "1.0"},
                                {"archive", true},
                                {"fileName", attack.fileName},
                                {"fileSize", attack.listedSize},
                                {"fileSizeUncompressed", attack.listedSize},
                                {"sha256", Services::sha256Hex(attack.wrongDigest ? attack.body + "x" : attack.body)}};
        server.serve(std::string("/drav/api/listassets/") + IAPAssetManager::kAppName,
                     nlohmann::json{{"result", {{"data", {entry}}}}}.dump());
        server.serve(std::string("/drav/api/downloadasset/") + IAPAssetManager::kAppName + "/" + attack.assetName,
                     attack.body);
    }

    // A fresh game root whose pack client talks to the server.
    void startGame(const std::string& base)
    {
        // The previous row's recorder and root go first, so two games never exist side by side,
        // and the settings file is in place before the new root is constructed. The loopback
        // permission is needed because the test server speaks plain http.
        mRecorder.reset();
        mRoot.reset();
        writeFile(mData / "settings.json", R"({"contentServer": ")" + base + R"(/drav/api/", "allowLoopbackHttp": true})");
        mRoot = std::make_unique<DadezGame_Linux>();
        mRecorder = std::make_unique<FlowTest::MessageRecorder>();
        // A server that drips fewer than 100 bytes a second for a second is given up on.
        Services::EasyURLCopy::sharedCopier().setHttpSettings(loopbackSettings());
        Services::EasyURLDownloader::sharedDownloader().setHttpSettings(loopbackSettings());
    }

    // Declared before the root and the recorder, so it is destroyed after them.
    FlowTest::TempDataHome mDataHome;
    fs::path mData;
    // Stays null until startGame(). The update script test never calls that, and resetting a null
    // pointer in TearDown() does nothing.
    std::unique_ptr<DadezGame_Linux> mRoot;
    std::unique_ptr<FlowTest::MessageRecorder> mRecorder;
};
} // namespace

TEST_F(HostileServerTest, NoAttackChangesThePlayersDataFolderOrDatabase)
{
    FaultServer server;
    TempFolder outside;
    // A marker outside the game's folders: an escape that overwrites, deletes or adds something
    // there shows up when this folder's tree is compared.
    writeFile(outside.path() / "precious.txt", "not the game's");
    // What the player already has: downloaded packs, the level of the week, a voice-over.
    const fs::path drav = mData / "DRAV";
    writeFile(drav / "iapassets/Content/Dadez/Levels/pack2_level1.xml", "<Level owned='yes'/>");
    writeFile(drav / "LevelOfTheWeek/Content/Dadez/Levels/lotw_1.xml", "<Level week='1'/>");
    writeFile(drav / "Content/Dadez/Sounds/vo.ogg", "voice");
    // A link inside the download folder that leads out of it. The row with "outlink/pack.zip" has
    // no dots and is not absolute, so only a check of the links on the way can refuse it.
    fs::create_directory_symlink(outside.path(), drav / "iapassets/outlink");

    // An ordinary pack. Rows that use it with its true size and digest can only be refused for the
    // file name.
    const std::string archive = zipBytes({{"Content/Dadez/Levels/pack9_level1.xml", "<Level/>"}});
    // Listed with its true size and digest, so the transfer itself succeeds and the refusal has to
    // come from looking at the entries.
    const std::string linkArchive = zipBytes({{"Content/Dadez/Levels/evil", "/etc/passwd", true}});
    // 300 letters plus ".zip" make 304 characters, above the 255 bytes that common Linux file
    // systems allow for one name.
    const std::string longName = std::string(300, 'n') + ".zip";
    // After the body come the listed size, the wrong-digest flag, whether a download starts, and
    // the log pieces. The six file name rows start none. Names such as "." are expected with their
    // quotes, since a bare dot would match almost any log line.
    const std::vector<Attack> attacks = {
        {"file name .", "dot", ".", archive, archive.size(), false, false, {"\"dot\" refused", "\".\""}},
        {"file name ..", "dotdot", "..", archive, archive.size(), false, false, {"\"dotdot\" refused", "\"..\""}},
        {"absolute file name", "abs", outside.path().string() + "/abs.zip", archive, archive.size(), false, false,
         {"\"abs\" refused", "absolute"}},
        {"file name a/../../b", "climb", "a/../../b.zip", archive, archive.size(), false, false,
         {"\"climb\" refused", "a/../../b.zip"}},
        {"file name through a link", "linked", "outlink/pack.zip", archive, archive.size(), false, false,
         {"\"linked\" refused", "link"}},
        {"over-long file name", "long", longName, archive, archive.size(), false, false, {"\"long\" refused", "too long"}},
        {"archive with a link entry", "linkentry", "linkentry.zip", linkArchive, linkArchive.size(), false, true,
         {"linkentry", "is a link"}},
        {"body larger than announced", "oversize", "oversize.zip", archive, 1000, false, true,
         {"oversize", "larger than 1000 bytes"}},
        {"endless body without a length", "endless", "endless.zip", archive, 1000, false, true,
         {"endless", "larger than 1000 bytes"}},
        {"truncated body", "truncated", "truncated.zip", archive, 1000, false, true, {"truncated", "failed"}},
        {"slow drip", "drip", "drip.zip", archive, 100, false, true, {"drip", "failed"}},
        {"wrong digest", "digest", "digest.zip", archive, archive.size(), true, true, {"digest", "does not match"}},
        {"status 500", "error500", "error500.zip", archive, 1000, false, true, {"error500", "status 500"}},
        {"redirect to another host", "elsewhere", "elsewhere.zip", archive, 1000, false, true,
         {"elsewhere", "redirect to a refused address", "192.0.2.1"}},
    };

    for (const Attack& attack : attacks)
    {
        SCOPED_TRACE(attack.what);
        publishCatalogue(server, attack);
        startGame(server.baseURL());
        // The snapshots are taken after startGame(), which itself writes settings.json into this
        // folder. Taken earlier, they would differ for a reason that has nothing to do with the
        // attack.
        const auto treeBefore = treeOf(mData);
        const auto outsideBefore = treeOf(outside.path());
        const std::string dumpBefore = dumpOf(Orvel::DatabaseManager::getDatabase(kPlayerKey));

        // From here until the captured text is fetched, results are only stored in variables. A
        // fatal assertion in between would leave the capture open, and googletest allows just one
        // at a time.
        testing::internal::CaptureStderr();
        sendPlatformMessage(MID_RequestPackContentCatalog);
        // The catalogue has to be answered on every row, also where its only entry is refused: a
        // bad entry must not leave the game waiting.
        const bool answered = pumpUntil([&] { return mRecorder->find(MID_NotifyPackContentAvailability) != nullptr; });
        sendPlatformMessage(MID_RequestDownloadPackContent);
        // A started download must end with the failure message. Where none may start there is no
        // message to wait for, so the loop is pumped for a bounded while with a condition that
        // never holds, giving a wrongly started download the chance to leave traces.
        const bool ended = attack.downloads
                               ? pumpUntil([&] { return mRecorder->find(MID_NotifyPackContentDownloadFailed) != nullptr; })
                               : !pumpUntil([] { return false; }, 10);
        // An installed message counts only on rows that download. For the refused names the tree,
        // the database and the log decide.
        const bool installed = mRecorder->find(MID_NotifyPackContentInstalled) != nullptr && attack.downloads;
        // The game is destroyed before the capture ends and the trees are compared, so what its
        // shutdown logs or writes is examined as well.
        mRecorder.reset();
        mRoot.reset();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(answered);
        EXPECT_TRUE(ended);
        EXPECT_FALSE(installed);

        EXPECT_EQ(treeOf(mData), treeBefore);
        EXPECT_EQ(treeOf(outside.path()), outsideBefore);
        EXPECT_EQ(dumpOf(Orvel::DatabaseManager::getDatabase(kPlayerKey)), dumpBefore);
        int matching = 0;
        for (size_t start = 0; start < log.size();)
        {
            size_t end = log.find('\n', start);
            end = end == std::string::npos ? log.size() : end;
            const std::string line = log.substr(start, end - start);
            // The pieces must all stand in the same line, otherwise words from unrelated messages
            // could add up to a match.
            bool all = true;
            for (const std::string& piece : attack.logged)
                all = all && line.find(piece) != std::string::npos;
            matching += all ? 1 : 0;
            // Steps over the line break. With "a\nb" the lines start at 0 and 2; the last has no
            // break, so its end is the size 3 and the next start, 4, ends the loop.
            start = end + 1;
        }
        EXPECT_GE(matching, 1) << "a log line says what was refused:\n" << log;
    }
}

TEST_F(HostileServerTest, UpdateScriptsThatLeaveTheirBoundsAreRefusedWhole)
{
    TempFolder elsewhere;
    const fs::path other = elsewhere.path() / "other.db";
    {
        // The database is closed again before its bytes are read below, so the copy to compare
        // with is the finished file.
        sqlite3* database = nullptr;
        sqlite3_open(other.c_str(), &database);
        sqlite3_exec(database, "CREATE TABLE Victim(x); INSERT INTO Victim VALUES(1);", nullptr, nullptr, nullptr);
        sqlite3_close(database);
    }
    const std::string otherBytes = readFile(other);
    struct Script
    {
        const char* what;
        std::string text;
        const char* why;
    };
    // The deletes are there to leave a visible trace if part of a script were kept. In the
    // conflict row, OR ROLLBACK makes SQLite undo the whole surrounding transaction, so a runner
    // that carried on would execute the last DELETE with no savepoint around it.
    const std::vector<Script> scripts = {
        {"RELEASE first", "RELEASE confined_update; RELEASE downloaded_update; DELETE FROM LevelInfo;",
         "transaction control"},
        {"ATTACH", "DELETE FROM LevelInfo; ATTACH DATABASE '" + other.string() + "' AS other; DROP TABLE other.Victim;",
         "ATTACH"},
        {"PRAGMA writable_schema", "DELETE FROM LevelInfo; PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql='x';",
         "PRAGMA"},
        {"COMMIT mid-script", "DELETE FROM LevelInfo; COMMIT; DELETE FROM PlayerData;", "transaction control"},
        {"a conflict that rolls back", "CREATE TABLE Once(x UNIQUE); INSERT INTO Once VALUES(1); "
                                       "INSERT OR ROLLBACK INTO Once VALUES(1); DELETE FROM LevelInfo;",
         "UNIQUE"},
        {"loading an extension", "DELETE FROM LevelInfo; SELECT load_extension('" + other.string() + "');",
         "loading an extension"},
    };
    // The handle is fetched once and used after every script, so running a script must not close
    // and reopen the player's database.
    sqlite3* database = Orvel::DatabaseManager::getDatabase(kPlayerKey);
    ASSERT_NE(database, nullptr);
    // With an empty LevelInfo the deletes would change nothing and the comparisons below would
    // pass without proving anything.
    ASSERT_GT(Orvel::DatabaseManager::sumColAsInt(kPlayerKey, "SELECT COUNT(*) FROM LevelInfo"), 0);
    for (const Script& script : scripts)
    {
        SCOPED_TRACE(script.what);
        const std::string bytes = readFile(mData / "danto.db");
        const std::string dump = dumpOf(database);
        writeFile(elsewhere.path() / "updateScript.sql", script.text);
        testing::internal::CaptureStderr();
        const bool ran = runDownloadedUpdateScript(kPlayerKey, elsewhere.path() / "updateScript.sql", mData / "danto.db");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ran);
        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files. The
        // bytes show what reached the disk, while the dump below shows what the open connection
        // sees.
        EXPECT_TRUE(readFile(mData / "danto.db") == bytes) << "the database file changed";
        EXPECT_EQ(dumpOf(database), dump);
        // SQLite reports 0 here while a transaction or an outer savepoint is open, so 1 means that
        // the script's savepoints are gone too.
        EXPECT_EQ(sqlite3_get_autocommit(database), 1) << "no transaction is left open";
        EXPECT_TRUE(readFile(other) == otherBytes) << "the other database changed";
        EXPECT_EQ(logLinesWithAll(log, {"updateScript.sql", "refused", script.why, "nothing of it is kept"}), 1) << log;
    }
    // Each refused script left its dated backup beside the database.
    int backups = 0;
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. Six scripts need six files, so backups made in quick succession must not
    // overwrite each other.
    for (const auto& entry : fs::directory_iterator(mData))
        backups += entry.path().filename().string().rfind("danto.backup-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(backups, static_cast<int>(scripts.size()));
}
