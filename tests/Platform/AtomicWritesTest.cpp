// The files the game writes, each through the writer the game uses, under a write that fails part
// way (the file-size limit of the process cut low, as a full disk would, or a download cut off by
// its server): the file that was there before is left whole, byte for byte, and nothing partial
// (a working or temporary file, half a picture) is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "CloudKeyValueFile.h"
#include "FrameImage.h"
#include "IO/FilesTestSupport.h"
#include "LinkHandler.h"
#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "WindowMemory.h"
#include "analytics/ServiceStorage.h"
#include "assets/EasyCache.h"
#include "assets/QLAAssetManager.h"
#include "http/HttpClient.h"

namespace
{

namespace fs = std::filesystem;
using FilesTest::FileSizeLimit;

// Every file of the folder, by name, with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        files[entry.path().filename().string()] = FilesTest::readFile(entry.path().string());
    return files;
}

// A download into the file, over the HTTP layer every download to a file goes through.
void downloadInto(const std::string& url, const fs::path& destination)
{
    Services::HttpClient client(TestServers::loopbackSettings());
    Services::HttpRequest request;
    request.url = url;
    request.destinationFile = destination;
    bool finished = false;
    Services::HttpCallbacks callbacks;
    callbacks.onFinished = [&finished](const Services::HttpResult&) { finished = true; };
    ASSERT_NE(client.start(request, callbacks), 0u);
    ASSERT_TRUE(TestServers::pumpUntil([&finished] { return finished; }));
}

// Small enough that every writer's new contents run past it.
constexpr rlim_t kSizeLimit = 16;

const std::string kPrevious = "the previous contents, whole";

std::string previousDefaults()
{
    Services::PlistValue values = Services::PlistValue::dictionary();
    values.set("a key", Services::PlistValue::string("the previous value"));
    return Services::writePropertyList(values);
}

struct Writer
{
    const char* name;
    // The file, below the row's folder, that holds the previous contents.
    const char* file;
    // Writes new contents to that file through the game's writer, in a way that fails part way.
    std::function<void(const fs::path& folder)> failingWrite;
    // What the file holds before, when the writer reads it first and needs it well formed.
    std::string previous = kPrevious;
};


std::vector<Writer> writers(TestServers::FaultServer& server)
{
    return {
        {"WindowSize", Dadez::WindowMemory::kFileName,
         [](const fs::path& folder) {
             Dadez::WindowMemory memory;
             memory.width = 800;
             memory.height = 600;
             FileSizeLimit limit(kSizeLimit);
             EXPECT_FALSE(memory.save(folder.string()));
         }},
        {"CloudRecords", Dadez::CloudKeyValueFile::kFileName,
         [](const fs::path& folder) {
             Dadez::CloudKeyValueFile cloud(folder.string());
             FileSizeLimit limit(kSizeLimit);
             EXPECT_FALSE(cloud.write({{"level-1", "three stars and a best score"}}));
         }},
        {"Screenshot", "shot.png",
         [](const fs::path& folder) {
             FileSizeLimit limit(kSizeLimit);
             EXPECT_FALSE(Dadez::FrameImage(64, 64, Dadez::Rgba8{10, 200, 10, 255}).writePng((folder / "shot.png").string()));
         }},
        {"AssetCatalogue", "catalogue.plist",
         [](const fs::path& folder) {
             Services::QLAAssetManager manager(folder, "kqz", "ge", "HQ", "1.0", "iphone", "0640x0960");
             manager.addAssetNamed("pack", "pack.zip", Services::AssetTypeRequired, false);
             FileSizeLimit limit(kSizeLimit);
             EXPECT_FALSE(manager.saveLocalAssetCatalogStateToFileAtPath(folder / "catalogue.plist"));
         }},
        {"CachedResponse", "cache/key0",
         [](const fs::path& folder) {
             Services::EasyCache cache(1000, 100000, folder / "cache");
             Services::CachedResponse response;
             response.url = "https://a.example.org/x";
             response.statusCode = 200;
             response.body = std::string(200, 'r');
             response.userInfo[Services::kEasyCacheKey] = "key0";
             FileSizeLimit limit(kSizeLimit);
             cache.storeResponseOnDisk(response, "key0");
         }},
        {"ServiceDefaults", "defaults.plist",
         [](const fs::path& folder) {
             const fs::path kept = Services::ServiceStorage::folder();
             Services::ServiceStorage::setFolder(folder);
             Services::UserDefaults::standard().reload();
             {
                 FileSizeLimit limit(kSizeLimit);
                 Services::UserDefaults::standard().set("a key", Services::PlistValue::string("a value"));
             }
             EXPECT_EQ(Services::UserDefaults::standard().text("a key"), "a value") << "kept for this run";
             Services::ServiceStorage::setFolder(kept);
             Services::UserDefaults::standard().reload();
         },
         previousDefaults()},
        {"SavedPicture", "Pictures/Dadez 1.png",
         [](const fs::path& folder) {
             Dadez::LinkHandler handler;
             handler.mFetcher = [](const std::string&, std::string& bytes, const std::atomic<bool>&) {
                 bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "the rest of a new picture";
                 return true;
             };
             handler.mPicturesFolder = [folder] { return (folder / "Pictures").string(); };
             handler.gameLoaded();
             FileSizeLimit limit(kSizeLimit);
             EXPECT_TRUE(handler.open("dadez://saveimage?img=https://pics.test/a.png"));
             handler.finishDownloads();
             EXPECT_EQ(handler.pollSavedPictures(), 0);
         }},
        {"DownloadCutOff", "pack.zip",
         [&server](const fs::path& folder) { downloadInto(server.resetURL(), folder / "pack.zip"); }},
        {"DownloadRefused", "pack.zip",
         [&server](const fs::path& folder) {
             server.serve("/missing.zip", "<html>not here</html>", 404);
             downloadInto(server.baseURL() + "/missing.zip", folder / "pack.zip");
         }},
    };
}

TEST(AtomicWrites, AWriteThatFailsPartWayLeavesThePreviousFileWhole)
{
    TestServers::FaultServer server;
    for (const Writer& writer : writers(server))
    {
        SCOPED_TRACE(writer.name);
        FilesTest::TempDir folder;
        const fs::path previous = fs::path(folder.path()) / writer.file;
        FilesTest::writeFile(previous.string(), writer.previous);
        const std::map<std::string, std::string> before = filesOf(previous.parent_path());

        writer.failingWrite(folder.path());

        EXPECT_EQ(FilesTest::readFile(previous.string()), writer.previous);
        EXPECT_EQ(filesOf(previous.parent_path()), before) << "nothing partial beside it";
    }
}

TEST(AtomicWrites, AWholeWriteReplacesTheFileAndLeavesNothingBeside)
{
    TestServers::FaultServer server;
    server.serve("/pack.zip", "the new pack's bytes");
    FilesTest::TempDir folder;
    const fs::path pack = fs::path(folder.path()) / "pack.zip";
    FilesTest::writeFile(pack.string(), kPrevious);
    downloadInto(server.baseURL() + "/pack.zip", pack);
    EXPECT_EQ(FilesTest::readFile(pack.string()), "the new pack's bytes");

    Dadez::WindowMemory memory;
    memory.width = 800;
    memory.height = 600;
    EXPECT_TRUE(memory.save(folder.path()));
    EXPECT_EQ(Dadez::WindowMemory::load(folder.path()).width, 800);

    std::set<std::string> names;
    for (const auto& [name, bytes] : filesOf(folder.path()))
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"pack.zip", Dadez::WindowMemory::kFileName}));
}

} // namespace
