/*
 * Turns the game's messages into download requests, and the downloads' notifications back into
 * messages. A request makes the pack client on first use, hands it the current reachability and
 * starts a catalogue fetch or the downloads. Notifications arrive through one observer and are
 * routed by the flag in their user info. A finished pack is marked, saved and mounted, then its
 * SQL script runs against the open player database once a backup exists. Work left on the main
 * thread queue runs in update, which must be called regularly. When online() is false, messages
 * are declined and no observer is registered.
 */
#include "ContentDownloads.h"

#include <arpa/inet.h>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "Data/GameSettings.h"
#include "DesktopSettings.h"
#include "Flow/MessageID.h"
#include "Flow/ScreenSettings.h"
#include "IO/ConfinedSqlScript.h"
#include "IO/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "assets/EasyReachability.h"
#include "assets/EasyURLCopy.h"
#include "http/MainThreadQueue.h"
#include "http/UrlPolicy.h"

namespace Dadez
{
namespace fs = std::filesystem;
using Orvel::Logger;

namespace
{
constexpr const char* kTag = "Downloads";
// The DatabaseManager key of the open player database that update scripts change;
// runVerifiedScript pairs it with the path of danto.db.
constexpr int kPlayerDatabaseKey = 1000;
constexpr const char* kPackCatalogName = "vexleriapLocalDravCatalog.plist";
// A script of exactly 4194304 bytes is still accepted; one byte more is refused before it is read
// into memory.
constexpr uint64_t kMaxScriptBytes = 4 * 1024 * 1024;

// Unit of the downloadSize value in messages: 5242880 bytes become 5.0.
float megabytes(int64_t bytes)
{
    return static_cast<float>(static_cast<double>(bytes) / 1048576.0);
}

// Local time down to the second, fifteen characters long, so it fits the buffer with its
// terminator. Two calls within one second give the same text, which is why a backup's name may
// need a number added.
std::string timestampNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}
} // namespace

// --- settings ---------------------------------------------------------------------------------

ContentDownloadSettings ContentDownloadSettings::parse(const std::string& text)
{
    // Starts from the defaults and replaces a value only when its key is present with the right
    // type. Malformed text or a wrong type therefore falls back quietly instead of failing.
    ContentDownloadSettings settings;
    // The false turns exceptions off: malformed text gives a discarded value, tested on the next
    // line.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return settings;
    if (auto server = root.find("contentServer"); server != root.end() && server->is_string())
        settings.contentServer = server->get<std::string>();
    if (auto loopback = root.find("allowLoopbackHttp"); loopback != root.end() && loopback->is_boolean())
        settings.allowLoopbackHttp = loopback->get<bool>();
    // "host/content" becomes "host/content/". An empty server is left empty, since a lone slash
    // would make it look as if one were set.
    if (!settings.contentServer.empty() && settings.contentServer.back() != '/')
        settings.contentServer += '/';
    return settings;
}

ContentDownloadSettings ContentDownloadSettings::load(const std::string& folder)
{
    std::ifstream in(fs::path(folder) / DesktopSettings::kFileName, std::ios::binary);
    // A missing or unreadable settings file is not an error; it gives the defaults.
    if (!in)
        return {};
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

// --- update scripts ---------------------------------------------------------------------------

bool runDownloadedUpdateScript(int databaseKey, const fs::path& script, const fs::path& databasePath)
{
    std::error_code error;
    // With the error code overload a missing file is reported through `error` and refused below,
    // not thrown. True is returned only at the very end, when the backup was made and the whole
    // script went through.
    const auto size = fs::file_size(script, error);
    if (error || size > kMaxScriptBytes)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "update script %s cannot be read or is too large\n", script.c_str());
        return false;
    }
    std::ifstream in(script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The connection the game already has open. It is borrowed from DatabaseManager, so it is not
    // closed here.
    sqlite3* database = Orvel::DatabaseManager::getDatabase(databaseKey);
    if (database == nullptr)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "update script %s: the player database is not open\n", script.c_str());
        return false;
    }

    // The dated backup first; no backup, no script.
    const fs::path stem = databasePath.parent_path() / databasePath.stem();
    // Lies beside the database: danto.db gives a name starting with "danto.backup-", then the time
    // and ".db".
    fs::path backupPath = stem.string() + ".backup-" + timestampNow() + ".db";
    // Opening an existing file and copying into it would overwrite an earlier backup. A taken name
    // therefore gets -2, -3 and so on, with 99 the last number tried, and the time is read anew on
    // each pass.
    for (int n = 2; fs::exists(backupPath, error) && n < 100; ++n)
        backupPath = stem.string() + ".backup-" + timestampNow() + "-" + std::to_string(n) + ".db";
    sqlite3* backup = nullptr;
    bool backedUp = sqlite3_open(backupPath.c_str(), &backup) == SQLITE_OK;
    if (backedUp)
    {
        // Copying through the live connection takes the database as SQLite sees it, including
        // pages still in a write-ahead log, which a plain copy of the file could miss.
        sqlite3_backup* copy = sqlite3_backup_init(backup, "main", database, "main");
        // -1 copies all pages in one step, so SQLITE_DONE is the one good result. A busy or locked
        // database gives another code and counts as no backup.
        backedUp = copy != nullptr && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
        // Finish frees the copy object and must run even after a failed step. That is why it
        // stands on the left of &&, where an earlier false cannot skip it.
        if (copy != nullptr)
            backedUp = sqlite3_backup_finish(copy) == SQLITE_OK && backedUp;
    }
    // Called for both outcomes: sqlite3_open can hand back a handle even when it fails, and
    // closing null does nothing.
    sqlite3_close(backup);
    if (!backedUp)
    {
        // A partial file is removed, so that it cannot later be taken for a whole backup.
        fs::remove(backupPath, error);
        Logger::printf(kTag, Logger::LS_ERROR, "update script %s not run: no backup of the player database\n",
                       script.c_str());
        return false;
    }

    // Statement by statement inside its own savepoint, under an authorizer: a script can change
    // tables but never end that savepoint, attach another file or change the database's settings.
    const Orvel::ConfinedSqlResult result = Orvel::runConfinedSqlScript(database, text.str());
    // The backup file stays whether the script succeeded or was refused, and its name is logged in
    // both cases.
    if (!result.succeeded)
    {
        Logger::printf(kTag, Logger::LS_ERROR, "update script %s refused (%s); nothing of it is kept (backup %s)\n",
                       script.c_str(), result.error.c_str(), backupPath.filename().c_str());
        return false;
    }
    Logger::printf(kTag, Logger::LS_INFO, "update script %s ran, %d statements (backup %s)\n", script.filename().c_str(),
                   result.statementsRun, backupPath.filename().c_str());
    return true;
}

// --- the content packs' client ----------------------------------------------------------------

IAPAssetManager::IAPAssetManager(const fs::path& dravFolder)
    : mHome(dravFolder / "iapassets"), mCatalogPath(dravFolder / "iapassets" / kPackCatalogName),
      mAssetManager(mHome, kAppName, "ge", "HQ", "1.0")
{
    std::error_code error;
    fs::create_directories(mHome, error);
    // A folder that cannot be made is logged and the constructor goes on, since the manager is a
    // plain member and already exists.
    if (error)
        Logger::printf(kTag, Logger::LS_ERROR, "[IAPAssetManager] Error Creating DRAV/vexleriap directory: %s\n",
                       error.message().c_str());
    mAssetManager.setNetworkReachabilityMode(0);
    mAssetManager.setMaxConcurrentDownloads(1);
    Services::CatalogError restoreError;
    // The file's existence is asked again in the second branch, so that a first run without a
    // catalogue logs nothing and a file that could not be restored gives the warning.
    if (fs::exists(mCatalogPath, error) && mAssetManager.restoreLocalAssetCatalogStateFromFileAtPath(mCatalogPath, &restoreError))
        mBuildLocalAssetCatalog = false;
    else if (fs::exists(mCatalogPath, error))
        Logger::printf(kTag, Logger::LS_WARN, "[IAPAssetManager] Failed loading saved catalog with error %s\n",
                       restoreError.description.c_str());
}

// Returns silently while the status is 0, its starting value, which is why messageRx sets the
// status just before calling.
void IAPAssetManager::requestDRAVAssetCatalog()
{
    if (mReachabilityStatus == 0)
        return;
    if (!mAssetManager.downloadAssetCatalogFromServerBuildAssetCatalog(mBuildLocalAssetCatalog, this))
        Logger::printf(kTag, Logger::LS_INFO, "[IAPAssetManager] Error getting asset catalog: %s\n", "not started");
}

// The list callback and downloadAssets share this test, so what is announced and what is queued
// follow the same rule.
bool IAPAssetManager::needsDownload(const Services::QLAAsset& asset) const
{
    return mAssetManager.serverHasNewerVersionForAssetNamed(asset.assetName) || !asset.isInstalled;
}

// Measures and reports but queues nothing; downloads start with MID_RequestDownloadPackContent.
// New server entries are merged first, so they are part of the sums.
void IAPAssetManager::assetManagerServerListDidFinishLoading()
{
    for (const Services::QLAAsset& asset : mAssetManager.serverAssetCatalog())
        if (!mAssetManager.isAssetListedInCatalogNamed(asset.assetName))
            mAssetManager.currentLocalAssetCatalog()[asset.assetName] = asset;
    int64_t batch = 0;
    size_t installed = 0;
    // Begun afresh for each catalogue; otherwise a second answer would add the same sizes again
    // and the batch could not be seen to finish.
    mNumBytesForDownload = 0;
    for (auto& [name, asset] : mAssetManager.currentLocalAssetCatalog())
    {
        if (asset.isInstalled)
            ++installed;
        if (!needsDownload(asset) || mReachabilityStatus == 0)
            continue;
        // Summed from the local entries, because those are what downloadAssets queues and
        // handleDownloadSucceeded counts back. `batch` below takes the server's latest sizes for
        // the message instead. A local entry of 10 MB with a newer version of 12 MB adds 10 to
        // this total and 12 to the batch.
        mNumBytesForDownload += asset.fileSizeCompressed;
        if (auto latest = mAssetManager.latestVersionForAssetNamed(name))
            if (auto server = mAssetManager.versionOfAssetNamed(*latest, name))
                batch += server->fileSizeCompressed;
    }
    Orvel::PropertyList availability;
    availability.setValueForKey("isDownloadAvailable", 1);
    availability.setValueForKey("downloadSize", megabytes(batch));
    sendPlatformMessage(MID_NotifyPackContentAvailability, availability);
    // Sent in addition to the availability message. An empty catalogue passes the first test too,
    // as 0 equals 0, and entries that are all marked installed pass it even when a newer version
    // makes the batch positive.
    if (installed == mAssetManager.currentLocalAssetCatalog().size() || batch == 0)
        sendPlatformMessage(MID_NotifyPackContentInstalled);
}

void IAPAssetManager::loadArchiveDescription(const Services::QLAAsset& asset)
{
    const auto& local = mAssetManager.currentLocalAssetCatalog();
    if (local.find(asset.assetName) == local.end())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR: THIS ASSET SHOULD BE IN THE LOCAL CATALOG!!!!\n");
        return;
    }
    // An archive's description of the files it brings, applied to the downloaded content.
    const fs::path description = mAssetManager.docsDirectory() / "archive_desc.xml";
    std::error_code error;
    // Many archives may bring no description; then there is nothing to apply.
    if (!fs::exists(description, error))
        return;
    Logger::printf(kTag, Logger::LS_INFO, "archive description found for %s, renaming!\n", asset.assetName.c_str());
    // Named after the asset, because the next archive's description would arrive under the same
    // plain name. Moving it also keeps a later call from applying it again.
    const fs::path renamed = mAssetManager.docsDirectory() / ("archive_desc-" + asset.assetName + ".xml");
    fs::rename(description, renamed, error);
    if (error)
        Logger::printf(kTag, Logger::LS_WARN, "File rename error: %s\n", error.message().c_str());
    else
        Logger::printf(kTag, Logger::LS_INFO, "great success for %s, renaming!\n", asset.assetName.c_str());
    // If the rename failed, the file is still under its first name and is read from there, so the
    // content is processed either way.
    Orvel::ZipUtilities::LoadArchiveDescription(error ? description.string() : renamed.string(),
                                                (mAssetManager.docsDirectory() / "Content").string(), true);
}

void IAPAssetManager::assetManagerServerListDidFailWithError(const std::string& error)
{
    Logger::printf(kTag, Logger::LS_WARN, "[IAPAssetManager] Error getting asset catalog: %s\n", error.c_str());
}

// Works from the local catalogue, so a catalogue must have been restored or received before there
// is anything to queue. The manager is limited to one transfer at a time; the others wait in its
// queue.
void IAPAssetManager::downloadAssets()
{
    for (auto& [name, asset] : mAssetManager.currentLocalAssetCatalog())
    {
        if (!needsDownload(asset) || mReachabilityStatus == 0)
            continue;
        Logger::printf(kTag, Logger::LS_INFO, "[IAPAssetManager] Kicking off download for vexler iap asset: %s %d\n",
                       name.c_str(), static_cast<int>(asset.fileSizeCompressed));
        Services::DownloadUserInfo info;
        // The local entry goes along with its size, and the progress and completion sums are built
        // on that size.
        info.asset = asset;
        info.values[kFlagKey] = "YES";
        mAssetManager.downloadAssetNamed(name, std::move(info));
    }
}

// Counts one finished asset and returns true when the batch is complete. With a total of 30 from
// assets of 10 and 20, the first gives 10 and false, the second 30 and true. The item and its
// asset are used unchecked, as onDownloadNotification has already tested both.
bool IAPAssetManager::handleDownloadSucceeded(const Services::DownloadNotification& notification)
{
    const Services::QLAAsset& asset = *notification.item->userInfo.asset;
    auto& local = mAssetManager.currentLocalAssetCatalog();
    if (auto found = local.find(asset.assetName); found != local.end())
    {
        // The version that arrived is the one now installed.
        if (auto latest = mAssetManager.latestVersionForAssetNamed(asset.assetName))
            found->second.assetVersion = *latest;
        found->second.isInstalled = true;
    }
    mTotalBytesDownloaded += asset.fileSizeCompressed;
    Logger::printf(kTag, Logger::LS_INFO, "[DantoGameViewController] Download Succeeded for Vexler IAP asset: %s\n",
                   asset.assetName.c_str());
    loadArchiveDescription(asset);
    if (mTotalBytesDownloaded >= mNumBytesForDownload)
    {
        // Back to zero for the next batch, which would otherwise start with these bytes already
        // counted.
        mTotalBytesDownloaded = 0;
        finishDownload();
        return true;
    }
    return false;
}

void IAPAssetManager::stopAllDownloads()
{
    Logger::printf(kTag, Logger::LS_INFO, "[IAPAssetManager] stopAllDownloads\n");
    mAssetManager.stopAllDownloads();
    // Clearing both sums drops the batch as a whole. Progress that still arrives is then ignored,
    // because packDownloadEvent returns when the total is 0.
    mTotalBytesDownloaded = 0;
    mNumBytesForDownload = 0;
}

void IAPAssetManager::finishDownload()
{
    mNumBytesForDownload = 0;
}

void IAPAssetManager::saveDRAVAssetCatalogToDisk()
{
    Services::CatalogError error;
    if (!mAssetManager.saveLocalAssetCatalogStateToFileAtPath(mCatalogPath, &error))
        Logger::printf(kTag, Logger::LS_ERROR, "Error saving local catalog path: %s\n", error.description.c_str());
}

void IAPAssetManager::deletePartiallyDownloadedFile(const Services::QLAAsset& asset)
{
    // The manager refuses names that would leave its folder.
    mAssetManager.removeDownloadedAssetFileNamed(asset.assetFileName);
}

// --- the shell's side -------------------------------------------------------------------------

ContentDownloads::ContentDownloads(std::string userDataFolder, ContentDownloadSettings settings)
    : mUserDataFolder(std::move(userDataFolder)), mSettings(std::move(settings)),
      mDravFolder(fs::path(mUserDataFolder) / "DRAV")
{
    // Done before the online() test, so it happens whether or not downloads are in use.
    mountDownloadedContentOnDisk();
    if (!online())
        return;
    // The response cache's folder sits with the service library's caches; it is made with the shared
    // download queue, just below.
    if (!mUserDataFolder.empty())
        Services::EasyURLDownloader::setSharedCachesFolder(fs::path(mUserDataFolder) / "services" / "caches");
    // The copier and the downloader get the same settings, so the loopback rule is the same for
    // both.
    Services::HttpSettings http;
    http.allowLoopbackHttp = mSettings.allowLoopbackHttp;
    Services::EasyURLCopy::sharedCopier().setHttpSettings(http);
    Services::EasyURLDownloader::sharedDownloader().setHttpSettings(http);
    // Set before any client is made here; contentServerReachability reads the URL back from these
    // settings.
    Services::QLAAssetManager::setServiceSettings({mSettings.contentServer, ""});
    std::error_code error;
    fs::create_directories(mDravFolder, error);
    // One observer receives the notifications of the different clients, and the handler sorts
    // them. The lambda holds `this`, so the destructor must remove it.
    mObserver = Services::DownloadNotificationCenter::defaultCenter().addObserver(
        "", [this](const Services::DownloadNotification& notification) { onDownloadNotification(notification); });
}

ContentDownloads::~ContentDownloads()
{
    // The observer goes first: it calls into this object, and nothing may reach it while the
    // clients are taken down. 0 means none was registered.
    if (mObserver != 0)
        Services::DownloadNotificationCenter::defaultCenter().removeObserver(mObserver);
    mPackClient.reset();
    mLevelOfTheWeekClient.reset();
    mVoiceOverClient.reset();
    mWaterDemoClient.reset();
    mAssetManager.reset();
    // Runs what is still queued, at a point where the clients are gone and no notification can
    // come back here.
    Services::MainThreadQueue::shared().drain();
    unmountDownloadedContent();
    // Undoes the constructor's service settings, which are shared and would otherwise outlive this
    // object.
    if (online())
        Services::QLAAssetManager::setServiceSettings({});
}

void ContentDownloads::presentConnectionProblemAlert()
{
    Orvel::PropertyList properties;
    properties.setValueForKey("DialogueType", 1);
    properties.setValueForKey("Header", Orvel::TextManager::getString("ERROR_OCCURED"));
    properties.setValueForKey("Layout", "/Dadez/Data/SN_Dialogue_Checkmark.xml");
    properties.setValueForKey("Body", Orvel::TextManager::getString("ERROR_NETWORK"));
    ScreenSettings::goDialogue(properties);
}

// The same rule as contentServerReachability, applied to this object's own settings and its own
// measured status.
int32_t ContentDownloads::reachabilityStatus() const
{
    Services::UrlParts parts;
    if (!Services::splitUrl(mSettings.contentServer, parts))
        return 0;
    // A name would need a lookup, which may block for seconds: the game thread takes the platform's
    // last measured status instead, and the transfer's worker tests the host itself. A loopback name
    // or an address is answered at once.
    if (!hostNeedsNameLookup(parts.host))
        return Services::EasyReachability::sharedReachability().remoteHostStatusFor(parts.host);
    return mReachabilityStatus;
}

// Queued work runs on the thread that calls this, which must be the main thread.
void ContentDownloads::update()
{
    Services::MainThreadQueue::shared().drain();
}

// True means the message was handled. mainContentMessage is asked first, then clientMessage if
// that declined; the switch sees what both left.
bool ContentDownloads::messageRx(const Orvel::Message& message)
{
    if (!online())
        return false;
    if (mainContentMessage(message) || clientMessage(message))
        return true;
    switch (message.getID())
    {
    case MID_RequestPackContentCatalog:
        // Made on the first request and kept, so later requests find its catalogue and sums as
        // they were.
        if (!mPackClient)
            mPackClient = std::make_unique<IAPAssetManager>(mDravFolder);
        // The client remembers just the last value pushed in, so the status is renewed for each
        // request.
        mPackClient->setReachabilityStatus(reachabilityStatus());
        mPackClient->requestDRAVAssetCatalog();
        return true;
    case MID_RequestDownloadPackContent:
        if (!mPackClient)
            mPackClient = std::make_unique<IAPAssetManager>(mDravFolder);
        mPackClient->setReachabilityStatus(reachabilityStatus());
        if (reachabilityStatus() != 0)
        {
            Logger::printf(kTag, Logger::LS_INFO, "DOWNLOADING IAP ASSETS!\n");
            mPackClient->downloadAssets();
            sendPlatformMessage(MID_NotifyPackContentDownloadStarted);
        }
        else
        {
            // Without a connection the player sees the alert and the game gets the failure
            // message. Stopping afterwards clears whatever an earlier request had queued, together
            // with its sums.
            presentConnectionProblemAlert();
            sendPlatformMessage(MID_NotifyPackContentDownloadFailed);
            mPackClient->stopAllDownloads();
        }
        return true;
    case MID_RequestStopPackContentDownloads:
        // With no client nothing can be running, and the message still counts as handled.
        if (mPackClient)
            mPackClient->stopAllDownloads();
        return true;
    default:
        return false;
    }
}

void ContentDownloads::onDownloadNotification(const Services::DownloadNotification& notification)
{
    // Downloads that carry no asset do not belong to a client here.
    if (!notification.item || !notification.item->userInfo.asset)
        return;
    const Services::DownloadUserInfo& info = notification.item->userInfo;
    // The first matching flag decides. A flagged download whose client does not exist is dropped
    // inside its branch and does not fall through to the main content, which is recognised by its
    // home folder instead of a flag.
    if (info.hasFlag(IAPAssetManager::kFlagKey))
    {
        if (mPackClient)
            packDownloadEvent(notification);
    }
    else if (info.hasFlag(LevelOfWeekAssetManager::kFlagKey))
    {
        if (mLevelOfTheWeekClient)
            levelOfTheWeekEvent(notification);
    }
    else if (info.hasFlag(VoiceAssetManager::kFlagKey))
    {
        if (mVoiceOverClient)
            voiceOverEvent(notification);
    }
    else if (info.hasFlag(ZuzozEverAssetManager::kFlagKey))
    {
        if (mWaterDemoClient)
            waterDemoEvent(notification);
    }
    else if (mAssetManager && notification.item->homeFolder == mAssetManager->docsDirectory())
        mainContentEvent(notification);
}

void ContentDownloads::packDownloadEvent(const Services::DownloadNotification& notification)
{
    const Services::QLAAsset& asset = *notification.item->userInfo.asset;
    if (notification.name == Services::DownloadSucceededNotification)
        packDownloadSucceeded(notification);
    else if (notification.name == Services::DownloadFailedNotification ||
             notification.name == Services::DownloadCancelledNotification)
    {
        // One failed or cancelled asset ends the whole batch: its partial file is removed, then
        // the remaining downloads are stopped and the sums cleared.
        const bool failed = notification.name == Services::DownloadFailedNotification;
        Logger::printf(kTag, Logger::LS_WARN, "%s for vexler iap asset %s: %s\n", failed ? "Download failed" : "Download cancelled",
                       asset.assetName.c_str(), notification.error ? notification.error->description.c_str() : "");
        sendPlatformMessage(failed ? MID_NotifyPackContentDownloadFailed : MID_NotifyPackContentDownloadCancelled);
        mPackClient->deletePartiallyDownloadedFile(asset);
        mPackClient->stopAllDownloads();
    }
    else if (notification.name == Services::DownloadProgressUpdateNotification)
    {
        // Read as a fraction of this asset; text that is not a number gives 0.
        const double fraction = std::strtod(notification.percent.c_str(), nullptr);
        const int64_t total = mPackClient->numBytesForDownload();
        // The total is 0 after a stop or a finished batch, and dividing by it would give no usable
        // progress.
        if (total <= 0)
            return;
        Orvel::PropertyList progress;
        // Progress over the whole batch: with 10 of 30 MB done and a 20 MB asset at 0.5, it is (10
        // + 10) / 30, about 0.67.
        progress.setValueForKey("downloadProgress",
                                static_cast<float>((fraction * asset.fileSizeCompressed +
                                                    static_cast<double>(mPackClient->totalBytesDownloaded())) /
                                                   static_cast<double>(total)));
        sendPlatformMessage(MID_NotifyPackContentDownloadProgress, progress);
    }
}

bool ContentDownloads::runVerifiedScript(const Services::DownloadNotification& notification, const fs::path& script)
{
    // The script came inside an archive whose SHA-256 the catalogue listed and that matched it.
    std::error_code error;
    bool ran = false;
    // Without a listed hash there was nothing to compare the archive with, so the script is not
    // run. The removal below still takes place.
    if (notification.item->expectedSha256.empty())
        Logger::printf(kTag, Logger::LS_ERROR, "update script %s not run: its content was not verified\n",
                       script.c_str());
    else
        ran = runDownloadedUpdateScript(kPlayerDatabaseKey, script, fs::path(mUserDataFolder) / "danto.db");
    // Removed whether it ran, failed or was refused, so a script is tried once and a later mount
    // does not meet it again.
    fs::remove(script, error);
    return ran;
}

void ContentDownloads::packDownloadSucceeded(const Services::DownloadNotification& notification)
{
    // Marks the asset in memory; the save on the next line makes that last, before the script gets
    // its turn.
    const bool batchComplete = mPackClient->handleDownloadSucceeded(notification);
    mPackClient->saveDRAVAssetCatalogToDisk();
    // Mounted after each asset, not just at the end of the batch, so files that have arrived can
    // be found while others are still on their way.
    mountPackContent();
    // The script came inside an archive whose SHA-256 the catalogue listed and that matched it.
    const fs::path script = GameSettings::IAPDRAVUpdateScriptPath.empty()
                                ? mPackClient->home() / "Content/Dadez/Data/updateScript.sql"
                                : fs::path(GameSettings::IAPDRAVUpdateScriptPath);
    std::error_code error;
    // Most packs need bring no script. A path set in GameSettings replaces the usual place inside
    // Content, and its result does not hold back the message below.
    if (fs::exists(script, error))
        runVerifiedScript(notification, script);
    // Comes last, when the files are mounted and the script has been dealt with, and once for the
    // batch instead of once for each asset.
    if (batchComplete)
        sendPlatformMessage(MID_NotifyPackContentInstalled);
}

void ContentDownloads::mountPackContent()
{
    const fs::path content = mPackClient->home() / "Content";
    Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
    if (files == nullptr)
        return;
    std::error_code error;
    // Returns with mPackContentMounted still false, so the base path is added by a later call that
    // finds the folder.
    if (!fs::is_directory(content, error))
        return;
    // Repeated on every mount, because each finished asset may have added files. The base path
    // below is added once, guarded by the flag, so it is not registered again.
    files->mFileMapper.discoverFilesOnDisk(content.string());
    if (!mPackContentMounted)
    {
        // Below the shipped content: a downloaded file is found first.
        files->mDefaultHandler->addBasePath(content.string(), 49);
        mPackContentMounted = true;
    }
    // Refreshed last, when the new files are known and the base path is in place.
    files->updateFileMapper();
}

} // namespace Dadez
