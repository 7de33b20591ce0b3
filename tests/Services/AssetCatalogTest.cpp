// The asset catalogues: reading the service's reply, merging replies, the version rule, the addresses
// the client builds, and the local catalogue file.
#include <gtest/gtest.h>

#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "assets/QLAAssetManager.h"

using namespace Services;
using namespace TestServers;

namespace
{
// The entries go in as they are: several must already be joined with commas, and an empty string
// gives an empty "data" array.
std::string reply(const std::string& entries)
{
    return R"({"result":{"data":[)" + entries + "]}}";
}

// The extra text lands just before the closing brace, so it has to start with its own comma, as in
// R"(,"sha256":"ABCDEF")". The file name is the name plus ".zip" and the size is 1000, which is
// why files written to match an entry are 1000 bytes long. Nothing is escaped, so quotes in a name
// would break the JSON.
std::string entry(const std::string& name, const std::string& version, const std::string& extra = "")
{
    return R"({"asset":")" + name + R"(","assetVersion":")" + version + R"(","fileName":")" + name +
           R"(.zip","fileSize":1000,"archive":"YES")" + extra + "}";
}

// Counts the two outcomes separately, so a test can tell one call from several and a finish from a
// failure.
class Listener : public QLAAssetManagerDelegateProtocol
{
public:
    void assetManagerServerListDidFinishLoading() override { ++finished; }
    void assetManagerServerListDidFailWithError(const std::string&) override { ++failed; }
    int finished = 0;
    int failed = 0;
};
} // namespace

// Versions are compared as decimal numbers and not part by part: "1.10" reads as 1.1 and is
// therefore older than "1.9", and "2.0.1" reads as 2.0 and equals "2.0". Text without a leading
// number, such as "abc", "v2" or an empty string, counts as 0, so any positive server version is
// newer than it. Equal numbers are not newer.
TEST(AssetCatalogTest, VersionRuleReadsTheLeadingDecimalNumber)
{
    struct Case
    {
        const char* local;
        const char* server;
        bool newer;
    };
    const Case cases[] = {
        {"1.9", "1.10", false}, {"1.9", "2.0", true}, {"2.0", "2.0.1", false}, {"", "0.1", true},
        {"abc", "1", true},     {"1.0", "", false},   {"3", "2.9", false},     {"1.0", "1.00", false},
    };
    for (const Case& c : cases)
    {
        // Each case needs a manager of its own, because the server catalogue keeps the first entry
        // of a name and would ignore the version of the next "pack".
        QLAAssetManager manager("/tmp", "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
        manager.addAssetNamed("pack", "pack.zip", AssetTypeRequired, false);
        manager.currentLocalAssetCatalog()["pack"].assetVersion = c.local;
        manager.processServerAssetList(reply(entry("pack", c.server)));
        EXPECT_EQ(manager.serverHasNewerVersionForAssetNamed("pack"), c.newer) << c.local << " vs " << c.server;
    }
    EXPECT_FLOAT_EQ(versionNumber("1.10"), 1.1f);
    EXPECT_FLOAT_EQ(versionNumber("2.0.1"), 2.0f);
    EXPECT_FLOAT_EQ(versionNumber("v2"), 0.0f);
}

// Follows one manager through two replies and then into the local catalogue. The first entry of a
// name wins, within one reply and across replies, and the local catalogue changes when it is asked
// to.
TEST(AssetCatalogTest, MergesRepliesKeepingTheFirstEntryOfEachName)
{
    TempFolder home;
    QLAAssetManager manager(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
    Listener listener;
    // Not started without a service address: offline, no error.
    EXPECT_FALSE(manager.downloadAssetCatalogFromServerBuildAssetCatalog(false, &listener));
    writeFile(home.path() / "b.zip", std::string(1000, 'b'));

    // Five entries go in and three stay: the second "a" repeats a name, and the last one has no
    // "asset" name to be filed under. "c" stays although it has no version.
    manager.processServerAssetList(reply(entry("a", "1.0") + "," + entry("a", "3.0") + "," +
                                         entry("b", "2.0", R"(,"sha256":"ABCDEF")") + "," +
                                         R"({"asset":"c","fileName":"c.bin","fileSize":5,"assetType":""},)" +
                                         R"({"assetVersion":"1.0","fileName":"nameless"})"));
    ASSERT_EQ(manager.serverAssetCatalog().size(), 3u);
    // The catalogue keeps the order of the reply, so index 0 is "a", 1 is "b" and 2 is "c"; the
    // checks below rely on that.
    EXPECT_EQ(manager.serverAssetCatalog()[0].assetVersion, "1.0");
    EXPECT_EQ(*manager.latestVersionForAssetNamed("a"), "1.0");
    EXPECT_FALSE(manager.latestVersionForAssetNamed("c").has_value());
    // An empty assetType is stored as this placeholder, the same one an asset has when no type was
    // given at all.
    EXPECT_EQ(manager.serverAssetCatalog()[2].userAssetType, "QLA_undefined");
    EXPECT_EQ(manager.serverAssetCatalog()[2].fileSizeCompressed, 5u);
    // A digest that is not 64 hexadecimal digits cannot match any file.
    EXPECT_EQ(manager.serverAssetCatalog()[1].sha256, "invalid");
    EXPECT_TRUE(manager.assetCatalogDownloaded());
    // Not asked to build the local catalogue.
    EXPECT_TRUE(manager.currentLocalAssetCatalog().empty());

    // A second reply adds only names not seen before; a changed version of a known name is ignored.
    manager.processServerAssetList(reply(entry("a", "9.0") + "," + entry("d", "1.0")));
    // Three names from the first reply plus "d"; the "9.0" for "a" leaves its "1.0" in place.
    EXPECT_EQ(manager.serverAssetCatalog().size(), 4u);
    EXPECT_EQ(*manager.latestVersionForAssetNamed("a"), "1.0");

    manager.appendNewServerAssetsToLocalAssetCatalog();
    EXPECT_EQ(manager.currentLocalAssetCatalog().size(), 3u); // a, b, d; c has no version
    // The version comes first and the name second, both strings, so swapped arguments would still
    // compile. The version is matched as text: "1.00" does not find "1.0", although the version
    // rule treats the two as equal numbers.
    EXPECT_EQ(manager.versionOfAssetNamed("1.0", "a")->assetFileName, "a.zip");
    EXPECT_FALSE(manager.versionOfAssetNamed("1.00", "a").has_value());
}

// The flag and the listener passed to the download call are remembered and take effect when a
// reply is processed, even if that reply is handed in directly. Files already in the home folder
// are checked during the build.
TEST(AssetCatalogTest, BuildingTheLocalCatalogueVerifiesFilesAlreadyThere)
{
    TempFolder home;
    writeFile(home.path() / "b.zip", std::string(1000, 'b'));
    QLAAssetManager manager(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
    Listener listener;
    QLAAssetManager::setServiceSettings({"https://assets.example.org/drav/api/", ""});
    QLAAssetManager online(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
    QLAAssetManager::setServiceSettings({});
    // Built from the reply when asked to.
    manager.processServerAssetList("not json at all");
    EXPECT_TRUE(manager.serverAssetCatalog().empty());
    (void)online;

    // Created after the service settings were cleared, so the call below has no address to ask and
    // no request can bring a second reply.
    QLAAssetManager building(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
    building.downloadAssetCatalogFromServerBuildAssetCatalog(true, &listener); // offline: only the flags
    building.processServerAssetList(reply(entry("a", "1.0") + "," + entry("b", "1.0")));
    EXPECT_EQ(listener.finished, 1);
    ASSERT_EQ(building.currentLocalAssetCatalog().size(), 2u);
    const QLAAsset& b = building.currentLocalAssetCatalog().at("b");
    // b.zip was written with 1000 bytes, the size the entry lists, and the entry has no digest to
    // compare, so the size alone verifies it. Being verified does not make it installed; that is a
    // flag of its own.
    EXPECT_TRUE(b.isVerified);
    EXPECT_FALSE(b.isInstalled);
    // The reply gives no uncompressed size; the expected 1000 equals both the listed fileSize and
    // the length of the file on disk.
    EXPECT_EQ(b.fileSizeUncompressed, 1000u);
    EXPECT_FALSE(building.currentLocalAssetCatalog().at("a").isVerified);
}

// The addresses are compared as whole strings, so the order of the parameters and the number of
// slashes count as much as the values.
TEST(AssetCatalogTest, BuildsEscapedAddresses)
{
    QLAAssetManager::setServiceSettings({"https://assets.example.org/drav/api/", "http://127.0.0.1:8080/drav/api/"});
    // The space in the application name must come out as %20 in the path. In the asset name below,
    // "&" must become %26 so that it stays part of the path segment.
    QLAAssetManager manager("/tmp", "kqz full", "ge", "HQ", "1.0", "iphone", "0640x0960");
    EXPECT_EQ(manager.catalogURL(), "https://assets.example.org/drav/api/listassets/kqz%20full?deviceModel=iphone&"
                                    "language=ge&pageSize=1000&screenSize=0640x0960&assetQuality=HQ&api=2");
    EXPECT_EQ(manager.downloadURL("Pack&2", "1.0"),
              "https://assets.example.org/drav/api//downloadasset/kqz%20full/Pack%262?language=ge&deviceModel=iphone&"
              "assetQuality=HQ&assetVersion=1.0&screenSize=0640x0960&api=2");
    // The second address of the settings is the staging one. The switch works on a manager that
    // already exists, without setting it up again.
    manager.useStagingServer(true);
    EXPECT_EQ(manager.serverURLPreamble(), "http://127.0.0.1:8080/drav/api/");
    // The settings are static and would otherwise still hold these addresses when the next test
    // creates a manager.
    QLAAssetManager::setServiceSettings({});
}

// The constructor without device and screen arguments takes both from the static description, so
// the description has to be set before the manager is made.
TEST(AssetCatalogTest, DescribesTheDevice)
{
    QLAAssetManager::setDeviceDescription({"7.1.2", 320, 480, 2, "phone"});
    QLAAssetManager phone("/tmp", "kqz", "ge", "HQ", "1.0");
    EXPECT_EQ(phone.deviceString(), "iphone");
    // Points times scale, each side padded to four digits: 320 x 2 gives 0640 and 480 x 2 gives
    // 0960.
    EXPECT_EQ(phone.sizeString(), "0640x0960");
    QLAAssetManager::setDeviceDescription({"3.2", 768, 1024, 2, "pad"});
    QLAAssetManager pad("/tmp", "kqz", "ge", "HQ", "1.0");
    EXPECT_EQ(pad.deviceString(), "ipad");
    // The scale of 2 is not applied to this description: 768 stays 0768 and 1024 stays 1024.
    EXPECT_EQ(pad.sizeString(), "0768x1024");
    QLAAssetManager::setDeviceDescription({});
    // The defaults of a new manager. Mode 1 is the one under which the download tests expect a
    // carrier connection to be refused, and 10485760 bytes is 10 x 1024 x 1024.
    EXPECT_EQ(phone.networkReachabilityMode(), 1);
    EXPECT_EQ(phone.maxParallelDownloads(), 2);
    EXPECT_EQ(phone.minFileSpace(), 10485760u);
    EXPECT_EQ(phone.pendingDownloads(), 0);
}

// A round trip through the catalogue file, then the ways it can fail. Restoring merges into what
// the manager already holds, and a failed restore leaves the catalogue as it was.
TEST(AssetCatalogTest, SavesSortedAndRestores)
{
    TempFolder home;
    QLAAssetManager manager(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
    for (const char* name : {"b", "A", "c"})
        manager.addAssetNamed(name, std::string(name) + ".zip", AssetTypeRequired, false);
    manager.currentLocalAssetCatalog()["b"].isInstalled = true;
    manager.currentLocalAssetCatalog()["b"].sha256 = std::string(64, 'a');
    ASSERT_TRUE(manager.saveLocalAssetCatalogStateToFileAtPath(home.path() / "catalog.plist"));
    const std::string saved = readFile(home.path() / "catalog.plist");
    // The names were added as b, A, c, so the order in the file has to come from sorting. The
    // brackets make the search match a whole element, not the start of ">A.zip<".
    EXPECT_LT(saved.find(">A<"), saved.find(">b<"));
    EXPECT_LT(saved.find(">b<"), saved.find(">c<"));

    QLAAssetManager restored(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
    restored.addAssetNamed("kept", "kept.bin", AssetTypeOptional, false);
    ASSERT_TRUE(restored.restoreLocalAssetCatalogStateFromFileAtPath(home.path() / "catalog.plist"));
    // The three restored assets join "kept", which the file does not mention and which therefore
    // must survive.
    EXPECT_EQ(restored.currentLocalAssetCatalog().size(), 4u);
    EXPECT_TRUE(restored.assetNamed("b")->isInstalled);
    EXPECT_EQ(restored.assetNamed("b")->sha256, std::string(64, 'a'));
    EXPECT_EQ(restored.assetNamed("A")->userAssetType, "QLA_undefined");

    struct Case
    {
        std::string document;
        std::string description;
    };
    // An empty array is told apart from a document whose root is no array; text that cannot be
    // parsed at all gets the same description as the wrong root.
    const Case failures[] = {
        {"<plist><array/></plist>", "No assets found in restore file."},
        {"<plist><dict/></plist>", "Asset restore from file failed: nil array"},
        {"garbage", "Asset restore from file failed: nil array"},
    };
    for (const Case& c : failures)
    {
        writeFile(home.path() / "bad.plist", c.document);
        // A new error for each case, so a code left by the case before cannot satisfy the checks.
        CatalogError error;
        EXPECT_FALSE(restored.restoreLocalAssetCatalogStateFromFileAtPath(home.path() / "bad.plist", &error));
        EXPECT_EQ(error.code, 702);
        EXPECT_EQ(error.description, c.description);
        // Still the four assets from the successful restore: a bad file must neither clear the
        // catalogue nor add to it.
        EXPECT_EQ(restored.currentLocalAssetCatalog().size(), 4u);
    }
    CatalogError error;
    // The folders of the path do not exist and saving does not create them. Saving fails with 701,
    // restoring with 702.
    EXPECT_FALSE(manager.saveLocalAssetCatalogStateToFileAtPath(home.path() / "no/such/folder/c.plist", &error));
    EXPECT_EQ(error.code, 701);

    // An entry without isInstalled is not installed.
    writeFile(home.path() / "partial.plist", "<plist><array><dict><key>assetName</key><string>p</string></dict></array></plist>");
    ASSERT_TRUE(restored.restoreLocalAssetCatalogStateFromFileAtPath(home.path() / "partial.plist"));
    EXPECT_FALSE(restored.assetNamed("p")->isInstalled);
}

// Covers the size check, the limit of free space and the removal of files, each on one asset whose
// figures are changed in place.
TEST(AssetCatalogTest, FileChecksAndSpace)
{
    TempFolder home;
    QLAAssetManager manager(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
    manager.addAssetNamed("a", "a.bin", AssetTypeRequired, false);
    writeFile(home.path() / "a.bin", std::string(1000, 'a'));
    EXPECT_FALSE(manager.isAssetFileNamedCorrectSizeForAssetNamed("a.bin", "a")); // listed size 0
    // One byte less than the file has: the sizes must agree exactly, being close is not enough.
    manager.currentLocalAssetCatalog()["a"].fileSizeCompressed = 999;
    EXPECT_FALSE(manager.isAssetValidNamed("a"));
    manager.currentLocalAssetCatalog()["a"].fileSizeCompressed = 1000;
    // This check also changes state: when it succeeds the asset is marked as verified, which the
    // next line reads back.
    EXPECT_TRUE(manager.isAssetValidNamed("a"));
    EXPECT_TRUE(manager.assetNamed("a")->isVerified);

    manager.currentLocalAssetCatalog()["a"].fileSizeUncompressed = 5000000;
    // The asset needs 5000000 bytes unpacked and 10485760 have to remain, 15485760 together. The
    // free space must be greater than that, so one byte more passes and the exact sum fails. The
    // 1000 compressed bytes are not added, or the first check would fail too.
    uint64_t free = 15485761;
    // Captures the variable by reference, so assigning to it below changes what the manager is
    // told without installing another query.
    manager.setFreeSpaceQuery([&](const std::filesystem::path&) { return std::optional<uint64_t>(free); });
    EXPECT_TRUE(manager.isSufficientFileSpaceForAssetNamed("a"));
    free = 15485760;
    EXPECT_FALSE(manager.isSufficientFileSpaceForAssetNamed("a"));

    // Names from the service never reach outside the home folder.
    writeFile(home.path().parent_path() / (home.path().filename().string() + "-outside"), "keep");
    manager.removeDownloadedAssetFileNamed("../" + home.path().filename().string() + "-outside");
    EXPECT_TRUE(std::filesystem::exists(home.path().parent_path() / (home.path().filename().string() + "-outside")));
    std::filesystem::remove(home.path().parent_path() / (home.path().filename().string() + "-outside"));
    // With true the file goes together with the catalogue entry.
    manager.removeCatalogAssetNamed("a", true);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "a.bin"));
}

// The import reads asset_defaults.plist from the static resource folder. It returns false both
// when there is no such file and when the root of the document is not an array.
TEST(AssetCatalogTest, ImportsTheCatalogueShippedInTheResources)
{
    TempFolder home;
    TempFolder resources;
    QLAAssetManager::setResourceFolder(resources.path());
    QLAAssetManager manager(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");

    // None shipped: nothing imported, the catalogue as it was.
    EXPECT_FALSE(manager.loadAssetCatalogDefaultPlist());
    EXPECT_TRUE(manager.currentLocalAssetCatalog().empty());
    writeFile(resources.path() / "asset_defaults.plist", "<plist><dict/></plist>");
    EXPECT_FALSE(manager.loadAssetCatalogDefaultPlist());

    writeFile(resources.path() / "asset_defaults.plist",
              "<plist><array><dict><key>assetName</key><string>intro</string><key>fileName</key>"
              "<string>intro.zip</string><key>assetVersion</key><string>1.2</string><key>isInstalled</key><true/>"
              "</dict></array></plist>");
    ASSERT_TRUE(manager.loadAssetCatalogDefaultPlist());
    ASSERT_NE(manager.assetNamed("intro"), nullptr);
    EXPECT_EQ(manager.assetNamed("intro")->assetFileName, "intro.zip");
    EXPECT_TRUE(manager.assetNamed("intro")->isInstalled);
    // The resource folder is static as well, and the temporary one ends with this test.
    QLAAssetManager::setResourceFolder({});

    // The version of the first asset of a name in a list, exactly as written.
    manager.processServerAssetList(reply(entry("a", "1.10") + "," + entry("b", "2.0")));
    // The text is returned as listed: "1.10" must not turn into the 1.1 that the version rule
    // reads from it.
    EXPECT_EQ(QLAAssetManager::versionStringForAssetInArray(manager.serverAssetCatalog(), "a"), "1.10");
    EXPECT_EQ(QLAAssetManager::versionStringForAssetInArray(manager.serverAssetCatalog(), "missing"), std::nullopt);
}

namespace
{
class CatalogueListener : public QLAAssetManagerDelegateProtocol
{
public:
    void assetManagerServerListDidFinishLoading() override { ++finished; }
    void assetManagerServerListDidFailWithError(const std::string&) override { ++failed; }
    int finished = 0;
    int failed = 0;
};
using AssetCatalogFromServerTest = LoopbackServicesTest;
} // namespace

// A reply that arrives but cannot be used still ends as finished, with an empty catalogue, so the
// listener alone cannot show that something was wrong. The log line is what carries the reason,
// and each body must produce the one that fits it.
TEST_F(AssetCatalogFromServerTest, ARefusedCatalogueIsLoggedWithItsReason)
{
    FaultServer server;
    TempFolder home;
    QLAAssetManager::setServiceSettings({server.baseURL() + "/drav/api/", ""});
    const std::vector<std::pair<std::string, std::string>> replies = {
        {"<html>maintenance</html>", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"result": {"items": []}})", "no \"data\" array"},
    };
    for (const auto& [reply, why] : replies)
    {
        SCOPED_TRACE(reply);
        // The path is the service address plus "listassets/" and the application name the manager
        // is created with; if either changes, the manager no longer asks for this body.
        server.serve("/drav/api/listassets/kqz", reply);
        QLAAssetManager manager(home.path(), "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
        CatalogueListener listener;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(manager.downloadAssetCatalogFromServerBuildAssetCatalog(true, &listener));
        // The result is kept and asserted after the capture has ended, so a wait that runs out
        // still leaves the log collected. Counting both outcomes lets a failure end the wait
        // early.
        const bool heard = pumpUntil([&] { return listener.finished + listener.failed > 0; });
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(heard);
        EXPECT_EQ(listener.finished, 1) << "an unreadable catalogue is an empty one";
        EXPECT_TRUE(manager.currentLocalAssetCatalog().empty());
        EXPECT_EQ(logLinesWithAll(log, {"catalogue from", "/listassets/kqz", "refused", why}), 1) << log;
    }
}
