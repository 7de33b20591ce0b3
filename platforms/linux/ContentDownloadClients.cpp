/*
 * Runs three download clients through one cycle: ask an asset manager for the server's catalogue,
 * take the answer in a delegate callback, choose what to queue, and note what was installed.
 * Queued downloads carry a client's flag key, by which their notifications find the way back. The
 * level and voice clients restore a saved catalogue when constructed, and that switches off the
 * build flag of later requests; the water demo saves none and asks for a build on each request.
 * Reachability is either pushed in beforehand, starting at 0, or measured through
 * contentServerReachability when needed.
 */
#include "ContentDownloadClients.h"

#include <atomic>
#include <system_error>

#include <arpa/inet.h>

#include "Data/GameSettings.h"
#include "Flow/MessageID.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "assets/DownloadFolder.h"
#include "assets/EasyReachability.h"
#include "http/UrlPolicy.h"

namespace Dadez
{
namespace fs = std::filesystem;
using Orvel::Logger;

namespace
{
constexpr const char* kTag = "Downloads";

// Unit of the sizes shown to the player: 1572864 bytes become 1.5. The division is done in double,
// so byte counts are exact up to 2^53 and the rounding comes with the cast to float.
float megabytes(int64_t bytes)
{
    return static_cast<float>(static_cast<double>(bytes) / 1048576.0);
}

// An existing folder counts as success and leaves `reason` alone. Otherwise `reason` gets the
// error's text even when nothing went wrong, so it means something only after a false return.
bool makeFolder(const fs::path& folder, std::string& reason)
{
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    // Missing parents are made too. Success is read from `error`, because the function's own
    // return value is also false when the folder already exists; the call clears the code on
    // success, so nothing left by the check above leaks through.
    fs::create_directories(folder, error);
    reason = error.message();
    return !error;
}

// Restores the saved local catalogue; true when it was read.
bool restoreCatalog(Services::QLAAssetManager& manager, const fs::path& path, const char* who)
{
    std::error_code error;
    // No file is the normal state before the first save, so this returns without a warning.
    if (!fs::exists(path, error))
        return false;
    Services::CatalogError restoreError;
    if (manager.restoreLocalAssetCatalogStateFromFileAtPath(path, &restoreError))
        return true;
    if (restoreError.description.empty())
        Logger::printf(kTag, Logger::LS_WARN, "%sFailed loading saved catalog with no error\n", who);
    else
        Logger::printf(kTag, Logger::LS_WARN, "%sFailed loading saved catalog with error %s\n", who,
                       restoreError.description.c_str());
    return false;
}

// The compressed size of the server's latest version of the asset (0 when the server lists none).
int64_t latestServerSize(const Services::QLAAssetManager& manager, const std::string& name)
{
    // Two lookups: the name gives the latest version, then version and name give the entry. If
    // either fails the size is 0 and adds nothing to a batch sum.
    if (auto latest = manager.latestVersionForAssetNamed(name))
        if (auto server = manager.versionOfAssetNamed(*latest, name))
            return server->fileSizeCompressed;
    return 0;
}

// Entries already in the local catalogue are left untouched, because their isInstalled flag
// records what is on this machine; overwriting them with the server's copy would lose it.
void addServerAssetsMissingLocally(Services::QLAAssetManager& manager)
{
    for (const Services::QLAAsset& asset : manager.serverAssetCatalog())
        if (!manager.isAssetListedInCatalogNamed(asset.assetName))
            manager.currentLocalAssetCatalog()[asset.assetName] = asset;
}

// The asset and the flag both matter later: ContentDownloads ignores a notification without an
// asset and picks the client by its flag key.
void queueDownload(Services::QLAAssetManager& manager, const Services::QLAAsset& asset, const char* flagKey)
{
    Services::DownloadUserInfo info;
    info.asset = asset;
    info.values[flagKey] = "YES";
    manager.downloadAssetNamed(asset.assetName, std::move(info));
}

// Removals go through the download folder's guard: only what lies strictly inside `home` goes.
void removeLogged(const fs::path& home, const fs::path& path, const char* deleted, const char* failed)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present; a plain exists would follow it and leave it behind. A path that is not there is
    // passed over without a log line.
    if (!fs::exists(fs::symlink_status(path, error)))
        return;
    // `failed` and `deleted` are used as printf formats, so both must take exactly two strings:
    // the path, then a short word.
    if (!Services::removeInsideFolder(home, path, kTag))
        Logger::printf(kTag, Logger::LS_WARN, failed, path.c_str(), "not removed");
    else
        Logger::printf(kTag, Logger::LS_INFO, deleted, path.c_str(), "ok");
}
} // namespace

namespace
{
// Starts at 0, so a content server given by name counts as unreachable until a status has been
// set. It is atomic, so a store and a load may come from different threads.
std::atomic<int32_t> gLastPlatformReachability{0};
} // namespace

void setLastPlatformReachability(int32_t status)
{
    gLastPlatformReachability = status;
}

bool hostNeedsNameLookup(const std::string& host)
{
    if (Services::isLoopbackHost(host))
        return false;
    std::string bare = host;
    // URLs write an IPv6 address in square brackets, which inet_pton does not accept. The size
    // test leaves a bare "[]" as it is, and that then fails both parses and counts as a name.
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    // Sized for the longer IPv6 form, so it can hold either result. The parsed bytes are not used;
    // what counts is the return value 1, which inet_pton gives for a complete written address.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, bare.c_str(), address) != 1 && inet_pton(AF_INET6, bare.c_str(), address) != 1;
}

int32_t contentServerReachability()
{
    Services::UrlParts parts;
    // A server URL that cannot be split into its parts counts as no server.
    if (!Services::splitUrl(Services::QLAAssetManager::serviceSettings().productionURL, parts))
        return 0;
    if (hostNeedsNameLookup(parts.host))
        return gLastPlatformReachability.load();
    return Services::EasyReachability::sharedReachability().remoteHostStatusFor(parts.host);
}

std::unique_ptr<Services::QLAAssetManager> makeContentAssetManager(const fs::path& home, const std::string& appName)
{
    auto manager = std::make_unique<Services::QLAAssetManager>(home, appName, "ge", "HQ", "1.0");
    manager->setNetworkReachabilityMode(0);
    manager->setMaxConcurrentDownloads(1);
    return manager;
}

// --- level of the week ------------------------------------------------------------------------

const char* LevelOfWeekAssetManager::appName()
{
    return GameSettings::localeIsUSA ? "kqz-lotw-domestic" : "kqz-lotw-international";
}

// If the home folder cannot be made, mAssetManager stays null and the request, download, save and
// stop calls test for that and do nothing. The list callback has no such test, since it follows a
// request that needed the manager. The catalogue file lies beside the home folder, not in it.
LevelOfWeekAssetManager::LevelOfWeekAssetManager(const fs::path& dravFolder)
    : mHome(dravFolder / "LevelOfTheWeek"), mCatalogPath(dravFolder / kCatalogName)
{
    Logger::printf(kTag, Logger::LS_INFO, "[LevelOfWeekAssetManager] initWithDRAVPath: %s\n", dravFolder.c_str());
    std::string reason;
    if (!makeFolder(mHome, reason))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "[LevelOfWeekAssetManager] Error creating DRAV directory: %s\n",
                       reason.c_str());
        return;
    }
    mAssetManager = makeContentAssetManager(mHome, appName());
    if (restoreCatalog(*mAssetManager, mCatalogPath, "[LevelOfWeekAssetManager] "))
        mBuildLocalAssetCatalog = false;
}

// Needs setReachabilityStatus with a non-zero value first, as the initial 0 makes this return
// silently. The answer arrives later in one of the two list callbacks.
void LevelOfWeekAssetManager::requestDRAVCatalog()
{
    if (!mAssetManager || mReachabilityStatus == 0)
        return;
    if (!mAssetManager->downloadAssetCatalogFromServerBuildAssetCatalog(mBuildLocalAssetCatalog, this))
        Logger::printf(kTag, Logger::LS_INFO, "[LevelOfWeekAssetManager] Error getting asset catalog: %s\n",
                       "not started");
}

// An installed asset is still fetched when the server has a newer version, and a missing one is
// fetched whatever its version. It uses mAssetManager unchecked, so callers must have one.
bool LevelOfWeekAssetManager::needsDownload(const Services::QLAAsset& asset) const
{
    return mAssetManager->serverHasNewerVersionForAssetNamed(asset.assetName) || !asset.isInstalled;
}

void LevelOfWeekAssetManager::assetManagerServerListDidFinishLoading()
{
    // New server entries are merged before the sum below, so an asset seen for the first time is
    // part of the batch.
    addServerAssetsMissingLocally(*mAssetManager);
    mNumAssetDownloads = static_cast<int32_t>(mAssetManager->currentLocalAssetCatalog().size());
    int64_t batch = 0;
    for (const auto& [name, asset] : mAssetManager->currentLocalAssetCatalog())
        if (needsDownload(asset) && mReachabilityStatus != 0)
            batch += latestServerSize(*mAssetManager, name);
    // Exactly 1048576 bytes still starts at once, while 1048577 off Wi-Fi asks first; status 0
    // also counts as off Wi-Fi. The size is compared first, so a small batch needs no reachability
    // test.
    if (batch > kPromptBytes && contentServerReachability() != Services::ReachableViaWiFiNetwork)
    {
        Orvel::PropertyList available;
        available.setValueForKey("isDownloadAvailable", 1);
        available.setValueForKey("downloadSize", megabytes(batch));
        sendPlatformMessage(MID_NotifyLevelOfTheWeekAvailable, available);
        // Nothing is queued on this path. A later downloadAssets call walks the catalogue again
        // and makes its own choice.
        return;
    }
    downloadAssets();
}

void LevelOfWeekAssetManager::assetManagerServerListDidFailWithError(const std::string& error)
{
    Logger::printf(kTag, Logger::LS_WARN, "[LevelOfWeekAssetManager] Error getting asset catalog: %s\n", error.c_str());
}

// Chooses from the catalogue as it stands at the call, with the same test as the size sum. An
// asset marked installed in the meantime is skipped unless the server has a newer version.
void LevelOfWeekAssetManager::downloadAssets()
{
    if (!mAssetManager)
        return;
    for (const auto& [name, asset] : mAssetManager->currentLocalAssetCatalog())
    {
        if (!needsDownload(asset) || mReachabilityStatus == 0)
            continue;
        Logger::printf(kTag, Logger::LS_INFO, "[LevelOfWeekAssetManager] Kicking off download for asset: %s\n",
                       name.c_str());
        queueDownload(*mAssetManager, asset, kFlagKey);
    }
}

// Returns the value after the decrement: with two counted, the first call gives 1 and the second
// 0.
int32_t LevelOfWeekAssetManager::dequeueNumAssetsDownloading()
{
    return --mNumAssetDownloads;
}

// Changes the catalogue in memory; saveDRAVAssetCatalogToDisk must follow for the mark to outlast
// this run. A name that is not in the catalogue changes nothing.
void LevelOfWeekAssetManager::downloadSucceededForAsset(const std::string& name)
{
    if (!mAssetManager)
        return;
    auto& catalog = mAssetManager->currentLocalAssetCatalog();
    if (auto local = catalog.find(name); local != catalog.end())
    {
        // The entry may still hold the version from before the download. It takes the server's
        // latest, or else the asset could go on looking outdated. If the server lists no version
        // the old one stays, but the asset is still marked installed.
        if (auto latest = mAssetManager->latestVersionForAssetNamed(name))
            local->second.assetVersion = *latest;
        local->second.isInstalled = true;
        Logger::printf(kTag, Logger::LS_INFO, "[LevelOfWeekAssetManager] Asset Marked: Installed in LocalCatalog\n");
    }
}

void LevelOfWeekAssetManager::saveDRAVAssetCatalogToDisk()
{
    Services::CatalogError error;
    if (mAssetManager && !mAssetManager->saveLocalAssetCatalogStateToFileAtPath(mCatalogPath, &error))
        Logger::printf(kTag, Logger::LS_ERROR,
                       "[LevelOfWeekAssetManager] Error saving Level of the Week local catalog path: %s\n",
                       error.description.c_str());
}

void LevelOfWeekAssetManager::stopAllDownloads()
{
    Logger::printf(kTag, Logger::LS_INFO, "[LevelOfWeekAssetManager] stopAllDownloads\n");
    if (mAssetManager)
        mAssetManager->stopAllDownloads();
}

void LevelOfWeekAssetManager::suspendDownloadQueue()
{
    if (mAssetManager)
        mAssetManager->suspendDownloadQueue();
}

void LevelOfWeekAssetManager::resumeDownloadQueue()
{
    if (mAssetManager)
        mAssetManager->resumeDownloadQueue();
}

// --- voice-over pack --------------------------------------------------------------------------

VoiceAssetManager::VoiceAssetManager(const fs::path& dravFolder)
    : mDravFolder(dravFolder), mHome(dravFolder / "Localized_VO"), mCatalogPath(dravFolder / kCatalogName)
{
    Logger::printf(kTag, Logger::LS_INFO, "[VoiceAssetManager] initWithDRAVPath:%s\n", dravFolder.c_str());
    std::string reason;
    // Without the folder there is no manager, and requestDRAVAssetCatalog then returns at once.
    if (!makeFolder(mHome, reason))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "[VoiceAssetManager] Error Creating DRAV directory: %s\n", reason.c_str());
        return;
    }
    mAssetManager = makeContentAssetManager(mHome, kAppName);
    // Voice lines found in the downloaded pack are served before the shipped ones.
    const fs::path content = mHome / "Content";
    std::error_code error;
    if (Orvel::FileManager* files = Orvel::FileManager::getInstancePtr(); files != nullptr)
    {
        // Made before anything has been downloaded, so the base path added below points at a real
        // folder from the start.
        fs::create_directories(content, error);
        files->mFileMapper.discoverFilesOnDisk(content.string());
        files->mDefaultHandler->addBasePath(content.string(), 0);
    }
    if (restoreCatalog(*mAssetManager, mCatalogPath, ""))
        mBuildLocalAssetCatalog = false;
}

// Wi-Fi is required, and it is measured here at the call instead of being pushed in as for the
// level client. On another connection this returns silently and the catalogue is not asked for.
void VoiceAssetManager::requestDRAVAssetCatalog()
{
    if (!mAssetManager || contentServerReachability() != Services::ReachableViaWiFiNetwork)
        return;
    mShouldRequestDRAVCatalog = false;
    if (!mAssetManager->downloadAssetCatalogFromServerBuildAssetCatalog(mBuildLocalAssetCatalog, this))
        Logger::printf(kTag, Logger::LS_INFO, "Error getting asset catalog: %s\n", "not started");
}

// Deals with the one pack named by mCurrentAssetName, so setCurrentAssetName must come before the
// request. A pack the server does not list is ignored, and one that is installed and current is
// left alone.
void VoiceAssetManager::assetManagerServerListDidFinishLoading()
{
    const Services::QLAAsset* server = nullptr;
    for (const Services::QLAAsset& asset : mAssetManager->serverAssetCatalog())
        if (asset.assetName == mCurrentAssetName)
        {
            server = &asset;
            break;
        }
    if (server == nullptr)
        return;
    // Set as soon as the server's entry is known, so it holds the server's size even when a test
    // below ends the call without a download.
    mNumBytesForDownload = server->fileSizeCompressed;
    auto& catalog = mAssetManager->currentLocalAssetCatalog();
    auto local = catalog.find(mCurrentAssetName);
    if (local == catalog.end())
    {
        // New to the local catalogue: only listed now, downloaded on the next catalogue.
        catalog[mCurrentAssetName] = *server;
        return;
    }
    // A pack that is not installed goes on whatever its version, because the second half of the
    // test is then false.
    if (!mAssetManager->serverHasNewerVersionForAssetNamed(mCurrentAssetName) && local->second.isInstalled)
        return;
    // The connection may have changed while the catalogue was on its way, so Wi-Fi is tested again
    // before the old pack is deleted.
    if (contentServerReachability() != Services::ReachableViaWiFiNetwork)
        return;
    // A copy, because the next call clears isInstalled on the entry itself; the queued asset keeps
    // the values it had before.
    const Services::QLAAsset asset = local->second;
    // Clears the old files and marks before the new download is queued. If that download fails,
    // the pack counts as not installed, so the next catalogue received on Wi-Fi queues it again.
    deletePreviousLanguageVO();
    Logger::printf(kTag, Logger::LS_INFO, "Kicking off download for asset: %s\n", asset.assetName.c_str());
    queueDownload(*mAssetManager, asset, kFlagKey);
}

void VoiceAssetManager::assetManagerServerListDidFailWithError(const std::string& error)
{
    Logger::printf(kTag, Logger::LS_WARN, "Error getting asset catalog: %s\n", error.c_str());
}

// Fills in the size again from the server list already held, without a new request, for instance
// after finishDownload has set it to 0. With no matching entry the old value stays.
void VoiceAssetManager::reAssignNumOfBytes()
{
    if (!mAssetManager || mCurrentAssetName.empty())
        return;
    for (const Services::QLAAsset& asset : mAssetManager->serverAssetCatalog())
        if (asset.assetName == mCurrentAssetName)
            mNumBytesForDownload = asset.fileSizeCompressed;
}

// Uses mAssetManager unchecked; both callers have tested it before they get here.
void VoiceAssetManager::saveCatalog()
{
    Services::CatalogError error;
    if (!mAssetManager->saveLocalAssetCatalogStateToFileAtPath(mCatalogPath, &error))
        Logger::printf(kTag, Logger::LS_ERROR, "Error saving VO local catalog path: %s\n", error.description.c_str());
}

void VoiceAssetManager::saveDRAVAssetCatalogToDisk()
{
    if (!mAssetManager)
        return;
    auto& catalog = mAssetManager->currentLocalAssetCatalog();
    if (auto local = catalog.find(mCurrentAssetName); local != catalog.end())
    {
        if (auto latest = mAssetManager->latestVersionForAssetNamed(mCurrentAssetName))
            local->second.assetVersion = *latest;
        local->second.isInstalled = true;
    }
    // With the name cleared, a later deleteZipFile returns at once until a new pack is set.
    mCurrentAssetName.clear();
    saveCatalog();
}

void VoiceAssetManager::deleteZipFile()
{
    Logger::printf(kTag, Logger::LS_INFO, "[VoiceAssetManager] deleteZipFile\n");
    // An empty name would build the path ".zip"; with no current pack there is nothing to remove.
    if (mCurrentAssetName.empty())
        return;
    // The name came from the server's catalogue: it must stay inside the folder.
    if (Services::isSafeRelativeFileName(mCurrentAssetName + ".zip"))
        removeLogged(mHome, mHome / (mCurrentAssetName + ".zip"), "Deleted file %s (%s)\n", "Error deleting file %s: %s\n");
    // A pack already installed stays: only a half-made one goes with its archive (a second download
    // of the same pack can still be queued when the first has finished).
    const auto& catalog = mAssetManager->currentLocalAssetCatalog();
    const auto local = catalog.find(mCurrentAssetName);
    // A pack missing from the catalogue counts as half-made too, and its content goes.
    if (local != catalog.end() && local->second.isInstalled)
        return;
    deletePreviousLanguageVO();
}

void VoiceAssetManager::deletePreviousLanguageVO()
{
    Logger::printf(kTag, Logger::LS_INFO, "[VoiceAssetManager] deletePreviousLanguageVO\n");
    const fs::path content = mHome / "Content";
    std::error_code error;
    // is_empty is asked after the folder is known to exist. When there is nothing to delete, this
    // returns before the installed flags are touched, so the catalogue and its file stay as they
    // are.
    if (!mAssetManager || !fs::exists(content, error) || fs::is_empty(content, error))
    {
        Logger::printf(kTag, Logger::LS_INFO, "[VoiceAssetManager] No Previous language VO found\n");
        return;
    }
    // The folder stays a base path of the file manager: only what is in it goes.
    for (const auto& entry : fs::directory_iterator(content, error))
        removeLogged(mHome, entry.path(), "Deleted file %s (%s)\n", "Error deleting file %s: %s\n");
    // The whole folder has been emptied, so no entry may keep its mark, whichever pack the files
    // came from.
    for (auto& [name, asset] : mAssetManager->currentLocalAssetCatalog())
        asset.isInstalled = false;
    // Written at once; otherwise a restart could restore installed marks for files that are gone.
    saveCatalog();
    if (Orvel::FileManager* files = Orvel::FileManager::getInstancePtr(); files != nullptr)
        files->updateFileMapper();
}

void VoiceAssetManager::stopAllDownloads()
{
    Logger::printf(kTag, Logger::LS_INFO, "[VoiceAssetManager] stopAllDownloads\n");
    if (!mAssetManager)
        return;
    // Transfers are stopped before the clean-up. deleteZipFile then removes the archive and,
    // unless the current pack is marked installed, empties Content as well.
    mAssetManager->stopAllDownloads();
    deleteZipFile();
}

void VoiceAssetManager::suspendDownloadQueue()
{
    if (mAssetManager)
        mAssetManager->suspendDownloadQueue();
}

void VoiceAssetManager::resumeDownloadQueue()
{
    if (mAssetManager)
        mAssetManager->resumeDownloadQueue();
}

// --- water demo -------------------------------------------------------------------------------

ZuzozEverAssetManager::ZuzozEverAssetManager(const fs::path& dravFolder)
    : mHome(dravFolder), mAssetManager(makeContentAssetManager(dravFolder, kAppName))
{
    // This client uses the given folder itself as its home and makes its manager without
    // conditions, so the methods below do not test it for null.
    Logger::printf(kTag, Logger::LS_INFO, "drav path %s\n", dravFolder.c_str());
}

// Starts a two-step download: the name is kept here, and the list callback queues the asset once
// the catalogue has arrived. The name is kept even when the status is 0 and no request goes out.
void ZuzozEverAssetManager::downloadAsset(const std::string& name)
{
    mCurrentAssetName = name;
    if (mReachabilityStatus == 0)
    {
        Logger::printf(kTag, Logger::LS_INFO, "Not reachable\n");
        return;
    }
    Logger::printf(kTag, Logger::LS_INFO, "REACHABLE\n");
    if (!mAssetManager->downloadAssetCatalogFromServerBuildAssetCatalog(true, this))
        Logger::printf(kTag, Logger::LS_INFO, "Error getting asset catalog: %s\n", "not started");
}

void ZuzozEverAssetManager::assetManagerServerListDidFinishLoading()
{
    const std::string wanted = mCurrentAssetName;
    // Taken and cleared before the search, so another catalogue answer without a new downloadAsset
    // call has no name to look for.
    mCurrentAssetName.clear();
    for (const Services::QLAAsset& asset : mAssetManager->serverAssetCatalog())
    {
        if (asset.assetName != wanted)
            continue;
        // Also marks a download as under way: stopAllDownloads removes the demo's file while this
        // is above 0.
        mNumBytesForDownload = asset.fileSizeCompressed;
        Logger::printf(kTag, Logger::LS_INFO, "Kicking off download for Rivez Demo asset: %s %d\n",
                       asset.assetName.c_str(), static_cast<int>(asset.fileSizeCompressed));
        queueDownload(*mAssetManager, asset, kFlagKey);
        return;
    }
}

void ZuzozEverAssetManager::assetManagerServerListDidFailWithError(const std::string& error)
{
    Logger::printf(kTag, Logger::LS_WARN, "Error getting asset catalog: %s\n", error.c_str());
}

// Goes by the final name alone, which renameDownloadedFile gives. A file still under the server's
// name does not count, and the contents are not looked at.
bool ZuzozEverAssetManager::checkIfDownloadedFileIsComplete() const
{
    const fs::path file = mHome / kFinalFileName;
    std::error_code error;
    if (fs::is_regular_file(file, error))
    {
        Logger::printf(kTag, Logger::LS_INFO, "[ZuzozEverAssetManager] Asset Content:%s exists at Path:%s\n",
                       kFinalFileName, mHome.c_str());
        return true;
    }
    Logger::printf(kTag, Logger::LS_INFO, "[ZuzozEverAssetManager] Asset Content does not exist at:%s\n", file.c_str());
    return false;
}

void ZuzozEverAssetManager::finishDownload()
{
    Logger::printf(kTag, Logger::LS_INFO, "FINISH DOWNLOAD\n");
    // From here on stopAllDownloads returns before its removal step, so a finished download is not
    // deleted.
    mNumBytesForDownload = 0;
}

void ZuzozEverAssetManager::renameDownloadedFile()
{
    const Services::QLAAsset* asset = mAssetManager->assetNamed(kDemoAssetName);
    // The file name comes from the catalogue, so it must be a relative name that stays inside the
    // folder before it is joined to it.
    if (asset == nullptr || !Services::isSafeRelativeFileName(asset->assetFileName))
        return;
    const fs::path downloaded = mHome / asset->assetFileName;
    std::error_code error;
    if (!fs::exists(downloaded, error))
    {
        Logger::printf(kTag, Logger::LS_WARN, "[ZuzozEverAssetManager] File:%s does not exist at Path:%s\n",
                       asset->assetFileName.c_str(), mHome.c_str());
        return;
    }
    // An earlier file of the final name is replaced. A failure goes into `error` instead of being
    // thrown, and the download then keeps its first name.
    fs::rename(downloaded, mHome / kFinalFileName, error);
}

void ZuzozEverAssetManager::stopAllDownloads()
{
    mAssetManager->stopAllDownloads();
    if (mNumBytesForDownload <= 0)
        return;
    // Looked up by the fixed demo name, because mCurrentAssetName was already cleared when the
    // download was queued.
    if (const Services::QLAAsset* asset = mAssetManager->assetNamed(kDemoAssetName))
        mAssetManager->removeDownloadedAssetFileNamed(asset->assetFileName);
}

} // namespace Dadez
