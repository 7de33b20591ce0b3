// The shell's content clients as the game meets them: with no content server the download messages
// get their offline answers; with a server (nginx over a published folder) the pack catalogue request
// answers the pack's size, the download request starts the download, and the pack arrives unpacked,
// mounted, its catalogue saved and the installed message sent. Update scripts that arrive with content
// run after a dated backup, inside one savepoint, and leave the database as it was when they fail.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "ContentDownloads.h"
#include "DadezGame_Linux.h"
#include "Flow/FlowTestSupport.h"
#include "Flow/MessageID.h"
#include "IO/DatabaseManager.h"
#include "IO/ZipUtilities.h"
#include "ScreenManagement/ScreenManager.h"
#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "assets/Digests.h"
#include "assets/EasyReachability.h"
#include "assets/EasyURLCopy.h"

#include <mutex>
#include <thread>

using namespace Dadez;
using namespace TestServers;
namespace fs = std::filesystem;

namespace
{
// Publishes a catalogue with a single archive, pack2, and the archive's bytes at its download
// address. The digest is always the right one; the test that needs a wrong one edits the catalogue
// file afterwards.
void publishPack(const fs::path& site, const std::string& archive)
{
    nlohmann::json entry = {{"asset", "pack2"},         {"assetVersion", "1.0"}, {"archive", true},
                            {"fileName", "pack2.zip"},   {"fileSize", archive.size()},
                            {"fileSizeUncompressed", archive.size()}, {"sha256", Services::sha256Hex(archive)}};
    // The braces around entry make "data" an array of one, the shape that holds a list of assets
    // and that a later test indexes with [0].
    writeFile(site / "drav/api/listassets" / IAPAssetManager::kAppName,
              nlohmann::json{{"result", {{"data", {entry}}}}}.dump());
    writeFile(site / "drav/api/downloadasset" / IAPAssetManager::kAppName / "pack2", archive);
}

// A small pack with one level and the given update script. It is written to disk and read back, as
// the catalogue needs its size and digest.
std::string packArchive(const std::string& script)
{
    TempFolder folder;
    writeZip(folder.path() / "pack2.zip", {{"Content/Dadez/Levels/pack2_level1.xml", "<Level/>"},
                                           {"Content/Dadez/Data/updateScript.sql", script}});
    return readFile(folder.path() / "pack2.zip");
}

// The game is not made in SetUp, because its settings hold the address of a server that each test
// starts for itself. A test calls makeRoot once that address is known.
class ContentDownloadsTest : public LoopbackServicesTest
{
protected:
    void SetUp() override
    {
        LoopbackServicesTest::SetUp();
        Orvel::ScreenManager::reset();
    }
    // The recorder goes before the game. A server that a test keeps as a local variable is already
    // gone by now, so the game is taken down without it.
    void TearDown() override
    {
        mRecorder.reset();
        mRoot.reset();
        Orvel::ScreenManager::reset();
        LoopbackServicesTest::TearDown();
    }

    // Settings must be on disk before the game is constructed. An empty text writes no file, which
    // leaves the game without a content server. The recorder comes after the game, so messages
    // sent during construction are not in it.
    void makeRoot(const std::string& settings)
    {
        if (!settings.empty())
            writeFile(fs::path(mDataHome.dataFolder()) / "settings.json", settings);
        mRoot = std::make_unique<DadezGame_Linux>();
        mRecorder = std::make_unique<FlowTest::MessageRecorder>();
    }

    FlowTest::TempDataHome mDataHome;
    std::unique_ptr<DadezGame_Linux> mRoot;
    std::unique_ptr<FlowTest::MessageRecorder> mRecorder;
};
} // namespace

TEST_F(ContentDownloadsTest, WithoutAServerTheGameStaysOffline)
{
    makeRoot("");
    EXPECT_FALSE(mRoot->responder().contentDownloads().online());
    // The refusal is expected straight from the send, with no pumping, and no DRAV folder may be
    // created on the way.
    sendPlatformMessage(MID_RequestDownloadPackContent);
    EXPECT_NE(mRecorder->find(MID_NotifyPackContentDownloadFailed), nullptr);
    EXPECT_FALSE(fs::exists(fs::path(mDataHome.dataFolder()) / "DRAV"));
}

TEST_F(ContentDownloadsTest, APackArrivesFromTheServerAndIsInstalled)
{
    TempFolder site;
    const std::string archive = packArchive("CREATE TABLE IF NOT EXISTS PackTwo(x INTEGER);");
    publishPack(site.path(), archive);
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    makeRoot(R"({"contentServer": ")" + nginx.baseURL() + R"(/drav/api/", "allowLoopbackHttp": true})");
    ASSERT_TRUE(mRoot->responder().contentDownloads().online());

    sendPlatformMessage(MID_RequestPackContentCatalog);
    ASSERT_TRUE(pumpUntil([&] { return mRecorder->find(MID_NotifyPackContentAvailability) != nullptr; }));
    const Orvel::Message* availability = mRecorder->find(MID_NotifyPackContentAvailability);
    EXPECT_EQ(availability->getValueForKey("isDownloadAvailable")->asInt(), 1);
    // The size is reported in MiB as a float, so it is compared with a tolerance: an archive of
    // 524288 bytes would be reported as 0.5.
    EXPECT_NEAR(availability->getValueForKey("downloadSize")->asFloat(), archive.size() / 1048576.0, 1e-6);
    // The catalogue request only tells that the pack is there. Installing it takes the separate
    // download request below.
    EXPECT_EQ(mRecorder->find(MID_NotifyPackContentInstalled), nullptr);

    sendPlatformMessage(MID_RequestDownloadPackContent);
    EXPECT_NE(mRecorder->find(MID_NotifyPackContentDownloadStarted), nullptr);
    // Waits for success or failure, so that a failed download ends the wait at once; the next
    // check then demands success.
    ASSERT_TRUE(pumpUntil([&] {
        return mRecorder->find(MID_NotifyPackContentInstalled) != nullptr ||
               mRecorder->find(MID_NotifyPackContentDownloadFailed) != nullptr;
    }));
    ASSERT_NE(mRecorder->find(MID_NotifyPackContentInstalled), nullptr);
    const fs::path home = fs::path(mDataHome.dataFolder()) / "DRAV/iapassets";
    EXPECT_EQ(readFile(home / "Content/Dadez/Levels/pack2_level1.xml"), "<Level/>");
    // Of the archive only the content stays: the zip goes after unpacking and the update script
    // after its turn, so neither is found by a later launch.
    EXPECT_FALSE(fs::exists(home / "pack2.zip"));
    EXPECT_FALSE(fs::exists(home / "Content/Dadez/Data/updateScript.sql"));
    // The catalogue remembers the pack as installed across launches.
    Services::QLAAssetManager restored(home, IAPAssetManager::kAppName, "ge", "HQ", "1.0", "iphone", "0640x0960");
    ASSERT_TRUE(restored.restoreLocalAssetCatalogStateFromFileAtPath(home / "vexleriapLocalDravCatalog.plist"));
    EXPECT_TRUE(restored.assetNamed("pack2")->isInstalled);
}

TEST_F(ContentDownloadsTest, UpdateScriptsRunAfterABackupAndRollBackWhole)
{
    TempFolder folder;
    const fs::path database = folder.path() / "danto.db";
    constexpr int kKey = 4711;
    {
        // The database is made and closed through sqlite3 itself, so the manager opens a finished
        // file with no other connection on it.
        sqlite3* db = nullptr;
        sqlite3_open(database.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE PlayerData(EventName TEXT, EventValue INTEGER);"
                         "INSERT INTO PlayerData VALUES('Stars', 12);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(database.string(), kKey));
    // Sums over the single Stars row, so the result is the row's value, 12 at the start.
    auto stars = [&] {
        return Orvel::DatabaseManager::sumColAsInt(kKey, "SELECT EventValue FROM PlayerData WHERE EventName='Stars'");
    };

    // The first statement works and sets 99, the second fails on the missing table. Reading 12
    // afterwards shows that the first was undone as well.
    writeFile(folder.path() / "bad.sql", "UPDATE PlayerData SET EventValue=99; INSERT INTO NoSuchTable VALUES(1);");
    EXPECT_FALSE(runDownloadedUpdateScript(kKey, folder.path() / "bad.sql", database));
    EXPECT_EQ(stars(), 12);

    // Adds to the value rather than setting it, so 13 also shows that this script ran once and
    // started from the restored 12.
    writeFile(folder.path() / "good.sql", "UPDATE PlayerData SET EventValue=EventValue+1;");
    EXPECT_TRUE(runDownloadedUpdateScript(kKey, folder.path() / "good.sql", database));
    EXPECT_EQ(stars(), 13);
    // Each run makes its backup before the script, so the failed one counts too: two runs, two
    // files. They follow each other closely, so their names must differ even then, or the second
    // would replace the first and the count would be 1.
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.path().filename().string().rfind("danto.backup-", 0) == 0)
            ++backups;
    EXPECT_EQ(backups, 2);
    Orvel::DatabaseManager::closeDatabase(kKey);
}

TEST_F(ContentDownloadsTest, PackDownloadsWaitWhileTheGameIsAwayAndGoOnWhenItIsBack)
{
    TempFolder site;
    publishPack(site.path(), packArchive("CREATE TABLE IF NOT EXISTS PackTwo(x INTEGER);"));
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    makeRoot(R"({"contentServer": ")" + nginx.baseURL() + R"(/drav/api/", "allowLoopbackHttp": true})");
    sendPlatformMessage(MID_RequestPackContentCatalog);
    ASSERT_TRUE(pumpUntil([&] { return mRecorder->find(MID_NotifyPackContentAvailability) != nullptr; }));

    // The game goes away before the download is requested, so the request itself has to be held
    // back, not a transfer already under way.
    mRoot->lifecycle().handle(LifecycleEvent::WillResignActive);
    sendPlatformMessage(MID_RequestDownloadPackContent);
    // The condition never holds, so the pump runs for its whole bound and gives a wrongly started
    // download the time to finish.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(mRecorder->find(MID_NotifyPackContentInstalled), nullptr) << "nothing moves while the game is away";
    // The request is not sent again: the one made while the game was away must be carried out on
    // its return.
    mRoot->lifecycle().handle(LifecycleEvent::DidBecomeActive);
    ASSERT_TRUE(pumpUntil([&] { return mRecorder->find(MID_NotifyPackContentInstalled) != nullptr; }));
}

TEST_F(ContentDownloadsTest, APacksArchiveDescriptionIsAppliedAndNotLeftBehind)
{
    TempFolder site;
    TempFolder folder;
    // packArchive() has no place for a description, so this archive is put together here, with
    // archive_desc.xml at its root beside the content.
    writeZip(folder.path() / "pack2.zip", {{"Content/Dadez/Levels/pack2_level1.xml", "<Level/>"},
                                           {"archive_desc.xml", "<ArchiveDescription/>"}});
    const std::string archive = readFile(folder.path() / "pack2.zip");
    publishPack(site.path(), archive);
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    makeRoot(R"({"contentServer": ")" + nginx.baseURL() + R"(/drav/api/", "allowLoopbackHttp": true})");
    sendPlatformMessage(MID_RequestPackContentCatalog);
    ASSERT_TRUE(pumpUntil([&] { return mRecorder->find(MID_NotifyPackContentAvailability) != nullptr; }));
    sendPlatformMessage(MID_RequestDownloadPackContent);
    ASSERT_TRUE(pumpUntil([&] {
        return mRecorder->find(MID_NotifyPackContentInstalled) != nullptr ||
               mRecorder->find(MID_NotifyPackContentDownloadFailed) != nullptr;
    }));
    ASSERT_NE(mRecorder->find(MID_NotifyPackContentInstalled), nullptr);
    const fs::path home = fs::path(mDataHome.dataFolder()) / "DRAV/iapassets";
    EXPECT_EQ(readFile(home / "Content/Dadez/Levels/pack2_level1.xml"), "<Level/>");
    // The description was taken up under the pack's name and read (and then deleted).
    EXPECT_FALSE(fs::exists(home / "archive_desc.xml"));
    // The path is static and so outlives the pack's client. It must point at the pack's Content
    // folder, not at the folder above it, where the archive was unpacked.
    EXPECT_EQ(fs::path(Orvel::ZipUtilities::mUserStoreBasePath), home / "Content");
}

namespace
{
// No host answers; the threads that asked are remembered.
class UnreachableRecordingThreads : public Services::ReachabilityFlagsSource
{
public:
    // Called from whichever thread asks, hence the lock. The answer is a set of flags with none
    // set, which is a definite "not reachable" and not the empty optional.
    std::optional<uint32_t> flagsForHost(const std::string&) override
    {
        std::lock_guard lock(mMutex);
        mThreads.push_back(std::this_thread::get_id());
        return 0u;
    }
    // Lookups by address are not recorded, since the test is about looking up names.
    std::optional<uint32_t> flagsForAddress(const sockaddr_in&) override { return 0u; }
    // Returns a copy made under the lock, so the test can go through it while a worker may still
    // be adding to the list.
    std::vector<std::thread::id> threads()
    {
        std::lock_guard lock(mMutex);
        return mThreads;
    }

private:
    std::mutex mMutex;
    std::vector<std::thread::id> mThreads;
};
} // namespace

TEST_F(ContentDownloadsTest, ANamedServerIsLookedUpOnlyOffTheGameThread)
{
    auto source = std::make_shared<UnreachableRecordingThreads>();
    // Set before the game is made, so that a lookup made during construction would be recorded as
    // well. The test keeps its own shared pointer to read the threads later.
    Services::EasyReachability::sharedReachability().setFlagsSource(source);
    // Names under .invalid are reserved and never resolve, so the test cannot reach a real server.
    // The connectivity setting gives the game a Wi-Fi status without a lookup.
    makeRoot(R"({"contentServer": "https://content.invalid/drav/api/", "connectivity": "wifi"})");
    ASSERT_TRUE(mRoot->responder().contentDownloads().online());
    mRoot->responder().pollReachability();

    // The game thread takes the platform's Wi-Fi status and asks for the catalogue; the transfer's
    // worker finds the host unreachable and the request ends there.
    sendPlatformMessage(MID_RequestPackContentCatalog);
    // Both conditions are needed: the downloader has nothing pending before the request reaches it
    // too, so a recorded lookup must show that the request got that far.
    ASSERT_TRUE(pumpUntil([&] {
        return !source->threads().empty() && Services::EasyURLDownloader::sharedDownloader().pending() == 0;
    }));
    EXPECT_EQ(mRecorder->find(MID_NotifyPackContentInstalled), nullptr);
    const std::vector<std::thread::id> threads = source->threads();
    // With an empty list the count below would be 0 without any lookup having been made.
    ASSERT_FALSE(threads.empty());
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0);
}

// A pack can be refused for its digest or for what is inside it. In both cases its update script
// must never run, and the player database must keep its very bytes.
TEST_F(ContentDownloadsTest, ARefusedPackLeavesThePlayerDatabaseAsItWas)
{
    const fs::path seed = fs::path(DADEZ_BUILD_DIR) / "Content/Dadez/Data/danto.db";
    ASSERT_TRUE(fs::exists(seed)) << seed;
    // The script would succeed if it ran and would leave a row with a name of its own, so even one
    // run can be found by a count.
    const std::string script =
        "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('RefusedPackRan', 1, '');";
    struct Case
    {
        const char* name;
        std::vector<ZipEntry> entries;
        bool wrongDigest;
    };
    // The first archive is sound and only listed with a wrong digest. The second has the right
    // digest, so it passes that check and must be refused for the entry that climbs out with "..".
    const Case cases[] = {
        {"wrong sha256", {{"Content/Dadez/Data/updateScript.sql", script}}, true},
        {"entry outside its folder",
         {{"Content/Dadez/Data/updateScript.sql", script}, {"../outside.txt", "out"}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each round has its own data home, database and game, so nothing from the first case can
        // hide or cause a result in the second.
        FlowTest::TempDataHome home;
        const fs::path database = fs::path(home.dataFolder()) / "danto.db";
        // copy_file does not create missing folders, so the data folder has to exist first.
        fs::create_directories(home.dataFolder());
        fs::copy_file(seed, database);
        constexpr int kPlayerKey = 1000;
        ASSERT_TRUE(Orvel::DatabaseManager::openDatabase(database.string(), kPlayerKey));
        TempFolder site;
        TempFolder zipFolder;
        writeZip(zipFolder.path() / "pack2.zip", c.entries);
        const std::string archive = readFile(zipFolder.path() / "pack2.zip");
        publishPack(site.path(), archive);
        // The published catalogue is changed before the server starts. Only the digest differs, so
        // a check of the size alone would let the archive through.
        if (c.wrongDigest)
        {
            nlohmann::json catalogue =
                nlohmann::json::parse(readFile(site.path() / "drav/api/listassets" / IAPAssetManager::kAppName));
            catalogue["result"]["data"][0]["sha256"] = Services::sha256Hex(archive + "x");
            writeFile(site.path() / "drav/api/listassets" / IAPAssetManager::kAppName, catalogue.dump());
        }
        NginxServer nginx(site.path());
        ASSERT_TRUE(nginx.running());
        writeFile(fs::path(home.dataFolder()) / "settings.json",
                  R"({"contentServer": ")" + nginx.baseURL() + R"(/drav/api/", "allowLoopbackHttp": true})");
        // makeRoot is not used here, because it would write the settings into the fixture's data
        // home and not into this round's.
        mRoot = std::make_unique<DadezGame_Linux>();
        mRecorder = std::make_unique<FlowTest::MessageRecorder>();
        sendPlatformMessage(MID_RequestPackContentCatalog);
        ASSERT_TRUE(pumpUntil([&] { return mRecorder->find(MID_NotifyPackContentAvailability) != nullptr; }));

        // Taken after the catalogue's answer and just before the download, so that what the game
        // writes while starting does not count as a change.
        const int rows = Orvel::DatabaseManager::sumColAsInt(kPlayerKey, "SELECT COUNT(*) FROM PlayerData");
        const std::string bytes = readFile(database);
        sendPlatformMessage(MID_RequestDownloadPackContent);
        ASSERT_TRUE(pumpUntil([&] {
            return mRecorder->find(MID_NotifyPackContentInstalled) != nullptr ||
                   mRecorder->find(MID_NotifyPackContentDownloadFailed) != nullptr;
        }));
        EXPECT_NE(mRecorder->find(MID_NotifyPackContentDownloadFailed), nullptr);
        EXPECT_EQ(mRecorder->find(MID_NotifyPackContentInstalled), nullptr);
        // Three checks, each wider than the one before: the script's own row, the number of rows,
        // and the whole file, which would also show a changed value in an existing row.
        EXPECT_EQ(Orvel::DatabaseManager::sumColAsInt(kPlayerKey,
                                                      "SELECT COUNT(*) FROM PlayerData WHERE EventName='RefusedPackRan'"),
                  0);
        EXPECT_EQ(Orvel::DatabaseManager::sumColAsInt(kPlayerKey, "SELECT COUNT(*) FROM PlayerData"), rows);
        EXPECT_EQ(readFile(database), bytes);
        // A backup is made before a script runs, so finding none shows that the refusal came
        // before that step was reached.
        for (const auto& entry : fs::directory_iterator(home.dataFolder()))
            EXPECT_EQ(entry.path().filename().string().find(".backup-"), std::string::npos) << entry.path();
        // The pack unpacks in DRAV/iapassets, so "../outside.txt" would land in DRAV itself.
        EXPECT_FALSE(fs::exists(fs::path(home.dataFolder()) / "DRAV/outside.txt"));

        // Done here and not left to TearDown: the game must be gone before its database is closed
        // and before this round's folders and server go out of scope.
        mRecorder.reset();
        mRoot.reset();
        Orvel::DatabaseManager::closeDatabase(kPlayerKey);
    }
}
