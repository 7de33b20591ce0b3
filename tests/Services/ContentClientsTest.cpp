// The main content and the level-of-the-week, voice-over and water-demo clients as the game meets them:
// platform messages in, platform messages out, against nginx over a published folder and a copy of
// the seed player database. The main catalogue is due by the player database's bookkeeping; up to
// 1 MiB downloads silently, more waits for the player's word; a failure makes the next check due at
// once and marks the download interrupted.
#include <gtest/gtest.h>

#include <ctime>

#include <nlohmann/json.hpp>

#include "CloudKeyValueFile.h"
#include "ContentDownloads.h"
#include "DadezGame_Linux.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDatabase.h"
#include "DesktopSettings.h"
#include "Flow/FlowTestSupport.h"
#include "Flow/MessageID.h"
#include "IO/DatabaseManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "Text/TextManager.h"
#include "assets/Digests.h"

using namespace Dadez;
using namespace TestServers;
namespace fs = std::filesystem;

namespace
{
// The tests open, query and close the player database under this one key. PlayerDatabase's calls
// take no key, so the tests rely on them meeting the same database.
constexpr int kKey = 1000;

// One catalogue entry together with the bytes served for it. The asset name forms the download
// address, while fileName is the name the entry gives the client for the file.
struct Published
{
    std::string asset;
    std::string fileName;
    std::string bytes;
    bool archive = false;
    std::string version = "1.0";
    // Listed with a digest that does not match the bytes.
    bool wrongDigest = false;
};

// Lays out plain files so that nginx, which only serves files, answers the two calls of the
// content server: listassets/<app> is the catalogue as JSON and downloadasset/<app>/<asset> holds
// the bytes. An empty list still writes a catalogue, with an empty data array, so the client gets
// an answer that offers nothing rather than an error.
void publish(const fs::path& site, const std::string& app, const std::vector<Published>& assets)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const Published& asset : assets)
    {
        // A wrong digest is made by hashing the bytes with an "x" added, so the listed size still
        // fits and the digest alone is off. Both sizes are those of the served bytes, also for an
        // archive, whose unpacked size is not worked out.
        entries.push_back({{"asset", asset.asset},
                           {"assetVersion", asset.version},
                           {"archive", asset.archive},
                           {"fileName", asset.fileName},
                           {"fileSize", asset.bytes.size()},
                           {"fileSizeUncompressed", asset.bytes.size()},
                           {"sha256", Services::sha256Hex(asset.wrongDigest ? asset.bytes + "x" : asset.bytes)}});
        writeFile(site / "drav/api/downloadasset" / app / asset.asset, asset.bytes);
    }
    writeFile(site / "drav/api/listassets" / app, nlohmann::json{{"result", {{"data", entries}}}}.dump());
}

// The catalogue needs the archive's size and digest, so the zip is written to a folder of its own
// and handed back as bytes. They are read before the folder goes out of scope.
std::string zipOf(const std::vector<ZipEntry>& entries)
{
    TempFolder folder;
    writeZip(folder.path() / "a.zip", entries);
    return readFile(folder.path() / "a.zip");
}

class ContentClientsTest : public LoopbackServicesTest
{
protected:
    // The order matters: nginx must run before its address can go into settings.json, and both the
    // settings and the opened database must be there before the game is constructed. A failed
    // ASSERT here keeps the test body from running, but TearDown still runs, where resetting an
    // empty pointer does nothing.
    void SetUp() override
    {
        LoopbackServicesTest::SetUp();
        Orvel::ScreenManager::reset();
        const fs::path seed = fs::path(DADEZ_BUILD_DIR) / "Content/Dadez/Data/danto.db";
        ASSERT_TRUE(fs::exists(seed)) << seed;
        // The tests write bookkeeping and progress, so they work on a copy and the seed in the
        // build folder stays as it is for the next test.
        fs::copy_file(seed, mDatabaseFolder.path() / "danto.db");
        ASSERT_TRUE(Orvel::DatabaseManager::openDatabase((mDatabaseFolder.path() / "danto.db").string(), kKey));
        mNginx = std::make_unique<NginxServer>(mSite.path());
        ASSERT_TRUE(mNginx->running());
        // The address ends in /drav/api/, the same folders that publish() creates under the site,
        // so the client's requests fall straight onto the published files.
        writeFile(fs::path(mDataHome.dataFolder()) / "settings.json",
                  R"({"contentServer": ")" + mNginx->baseURL() + R"(/drav/api/", "allowLoopbackHttp": true})");
        mRoot = std::make_unique<DadezGame_Linux>();
        mRecorder = std::make_unique<FlowTest::MessageRecorder>();
        ASSERT_TRUE(downloads().online());
    }
    // Takes things down in the reverse of their making: the recorder before the game, and the game
    // while the server and the database are still there for it.
    void TearDown() override
    {
        mRecorder.reset();
        mRoot.reset();
        mNginx.reset();
        Orvel::DatabaseManager::closeDatabase(kKey);
        Orvel::ScreenManager::reset();
        LoopbackServicesTest::TearDown();
    }

    ContentDownloads& downloads() { return mRoot->responder().contentDownloads(); }
    fs::path drav() const { return fs::path(mDataHome.dataFolder()) / "DRAV"; }
    bool heard(int id) const { return mRecorder->find(id) != nullptr; }
    // The old recorder goes before the new one is made; a plain assignment would construct the
    // second while the first still exists. Message pointers taken from find() must not be used
    // after this call.
    void clearHeard()
    {
        mRecorder.reset();
        mRecorder = std::make_unique<FlowTest::MessageRecorder>();
    }
    // The first frame's connection report, then the game's preparation and check.
    void prepareAndCheck()
    {
        // Without this report the check is only answered with "no content" and then waits, as the
        // last test of this file shows.
        mRoot->responder().pollReachability();
        sendPlatformMessage(MID_RequestPrepareContentDownloads);
        sendPlatformMessage(MID_RequestCheckForContent);
    }
    // A missing value reads as -1, so it cannot pass for the 0 or 1 that the tests expect.
    static int64_t bookkeeping(const char* name) { return PlayerDatabase::playerDataValue(name).value_or(-1); }

    TempFolder mSite;
    TempFolder mDatabaseFolder;
    FlowTest::TempDataHome mDataHome;
    std::unique_ptr<NginxServer> mNginx;
    std::unique_ptr<DadezGame_Linux> mRoot;
    std::unique_ptr<FlowTest::MessageRecorder> mRecorder;
};
} // namespace

// Walks over the limit with one game: nothing, half a MiB, exactly 1048576 bytes, which still
// downloads silently, and one byte more, which must wait for MID_RequestDownloadContent.
TEST_F(ContentClientsTest, MainContentUpToOneMegabyteDownloadsSilentlyAndMoreWaitsForThePlayer)
{
    struct Case
    {
        size_t bytes;
        bool asksThePlayer;
    };
    for (const Case c : {Case{0, false}, Case{524288, false}, Case{1048576, false}, Case{1048577, true}})
    {
        SCOPED_TRACE(c.bytes);
        clearHeard();
        // The game lives on through all rounds, so each size gets its own asset name; otherwise an
        // asset known from an earlier round could satisfy this one.
        const std::string name = "content" + std::to_string(c.bytes);
        std::vector<Published> assets;
        if (c.bytes > 0)
            assets.push_back({name, name + ".bin", std::string(c.bytes, 'c')});
        publish(mSite.path(), "kqz-full", assets);
        // Due now: a fresh folder each round.
        fs::remove_all(drav());
        // The round before moved the date ahead, so without this line the later rounds would not
        // be due.
        PlayerDatabase::setPlayerDataValue("DateOfNextDRAVCheck", 0);
        prepareAndCheck();
        // The offer (1040) goes to the notification service, which keeps it: the client's state says it.
        ASSERT_TRUE(pumpUntil([&] { return heard(MID_NotifyNoContentDownload) || downloads().hasAssetsToDownload(); }));
        // Asking for the catalogue moves the next check on by nearly a day at least: a day has
        // 86400 seconds, and the bound leaves 400 of them as slack.
        EXPECT_GT(bookkeeping("DateOfNextDRAVCheck"), int64_t(std::time(nullptr)) + 86000);
        if (!c.asksThePlayer)
        {
            EXPECT_FALSE(downloads().hasAssetsToDownload());
            if (c.bytes > 0)
            {
                // A silent download is announced as "no content", so that message, already heard,
                // says nothing about its end. The asset's own state is polled instead, with a null
                // check for a catalogue that does not list it yet.
                ASSERT_TRUE(pumpUntil([&] {
                    const Services::QLAAsset* asset = downloads().mainAssetManager()->assetNamed(name);
                    return asset != nullptr && asset->isInstalled;
                }));
                EXPECT_EQ(readFile(drav() / (name + ".bin")).size(), c.bytes);
            }
            continue;
        }
        EXPECT_FALSE(heard(MID_NotifyNoContentDownload));
        EXPECT_EQ(downloads().numBytesForDownload(), static_cast<int64_t>(c.bytes));
        EXPECT_FALSE(fs::exists(drav() / (name + ".bin")));

        // The start is expected as soon as the message has been sent, with no pumping in between;
        // only the end of the transfer has to be waited for.
        sendPlatformMessage(MID_RequestDownloadContent);
        EXPECT_TRUE(heard(MID_NotifyContentDownloadStarted));
        ASSERT_TRUE(pumpUntil([&] { return heard(MID_NotifyContentDownloadsFinished); }));
        EXPECT_EQ(readFile(drav() / (name + ".bin")).size(), c.bytes);
        EXPECT_TRUE(heard(MID_NotifyContentDownloadProgress));
        EXPECT_EQ(bookkeeping("DRAVDownloadWasInterrupted"), 0);
        EXPECT_FALSE(downloads().hasAssetsToDownload());
        // The installed asset is remembered across launches: the next catalogue finds nothing new.
        Services::QLAAssetManager restored(drav(), "kqz-full", "ge", "HQ", "1.0");
        ASSERT_TRUE(restored.restoreLocalAssetCatalogStateFromFileAtPath(drav() / "localDravCatalog.plist"));
        EXPECT_TRUE(restored.assetNamed(name)->isInstalled);
    }
}

// With 1000 bytes the asset is far below the limit, so it downloads without being asked for, and
// the wrong digest makes it fail after the transfer.
TEST_F(ContentClientsTest, AFailedMainDownloadMakesTheNextCheckDueAndMarksItInterrupted)
{
    publish(mSite.path(), "kqz-full", {{"broken", "broken.bin", std::string(1000, 'b'), false, "1.0", true}});
    prepareAndCheck();
    ASSERT_TRUE(pumpUntil([&] { return heard(MID_NotifyNoContentDownload); }));
    // "No content" is heard before the failure, so the mark is waited for on its own. The date is
    // then 0 and no longer a day ahead, which makes the next check due.
    ASSERT_TRUE(pumpUntil([&] { return bookkeeping("DRAVDownloadWasInterrupted") == 1; }));
    EXPECT_EQ(bookkeeping("DateOfNextDRAVCheck"), 0);
    EXPECT_FALSE(fs::exists(drav() / "broken.bin"));

    // Not due and not interrupted: 1038 answers at once that there is nothing.
    PlayerDatabase::setPlayerDataValue("DateOfNextDRAVCheck", int64_t(std::time(nullptr)) + 3600);
    PlayerDatabase::setPlayerDataValue("DRAVDownloadWasInterrupted", 0);
    // The whole list of ids is compared below right after sending, so the recorder must start
    // empty: exactly one answer may come, and it must come without pumping.
    clearHeard();
    sendPlatformMessage(MID_RequestCheckForContent);
    EXPECT_EQ(mRecorder->ids(), std::vector<int>{MID_NotifyNoContentDownload});
}

TEST_F(ContentClientsTest, ALevelOfTheWeekArrivesWithItsScriptAndTextTable)
{
    // The text table is tab-separated with CRLF line ends, and its row closes with a tab too many;
    // the text read back below must be "The Third Week" without it. The plain updateScript.sql
    // names a table that does not exist, so it could not run through.
    const std::string archive = zipOf({{"Content/Dadez/Levels/lotw_level.level", "level"},
                                       {"Content/Dadez/Data/updateScript_3.sql",
                                        "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) "
                                        "VALUES ('LotwThreeSeen', 3, '');"},
                                       {"Content/Dadez/Data/updateScript.sql", "INSERT INTO NoSuchTable VALUES (1);"},
                                       {"Content/Dadez/Script/LOTW_Qelm_3.txt",
                                        "TEXT_ID\tENGLISH\r\nLOTW_THREE_TITLE\tThe Third Week\t\r\n"}});
    publish(mSite.path(), LevelOfWeekAssetManager::appName(), {{"lotw3", "lotw_3.zip", archive, true}});
    // Another machine's win waits in the cloud folder; the arrival fetches the cloud copy, which
    // merges it.
    TempFolder cloud;
    // The cloud folder and the sync setting must both be in place before the catalogue is
    // requested, because the merge is expected as part of the arrival.
    DesktopSettings desktop = DesktopSettings::load(mDataHome.dataFolder());
    desktop.cloudFolder = (cloud.path() / "synced").string();
    mRoot->responder().setSettings(desktop);
    GameSettings::setCloudSyncSetting(true);
    ASSERT_TRUE(CloudKeyValueFile(desktop.cloudFolder).write({{"LevelInfo", "test:3,U,1,1,,0,w;"}}));
    // Reads the row with SQL, so it shows what is in the database itself: "3/1" stands for three
    // stars and one finish, "missing" for no row.
    auto progressOfTest = [] {
        Orvel::DatabaseIterator row(kKey, "SELECT Stars || '/' || TimesFinished FROM LevelInfo WHERE Name = 'test'");
        return row.next() ? row.getStringAtIndex(0) : std::string("missing");
    };
    // If the seed already held 3/1, the same comparison after the merge would prove nothing.
    ASSERT_NE(progressOfTest(), "3/1");
    sendPlatformMessage(MID_RequestLevelOfTheWeekCatalog);
    // Either outcome ends the wait, so a failed download shows at once and not only when the time
    // is up. The lookup after it tells the two apart.
    ASSERT_TRUE(pumpUntil([&] {
        return heard(MID_NotifyLevelOfTheWeekInstalled) || heard(MID_NotifyLevelOfTheWeekDownloadFailed);
    }));
    const Orvel::Message* installed = mRecorder->find(MID_NotifyLevelOfTheWeekInstalled);
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->getValueForKey("AssetStoryLine")->asInt(), 0);
    EXPECT_EQ(installed->getValueForKey("NumAssetsDownloading")->asInt(), 0);
    EXPECT_EQ(progressOfTest(), "3/1");
    // The file's base name lotw_3 picks updateScript_3.sql and LOTW_Qelm_3.txt, nothing else.
    EXPECT_EQ(PlayerDatabase::playerDataValue("LotwThreeSeen").value_or(0), 3);
    EXPECT_EQ(Orvel::TextManager::getString("LOTW_THREE_TITLE"), "The Third Week");
    EXPECT_EQ(readFile(drav() / "LevelOfTheWeek/Content/Dadez/Levels/lotw_level.level"), "level");
    // The content lies in LevelOfTheWeek, but its catalogue is saved one folder above, in DRAV. A
    // fresh manager knows only what that file tells it, as after a new launch.
    Services::QLAAssetManager restored(drav() / "LevelOfTheWeek", LevelOfWeekAssetManager::appName(), "ge", "HQ", "1.0");
    ASSERT_TRUE(restored.restoreLocalAssetCatalogStateFromFileAtPath(drav() / "LOTWDravCatalog.plist"));
    EXPECT_TRUE(restored.assetNamed("lotw3")->isInstalled);

    // Nothing new: asking to download starts nothing and says it started.
    clearHeard();
    sendPlatformMessage(MID_RequestDownloadLevelOfTheWeek);
    EXPECT_TRUE(heard(MID_NotifyLevelOfTheWeekDownloadStarted));
}

TEST_F(ContentClientsTest, TheVoiceOverPackIsListedFirstAndDownloadedOnTheNextCatalogue)
{
    // The pack is named after the current language, so the test publishes the one this machine
    // will ask for, whatever language it runs in.
    const std::string asset = "LocalizedVO-" + Orvel::TextManager::getISOCodeForCurrentLanguage();
    const std::string archive = zipOf({{"Content/Dadez/Sounds/Localized/line1.ogg", "voice"}});
    publish(mSite.path(), VoiceAssetManager::kAppName, {{asset, asset + ".zip", archive, true}});
    sendPlatformMessage(MID_RequestVoiceOverCheck);
    // The client is checked after the first request because the reference taken below would
    // otherwise come from a null pointer.
    ASSERT_NE(downloads().voiceOverClient(), nullptr);
    if (contentServerReachability() != Services::ReachableViaWiFiNetwork)
        GTEST_SKIP() << "the voice-over pack waits for Wi-Fi, and this machine's loopback is not reported as such";
    Services::QLAAssetManager& manager = *downloads().voiceOverClient()->assetManager();
    ASSERT_TRUE(pumpUntil([&] { return manager.isAssetListedInCatalogNamed(asset); }));
    // The first catalogue only makes the pack known. Nothing may be unpacked until the catalogue
    // is requested again.
    EXPECT_FALSE(fs::exists(drav() / "Localized_VO/Content/Dadez"));

    sendPlatformMessage(MID_RequestVoiceOverCatalog);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(drav() / "Localized_VO/Content/Dadez/Sounds/Localized/line1.ogg"); }));
    // Waited for apart from the sound file, since the unpacked file can be seen before the
    // catalogue has been saved.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(drav() / VoiceAssetManager::kCatalogName); }));
    Services::QLAAssetManager restored(drav() / "Localized_VO", VoiceAssetManager::kAppName, "ge", "HQ", "1.0");
    ASSERT_TRUE(restored.restoreLocalAssetCatalogStateFromFileAtPath(drav() / VoiceAssetManager::kCatalogName));
    EXPECT_TRUE(restored.assetNamed(asset)->isInstalled);

    // Stopping after the pack is in place stops nothing and keeps the installed pack.
    sendPlatformMessage(MID_RequestStopVoiceOverDownloads);
    EXPECT_TRUE(fs::exists(drav() / "Localized_VO/Content/Dadez/Sounds/Localized/line1.ogg"));
}

TEST_F(ContentClientsTest, TheWaterDemoIsReportedOnlyOnceItsFinalFileExists)
{
    // Despite its .zip name the demo is published as a plain file, not as an archive, so the
    // client must keep its 4000 bytes as they are.
    publish(mSite.path(), ZuzozEverAssetManager::kAppName,
            {{ZuzozEverAssetManager::kDemoAssetName, "rivez-demo.zip", std::string(4000, 'w')}});
    sendPlatformMessage(MID_RequestZuzozEverInstalled);
    ASSERT_NE(mRecorder->find(MID_NotifyZuzozEverInstalled), nullptr);
    EXPECT_EQ(mRecorder->find(MID_NotifyZuzozEverInstalled)->getValueForKey("exists")->asInt(), 0);

    Orvel::PropertyList request;
    request.setValueForKey("AssetName", std::string(ZuzozEverAssetManager::kDemoAssetName));
    sendPlatformMessage(MID_RequestDownloadZuzozEver, request);
    // The transfer's own name, rivez-demo.zip, must be gone once the final name exists, so a file
    // under the final name is the whole demo.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(drav() / ZuzozEverAssetManager::kFinalFileName); }));
    EXPECT_EQ(readFile(drav() / ZuzozEverAssetManager::kFinalFileName), std::string(4000, 'w'));
    EXPECT_FALSE(fs::exists(drav() / "rivez-demo.zip"));
    // Clears the earlier answer of 0, so that find() can only return the new one.
    clearHeard();
    sendPlatformMessage(MID_RequestZuzozEverInstalled);
    EXPECT_EQ(mRecorder->find(MID_NotifyZuzozEverInstalled)->getValueForKey("exists")->asInt(), 1);
}

TEST_F(ContentClientsTest, ACheckBeforeTheFirstConnectionReportWaitsForIt)
{
    publish(mSite.path(), "kqz-full", {{"small", "small.bin", std::string(2000, 's')}});
    // 1037 and 1038 before any frame has reported the connection: nothing is asked yet.
    sendPlatformMessage(MID_RequestPrepareContentDownloads);
    sendPlatformMessage(MID_RequestCheckForContent);
    EXPECT_EQ(mRecorder->ids(), std::vector<int>{MID_NotifyNoContentDownload});
    // The condition is never true, so the pump runs for its full bound and a download started too
    // early would have time to show.
    pumpUntil([] { return false; }, 20);
    EXPECT_FALSE(fs::exists(drav() / "small.bin"));

    // The first frame reports the connection, and the catalogue is asked for then.
    mRoot->responder().pollReachability();
    if (contentServerReachability() != Services::ReachableViaWiFiNetwork)
        GTEST_SKIP() << "the catalogue waits for Wi-Fi, and this machine's loopback is not reported as such";
    // No second check is sent: the one made before the report must go through by itself now.
    ASSERT_TRUE(pumpUntil([&] {
        const Services::QLAAsset* asset = downloads().mainAssetManager()->assetNamed("small");
        return asset != nullptr && asset->isInstalled;
    }));
    EXPECT_EQ(readFile(drav() / "small.bin"), std::string(2000, 's'));
}
