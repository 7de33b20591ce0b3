// Asset downloads from start to end against real servers: the catalogue and an archive from nginx
// over a published folder, unpacked into the home folder with the notifications in order; every fault
// of the fault server, a wrong size, a wrong digest and an archive entry leaving its folder each end
// as a failure that leaves the home folder as it was; a download refused while the host is not
// reachable succeeds once it is; cancelling ends the running job and drops the waiting one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "assets/Digests.h"
#include "assets/QLAAssetManager.h"

using namespace Services;
using namespace TestServers;
namespace fs = std::filesystem;

namespace
{
// Used both for the published paths and for the manager, so the addresses the manager builds lead
// to the published files.
const char* kApp = "kqz-test-pack";

// Keeps the bytes that are served apart from the figures that are listed, so a test can announce a
// wrong size or digest for a file that is itself intact.
struct Published
{
    Published(std::string n, std::string file, std::string content, bool isArchive = true)
        : name(std::move(n)), fileName(std::move(file)), bytes(std::move(content)), archive(isArchive)
    {
    }
    std::string name;
    std::string fileName;
    std::string bytes;
    bool archive = true;
    // Listed in the catalogue instead of the real figures when set.
    std::optional<uint64_t> listedSize = std::nullopt;
    std::optional<std::string> listedSha = std::nullopt;
};

// Lists the real size and digest unless an override is set. The uncompressed size is the plain
// byte count in either case, so an override of fileSize makes the two figures differ.
nlohmann::json catalogEntry(const Published& asset)
{
    return {{"asset", asset.name},
            {"assetVersion", "1.0"},
            {"assetQuality", "HQ"},
            {"archive", asset.archive},
            {"fileName", asset.fileName},
            {"fileSize", asset.listedSize.value_or(asset.bytes.size())},
            {"fileSizeUncompressed", asset.bytes.size()},
            {"language", "ge"},
            {"sha256", asset.listedSha.value_or(sha256Hex(asset.bytes))}};
}

// Serves two ways in: publish writes it where a server finds it, and tests that are not about the
// catalogue pass it straight to processServerAssetList.
std::string catalogOf(const std::vector<Published>& assets)
{
    nlohmann::json data = nlohmann::json::array();
    for (const Published& asset : assets)
        data.push_back(catalogEntry(asset));
    // nlohmann reads a braced list of pairs that start with a string as an object, so the nested
    // braces give {"result":{"data":[...]}}.
    return nlohmann::json{{"result", {{"data", data}}}}.dump();
}

// The layout the publishing tool writes and any static server serves.
void publish(const fs::path& site, const std::vector<Published>& assets)
{
    writeFile(site / "drav/api/listassets" / kApp, catalogOf(assets));
    // Files are stored under the asset name, not the file name. The version and the other
    // parameters travel in the query, which a static server does not use to find a file, so each
    // asset name can have one file and names must differ.
    for (const Published& asset : assets)
        writeFile(site / "drav/api/downloadasset" / kApp / asset.name, asset.bytes);
}

// The archive has to be written to a path first, so it goes into a temporary folder and is read
// back before that folder's lifetime ends.
std::string zipBytes(const std::vector<ZipEntry>& entries)
{
    TempFolder folder;
    writeZip(folder.path() / "a.zip", entries);
    return readFile(folder.path() / "a.zip");
}

// Keeps the notifications in the order they arrive. It is passed with std::ref, because a copy
// would collect into its own vectors and the test would wait on counters that stay at 0.
struct Recorder
{
    std::vector<std::string> names;
    std::vector<DownloadNotification> all;
    int ended = 0;
    void operator()(const DownloadNotification& n)
    {
        names.push_back(n.name);
        all.push_back(n);
        // Whatever is neither start nor progress counts as an end, so success, failure and
        // cancellation all release a waiting test, which then checks which one it was.
        if (n.name != DownloadStartedNotification && n.name != DownloadProgressUpdateNotification)
            ++ended;
    }
    // Points into the vector, so the pointer is good until the next notification is recorded; null
    // before the first one.
    const DownloadNotification* last() const { return all.empty() ? nullptr : &all.back(); }
};

class CatalogListener : public QLAAssetManagerDelegateProtocol
{
public:
    void assetManagerServerListDidFinishLoading() override { ++finished; }
    void assetManagerServerListDidFailWithError(const std::string&) override { ++failed; }
    int finished = 0;
    int failed = 0;
};

// Every file below the folder, with its content.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? readFile(entry.path()) : "<dir>";
    return files;
}

class AssetDownloadTest : public LoopbackServicesTest
{
protected:
    // The address is set before the manager is created, in the layout publish writes. Mode 0 lifts
    // the Wi-Fi requirement, and the limit of one download keeps a second job waiting, which the
    // test of stopping depends on.
    std::unique_ptr<QLAAssetManager> managerFor(const std::string& base)
    {
        QLAAssetManager::setServiceSettings({base + "/drav/api/", ""});
        auto manager = std::make_unique<QLAAssetManager>(home.path(), kApp, "ge", "HQ", "1.0", "iphone", "0640x0960");
        manager->setNetworkReachabilityMode(0);
        manager->setMaxConcurrentDownloads(1);
        return manager;
    }

    // The asset must already be in the local catalogue, as the result of assetNamed is
    // dereferenced without a check. Callers therefore build or append the catalogue first.
    DownloadUserInfo userInfoFor(const QLAAssetManager& manager, const std::string& name)
    {
        DownloadUserInfo info;
        info.asset = *manager.assetNamed(name);
        info.values["isVexlerIAPAsset"] = "YES";
        return info;
    }

    TempFolder home;
    TempFolder site;
};
} // namespace

// Takes the whole way: the catalogue over HTTP, the local catalogue built from it, the archive
// fetched, checked and unpacked, and the user info handed back with the last notification.
TEST_F(AssetDownloadTest, CatalogueAndArchiveFromNginxArriveUnpackedWithTheNotificationsInOrder)
{
    const std::string archive = zipBytes({{"Content/Dadez/Levels/pack2_level1.xml", "<Level/>"},
                                          {"Content/Dadez/Levels/pack2_level2.xml", "<Level n='2'/>"},
                                          {"Content/Dadez/", ""},
                                          {"archive_desc.xml", "<ArchiveDescription/>"}});
    publish(site.path(), {{"pack2", "pack2.zip", archive}});
    // An older copy of one file of the archive, to show that unpacking replaces what is there.
    writeFile(home.path() / "Content/Dadez/Levels/pack2_level1.xml", "old");
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    auto manager = managerFor(nginx.baseURL());

    CatalogListener listener;
    ASSERT_TRUE(manager->downloadAssetCatalogFromServerBuildAssetCatalog(true, &listener));
    ASSERT_TRUE(pumpUntil([&] { return listener.finished + listener.failed > 0; }));
    ASSERT_EQ(listener.finished, 1);
    ASSERT_NE(manager->assetNamed("pack2"), nullptr);
    EXPECT_FALSE(manager->assetNamed("pack2")->isInstalled);
    EXPECT_EQ(manager->assetNamed("pack2")->sha256, sha256Hex(archive));

    Recorder recorder;
    observeDownloads(std::ref(recorder));
    ASSERT_TRUE(manager->downloadAssetNamed("pack2", userInfoFor(*manager, "pack2")));
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended > 0; }));
    ASSERT_GE(recorder.names.size(), 2u);
    EXPECT_EQ(recorder.names.front(), DownloadStartedNotification);
    EXPECT_EQ(recorder.names.back(), DownloadSucceededNotification);
    // Everything between the first and the last must be progress. Writing i + 1 < size avoids
    // subtracting from an unsigned size, and with just two notifications the loop does not run.
    for (size_t i = 1; i + 1 < recorder.names.size(); ++i)
        EXPECT_EQ(recorder.names[i], DownloadProgressUpdateNotification);
    const DownloadNotification& done = *recorder.last();
    ASSERT_TRUE(done.item->userInfo.asset.has_value());
    EXPECT_EQ(done.item->userInfo.asset->assetName, "pack2");
    EXPECT_TRUE(done.item->userInfo.hasFlag("isVexlerIAPAsset"));
    // A small file may arrive without any progress being reported. When there is some, the
    // notification just before the success must stand at the full fraction, written with six
    // decimals.
    if (recorder.all.size() > 2)
    {
        EXPECT_EQ(recorder.all[recorder.all.size() - 2].percent, "1.000000");
    }

    EXPECT_EQ(readFile(home.path() / "Content/Dadez/Levels/pack2_level1.xml"), "<Level/>");
    EXPECT_EQ(readFile(home.path() / "Content/Dadez/Levels/pack2_level2.xml"), "<Level n='2'/>");
    EXPECT_TRUE(fs::exists(home.path() / "archive_desc.xml"));
    // Neither the downloaded archive nor the folder it was unpacked in may remain after a success.
    EXPECT_FALSE(fs::exists(home.path() / "pack2.zip"));
    EXPECT_FALSE(fs::exists(home.path() / "pack2_TMP"));
    // The job can still be counted for a moment after its success was announced, so this waits for
    // zero instead of reading it once.
    EXPECT_TRUE(pumpUntil([&] { return manager->pendingDownloads() == 0; }));
}

// Runs one table of faults through the same steps, each with its own manager and recorder but with
// a shared home folder. Whatever one case leaves behind would therefore show up in the comparison.
TEST_F(AssetDownloadTest, EveryFaultEndsAsAFailureAndLeavesTheHomeFolderAsItWas)
{
    FaultServer faults;
    const std::string good = zipBytes({{"Content/a.txt", "a"}});
    struct Case
    {
        const char* what;
        Published asset;
        // Where the file comes from: "nginx", "faults" or "reset".
        const char* server;
        int code;
    };
    Published wrongSize{"size", "size.zip", good};
    // One byte more than is served, so the transfer itself succeeds and the size check has to
    // catch it.
    wrongSize.listedSize = good.size() + 1;
    Published wrongDigest{"digest", "digest.zip", good};
    wrongDigest.listedSha = sha256Hex("something else");
    Published notAZip{"notzip", "notzip.zip", "this is not an archive"};
    Published textFile{"text", "text.txt", good};
    // The error code tells at which stage a case has to stop: the transfer, the HTTP status, the
    // size, the digest or the unpacking. For the archive cases the listed size and digest are the
    // real ones, so those checks pass and the refusal comes from the archive.
    const std::vector<Case> cases = {
        {"wrong size", wrongSize, "nginx", ErrorWrongFileSize},
        {"wrong digest", wrongDigest, "nginx", ErrorDigestMismatch},
        {"entry with ..", {"slip", "slip.zip", zipBytes({{"Content/ok.txt", "ok"}, {"../escaped.txt", "x"}})}, "nginx", ErrorArchiveRefused},
        {"entry deep ..", {"deep", "deep.zip", zipBytes({{"Content/../../escaped.txt", "x"}})}, "nginx", ErrorArchiveRefused},
        {"absolute entry", {"abs", "abs.zip", zipBytes({{"/tmp/dadez-absolute.txt", "x"}})}, "nginx", ErrorArchiveRefused},
        {"link entry", {"link", "link.zip", zipBytes({{"Content/link", "/etc/passwd", true}})}, "nginx", ErrorArchiveRefused},
        {"not an archive", notAZip, "nginx", ErrorArchiveRefused},
        {"archive that is no zip by name", {"named", "named.bin", good}, "nginx", ErrorArchiveRefused},
        {"truncated body", {"truncated", "truncated.zip", good}, "faults", ErrorTransferFailed},
        {"server error", {"error500", "error500.zip", good}, "faults", ErrorHttpStatus},
        {"slow trickle", {"trickle", "trickle.zip", good}, "faults", ErrorTransferFailed},
        {"redirect loop", {"loop", "loop.zip", good}, "faults", ErrorTransferFailed},
        {"connection reset", {"reset", "reset.zip", good}, "reset", ErrorTransferFailed},
    };
    std::vector<Published> all;
    for (const Case& c : cases)
        all.push_back(c.asset);
    (void)textFile;
    publish(site.path(), all);
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    writeFile(home.path() / "Content/kept.txt", "the player's content");
    // Taken once, after the player's file was written and before the first download, and used as
    // the reference for all cases.
    const auto before = snapshot(home.path());

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The labels are C strings; turning them into std::string compares their text and not
        // their addresses.
        const std::string base = std::string(c.server) == "nginx"    ? nginx.baseURL()
                                 : std::string(c.server) == "faults" ? faults.baseURL()
                                                                     : faults.resetBaseURL();
        auto manager = managerFor(base);
        // The catalogue is handed over directly, so a fault can strike the file alone and the
        // manager knows just the asset of this case.
        manager->processServerAssetList(catalogOf({c.asset}));
        manager->appendNewServerAssetsToLocalAssetCatalog();
        Recorder recorder;
        observeDownloads(std::ref(recorder));
        ASSERT_TRUE(manager->downloadAssetNamed(c.asset.name, userInfoFor(*manager, c.asset.name)));
        ASSERT_TRUE(pumpUntil([&] { return recorder.ended > 0; }));
        ASSERT_EQ(recorder.last()->name, DownloadFailedNotification);
        ASSERT_TRUE(recorder.last()->error.has_value());
        EXPECT_EQ(recorder.last()->error->code, c.code) << recorder.last()->error->description;
        if (c.code == ErrorWrongFileSize)
        {
            // The error carries both figures: the listed size, one byte too large, as the expected
            // one, and the size received as the actual one.
            EXPECT_EQ(recorder.last()->error->info.at("ExpectedFileSize"), good.size() + 1);
            EXPECT_EQ(recorder.last()->error->info.at("ActualFileSize"), good.size());
        }
        // The job has to be finished with the home folder before the clean-up and the snapshot, or
        // a late write or removal could change the result.
        ASSERT_TRUE(pumpUntil([&] { return manager->pendingDownloads() == 0; }));
        // The caller deletes what a failed download left (the shell's clients do).
        std::error_code error;
        // With an error code the call does not throw, and in several cases there is no file to
        // remove.
        fs::remove(home.path() / c.asset.fileName, error);
        EXPECT_EQ(snapshot(home.path()), before);
        // Where an entry with ".." would land depends on the folder it is resolved from. From the
        // home folder it ends up beside it, from a folder inside it in the home folder itself,
        // which the snapshot covers.
        EXPECT_FALSE(fs::exists(site.path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists(home.path().parent_path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists("/tmp/dadez-absolute.txt"));
    }
}

// One manager and one recorder go through three downloads of the same asset, so the counter of
// ended downloads rises to 1, 2 and 3. An earlier failure or success must not keep the asset from
// being requested again.
TEST_F(AssetDownloadTest, RefusedWhileTheHostIsNotReachableAndDownloadedWhenItIs)
{
    // Answers with 0, meaning no flag is set, while the switch is off. The flag is atomic so the
    // test can turn it while another thread is asking.
    class Switch : public ReachabilityFlagsSource
    {
    public:
        std::optional<uint32_t> flagsForHost(const std::string&) override { return up ? ReachabilityFlags::Reachable : 0u; }
        std::optional<uint32_t> flagsForAddress(const sockaddr_in&) override { return up ? ReachabilityFlags::Reachable : 0u; }
        std::atomic<bool> up{false};
    };
    auto network = std::make_shared<Switch>();
    EasyReachability::sharedReachability().setFlagsSource(network);
    const std::string archive = zipBytes({{"Content/b.txt", "b"}});
    publish(site.path(), {{"later", "later.zip", archive}});
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    auto manager = managerFor(nginx.baseURL());
    manager->processServerAssetList(catalogOf({{"later", "later.zip", archive}}));
    manager->appendNewServerAssetsToLocalAssetCatalog();

    Recorder recorder;
    observeDownloads(std::ref(recorder));
    // The request is accepted even though the host cannot be reached; the refusal arrives later as
    // a failed notification, not as the return value.
    ASSERT_TRUE(manager->downloadAssetNamed("later", userInfoFor(*manager, "later")));
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended == 1; }));
    EXPECT_EQ(recorder.last()->error->code, ErrorNetworkNotReachable);
    EXPECT_EQ(recorder.last()->error->description, "Network not reachable");
    EXPECT_FALSE(fs::exists(home.path() / "later.zip"));

    // The test kept its own pointer to the source, so the network comes up without installing
    // another one.
    network->up = true;
    ASSERT_TRUE(manager->downloadAssetNamed("later", userInfoFor(*manager, "later")));
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended == 2; }));
    EXPECT_EQ(recorder.last()->name, DownloadSucceededNotification);
    EXPECT_EQ(readFile(home.path() / "Content/b.txt"), "b");

    // Wi-Fi only: a carrier connection is not enough.
    class Carrier : public ReachabilityFlagsSource
    {
    public:
        std::optional<uint32_t> flagsForHost(const std::string&) override
        {
            // Reachable, but over a transient connection: mode 0 would have no objection, while
            // mode 1 set below has to refuse it.
            return ReachabilityFlags::Reachable | ReachabilityFlags::TransientConnection;
        }
        std::optional<uint32_t> flagsForAddress(const sockaddr_in&) override { return 0u; }
    };
    EasyReachability::sharedReachability().setFlagsSource(std::make_shared<Carrier>());
    manager->setNetworkReachabilityMode(1);
    ASSERT_TRUE(manager->downloadAssetNamed("later", userInfoFor(*manager, "later")));
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended == 3; }));
    EXPECT_EQ(recorder.last()->error->code, ErrorNetworkNotReachable);
}

// With one download allowed at a time, "trickle" runs and "waiting" stays queued. Stopping must
// report the first as cancelled and drop the second without a notification.
TEST_F(AssetDownloadTest, StoppingEndsTheRunningJobCancelledAndTheWaitingOneSilently)
{
    FaultServer faults;
    const std::string bytes(100000, 'x');
    auto manager = managerFor(faults.baseURL());
    manager->processServerAssetList(catalogOf({{"trickle", "trickle.zip", bytes}, {"waiting", "waiting.zip", bytes}}));
    manager->appendNewServerAssetsToLocalAssetCatalog();
    Recorder recorder;
    observeDownloads(std::ref(recorder));
    ASSERT_TRUE(manager->downloadAssetNamed("trickle", userInfoFor(*manager, "trickle")));
    ASSERT_TRUE(manager->downloadAssetNamed("waiting", userInfoFor(*manager, "waiting")));
    // Waiting for the first notification makes sure there is a running job to cancel; before that
    // both could still be queued, and a queued job is dropped without a word.
    ASSERT_TRUE(pumpUntil([&] { return !recorder.names.empty(); })); // the trickle has started
    manager->stopAllDownloads();
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended == 1 && manager->pendingDownloads() == 0; }));
    // Delivers whatever is still posted, so that the count of 1 below shows that the waiting job
    // stayed silent and was not merely late.
    MainThreadQueue::shared().drain();
    EXPECT_EQ(recorder.last()->name, DownloadCancelledNotification);
    EXPECT_EQ(recorder.last()->item->userInfo.asset->assetName, "trickle");
    EXPECT_EQ(recorder.ended, 1);
    EXPECT_FALSE(fs::exists(home.path() / "trickle.zip"));
    EXPECT_FALSE(fs::exists(home.path() / "waiting.zip"));
}

// These requests are turned down by the return value and nothing is queued, so no server has to
// answer at the address given.
TEST_F(AssetDownloadTest, RefusesRequestsItCannotServeSafely)
{
    auto manager = managerFor("http://127.0.0.1:9");
    manager->processServerAssetList(catalogOf({{"escape", "../outside.zip", "x"}, {"ok", "ok.zip", "x"}}));
    manager->appendNewServerAssetsToLocalAssetCatalog();
    // The asset is known, but its file name "../outside.zip" leads out of the home folder. The
    // next two fail because version 7.0 of "ok" and the name "unknown" are in neither catalogue.
    EXPECT_FALSE(manager->downloadAssetNamed("escape", DownloadUserInfo{}));
    EXPECT_FALSE(manager->downloadAssetNamed("ok", "7.0", false, DownloadUserInfo{}));
    EXPECT_FALSE(manager->downloadAssetNamed("unknown", "1.0", false, DownloadUserInfo{}));
    EXPECT_EQ(manager->pendingDownloads(), 0);
    // A version only the server catalogue holds is queued and joins the local catalogue.
    QLAAssetManager fresh(home.path(), kApp, "ge", "HQ", "1.0", "iphone", "0640x0960");
    fresh.processServerAssetList(catalogOf({{"ok", "ok.zip", "x"}}));
    // Processing a reply without the build flag fills the server catalogue alone, so the local
    // lookup still gives null.
    EXPECT_EQ(fresh.assetNamed("ok"), nullptr);
}
