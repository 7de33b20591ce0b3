// The main content: the download folder prepared at start (1037), the catalogue asked for once a day
// or after an interrupted download (1038), its size offered to the player (1039, 1040) when it is over
// 1 MiB and downloaded silently otherwise, the download on the player's word (1043), and the
// bookkeeping that survives restarts in the player database ('DateOfNextDRAVCheck',
// 'DRAVDownloadWasInterrupted').
#include "ContentDownloads.h"

#include <ctime>
#include <system_error>

#include "Data/PlayerDatabase.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/MessageID.h"
#include "IO/DatabaseManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "IO/ZipUtilities.h"
#include "assets/EasyReachability.h"
#include "Utilities/Logger.h"

namespace Dadez
{
namespace fs = std::filesystem;
using Orvel::Logger;

namespace
{
constexpr const char* kTag = "Downloads";
constexpr const char* kMainAppName = "kqz-full";
constexpr const char* kNextCheck = "DateOfNextDRAVCheck";
constexpr const char* kInterrupted = "DRAVDownloadWasInterrupted";
constexpr int64_t kOneDay = 86400;
// Serves both as the limit between silent and offered downloads and as the divisor that turns byte
// counts into the sizes sent to the player.
constexpr int64_t kOneMegabyte = 1048576;
constexpr int kPlayerDatabaseKey = 1000;

int64_t secondsNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// Divides in double before narrowing to float, so 1572864 bytes become 1.5.
float megabytes(int64_t bytes)
{
    return static_cast<float>(static_cast<double>(bytes) / double(kOneMegabyte));
}

// The two bookkeeping rows exist before they are read (a database made before them lacks them).
void ensureBookkeepingRows()
{
    // A missing row makes checkForContent return without asking or answering, so this runs first
    // in prepareContentDownloads. The value 0 in a new row reads as "check is due" for the date
    // and "not interrupted" for the mark. Existing rows keep their values.
    for (const char* name : {kNextCheck, kInterrupted})
        if (!PlayerDatabase::playerDataValue(name))
            Orvel::DatabaseManager::queryDatabase(
                kPlayerDatabaseKey,
                "INSERT OR IGNORE INTO PlayerData (EventName, EventValue, EventStringValue) VALUES (?, 0, '')",
                Orvel::SQLValues{Orvel::SQLValue(std::string(name))});
}

// Does nothing when the folder is absent, as before a first download. The mapper learns the files'
// names and the handler gets the path to open them from; a lower priority number is searched
// first.
void discoverAndMount(const fs::path& content, int priority)
{
    Orvel::FileManager* files = Orvel::FileManager::getInstancePtr();
    std::error_code error;
    if (files == nullptr || !fs::is_directory(content, error))
        return;
    files->mFileMapper.discoverFilesOnDisk(content.string());
    files->mDefaultHandler->addBasePath(content.string(), priority);
}
} // namespace

// Returns true for a message handled here, even when nothing could be done about it, and false for
// one that belongs elsewhere.
bool ContentDownloads::mainContentMessage(const Orvel::Message& message)
{
    switch (message.getID())
    {
    case MID_RequestPrepareContentDownloads:
        prepareContentDownloads();
        return true;
    case MID_RequestCheckForContent:
        checkForContent();
        return true;
    // Answered from the fields the last catalogue left behind, without asking the server again.
    case MID_RequestContentAvailability:
    {
        Orvel::PropertyList availability;
        availability.setValueForKey("isDownloadAvailable", mHasAssetsToDownload ? 1 : 0);
        availability.setValueForKey("downloadSize", megabytes(mNumBytesForDownload));
        sendPlatformMessage(MID_NotifyContentAvailability, availability);
        return true;
    }
    case MID_RequestDownloadContent:
        // Three outcomes: an open offer with any connection starts the downloads, an open offer
        // without one shows the alert, and no open offer does nothing. Mobile data is enough here
        // because the player asked for it, whereas reachabilityChanged goes on only for Wi-Fi.
        if (mHasAssetsToDownload && reachabilityStatus() != 0)
        {
            Logger::printf(kTag, Logger::LS_INFO, "DOWNLOADING ASSETS!\n");
            downloadDRAVAssets();
            sendPlatformMessage(MID_NotifyContentDownloadStarted);
        }
        else if (mHasAssetsToDownload)
        {
            Logger::printf(kTag, Logger::LS_WARN, "ERROR_NETWORK: no connection for the content download\n");
            presentConnectionProblemAlert();
        }
        return true;
    default:
        return false;
    }
}

// May run again in one session: the mount and the asset manager are made once, while the query
// flags and the catalogue state are set afresh, so the next checkForContent can ask the server
// again.
void ContentDownloads::prepareContentDownloads()
{
    ensureBookkeepingRows();
    std::error_code error;
    // A plain file where the folder belongs would make create_directories fail. It is removed, and
    // the negative interval stores 0 as the next date, which makes a check due at once.
    if (fs::exists(mDravFolder, error) && !fs::is_directory(mDravFolder, error))
    {
        fs::remove(mDravFolder, error);
        setNextCheckIn(-kOneDay);
    }
    fs::create_directories(mDravFolder, error);
    // Tests the result rather than the error code. Without a folder there is nowhere to put
    // downloads, so the catalogue is marked as already queried, which keeps checkForContent from
    // requesting it.
    if (!fs::is_directory(mDravFolder, error))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "Error Creating DRAV directory: %s\n", mDravFolder.c_str());
        mSuccessfullyQueriedDrav = true;
        mDeviceWasLocked = false;
        return;
    }
    mSuccessfullyQueriedDrav = false;
    mDeviceWasLocked = false;
    if (!mMainContentMounted)
    {
        discoverAndMount(mDravFolder / "Content", 0);
        mMainContentMounted = true;
    }
    if (!mAssetManager)
        mAssetManager = makeContentAssetManager(mDravFolder, kMainAppName);
    // Assume the catalogue has to be built; only a successful restore of the saved one turns this
    // off. The flag is handed to the manager in requestDRAVAssetCatalog.
    mBuildAssetCatalog = true;
    mLocalCatalogSavePath = mDravFolder / "localDravCatalog.plist";
    if (fs::exists(mLocalCatalogSavePath, error))
    {
        Services::CatalogError restoreError;
        if (mAssetManager->restoreLocalAssetCatalogStateFromFileAtPath(mLocalCatalogSavePath, &restoreError))
            mBuildAssetCatalog = false;
        else
            Logger::printf(kTag, Logger::LS_WARN, "Failed loading saved catalog with error %s\n",
                           restoreError.description.c_str());
    }
}

void ContentDownloads::checkForContent()
{
    const std::optional<int64_t> nextCheck = PlayerDatabase::playerDataValue(kNextCheck);
    const std::optional<int64_t> interrupted = PlayerDatabase::playerDataValue(kInterrupted);
    if (!nextCheck || !interrupted)
        return;
    // Due when the stored date has passed or a download was interrupted, whatever the date. A
    // stored 0 is earlier than any current time, so it is due at once.
    if (*nextCheck < secondsNow() || *interrupted != 0)
    {
        // The server has already answered since the last prepareContentDownloads, so it is not
        // asked twice.
        if (mSuccessfullyQueriedDrav)
            return;
        // Until the first status arrives the connection is unknown. The request is then left to
        // reachabilityChanged, and the player is told below that there is nothing to download for
        // now.
        if (mInitialReachabilityChecked)
        {
            mShouldRequestDRAVCatalog = false;
            mSuccessfullyQueriedDrav = false;
            requestDRAVAssetCatalog();
            return;
        }
        // Asked again when the first connection status arrives.
        mShouldRequestDRAVCatalog = true;
    }
    sendPlatformMessage(MID_NotifyNoContentDownload);
}

void ContentDownloads::requestDRAVAssetCatalog()
{
    if (!mAssetManager || reachabilityStatus() == 0)
    {
        sendPlatformMessage(MID_NotifyNoContentDownload);
        return;
    }
    // Cleared before the call so that a later change to Wi-Fi does not send the same request
    // again.
    mShouldRequestDRAVCatalog = false;
    // False means that the request did not start. Otherwise the outcome comes back to this object
    // through assetManagerServerListDidFinishLoading or assetManagerServerListDidFailWithError.
    if (!mAssetManager->downloadAssetCatalogFromServerBuildAssetCatalog(mBuildAssetCatalog, this))
    {
        Logger::printf(kTag, Logger::LS_WARN, "Error getting asset catalog: %s\n", "not started");
        sendPlatformMessage(MID_NotifyNoContentDownload);
    }
}

// Records the status and passes it to the clients that exist on every change, but continues
// waiting work only on Wi-Fi. A catalogue request put off by checkForContent therefore stays
// pending through a mobile connection.
void ContentDownloads::reachabilityChanged(int32_t status)
{
    mReachabilityStatus = status;
    setLastPlatformReachability(status);
    mInitialReachabilityChecked = true;
    if (mLevelOfTheWeekClient)
        mLevelOfTheWeekClient->setReachabilityStatus(reachabilityStatus());
    if (mWaterDemoClient)
        mWaterDemoClient->setReachabilityStatus(reachabilityStatus());
    if (reachabilityStatus() != Services::ReachableViaWiFiNetwork)
        return;
    if (mShouldRequestDRAVCatalog)
        requestDRAVAssetCatalog();
    // Back on Wi-Fi after the device was locked: the voice-over downloads go on.
    if (mDeviceWasLocked && mVoiceOverClient)
    {
        mVoiceOverClient->resumeDownloadQueue();
        mDeviceWasLocked = false;
    }
}

// Compares the server's catalogue with the local one and adds up what is missing or outdated. The
// local catalogue is updated on the way, because downloadDRAVAssets walks that one and not the
// server's.
void ContentDownloads::assetManagerServerListDidFinishLoading()
{
    Logger::printf(kTag, Logger::LS_INFO, "Got Asset Catalog!\n");
    mSuccessfullyQueriedDrav = true;
    setNextCheckIn(kOneDay);
    int64_t total = 0;
    auto& local = mAssetManager->currentLocalAssetCatalog();
    for (const Services::QLAAsset& server : mAssetManager->serverAssetCatalog())
    {
        auto found = local.find(server.assetName);
        // An unknown asset is copied in and counted. A known one is skipped only if it is
        // installed and the server has nothing newer, so an asset whose download never finished is
        // counted again.
        if (found == local.end())
            local[server.assetName] = server;
        else if (!mAssetManager->serverHasNewerVersionForAssetNamed(server.assetName) && found->second.isInstalled)
            continue;
        // Sizes come from the newest version when the manager can name it, otherwise from the
        // server's entry. They are written to the local entry so that progress is measured with
        // the same sizes as the total.
        std::optional<Services::QLAAsset> latest;
        if (auto version = mAssetManager->latestVersionForAssetNamed(server.assetName))
            latest = mAssetManager->versionOfAssetNamed(*version, server.assetName);
        const Services::QLAAsset& sizes = latest ? *latest : server;
        local[server.assetName].fileSizeCompressed = sizes.fileSizeCompressed;
        local[server.assetName].fileSizeUncompressed = sizes.fileSizeUncompressed;
        // mReturnedDownloads is compared with this count to tell when the downloads are over.
        ++mTotalNumDownloads;
        total += sizes.fileSizeCompressed;
    }
    // Exactly 1048576 bytes still download silently; 1048577 are offered to the player. Only the
    // offer sets mHasAssetsToDownload, which the progress messages depend on.
    if (total > kOneMegabyte)
    {
        mHasAssetsToDownload = true;
        mNumBytesForDownload = total;
        mTotalBytesDownloaded = 0;
        Orvel::PropertyList availability;
        availability.setValueForKey("isDownloadAvailable", 1);
        availability.setValueForKey("downloadSize", megabytes(total));
        sendPlatformMessage(MID_NotifyContentAvailability, availability);
        return;
    }
    setNextCheckIn(kOneDay);
    // Up to 1 MiB downloads without asking, unannounced.
    if (total > 0)
        downloadDRAVAssets();
    sendPlatformMessage(MID_NotifyNoContentDownload);
}

// The check date and mSuccessfullyQueriedDrav are left alone, so the check is still due the next
// time checkForContent runs.
void ContentDownloads::assetManagerServerListDidFailWithError(const std::string& error)
{
    Logger::printf(kTag, Logger::LS_WARN, "Error getting asset catalog: %s\n", error.c_str());
}

// Uses the same test as the catalogue comparison, so installed assets without a newer version are
// passed over. Needs the asset manager and a local catalogue already merged with the server's.
void ContentDownloads::downloadDRAVAssets()
{
    for (const auto& [name, asset] : mAssetManager->currentLocalAssetCatalog())
    {
        if (!mAssetManager->serverHasNewerVersionForAssetNamed(name) && asset.isInstalled)
            continue;
        Logger::printf(kTag, Logger::LS_INFO, "Kicking off download for asset: %s\n", name.c_str());
        Services::DownloadUserInfo info;
        // The asset travels with the download and comes back in its notifications, where
        // mainContentEvent reads it.
        info.asset = asset;
        mAssetManager->downloadAssetNamed(name, std::move(info));
    }
}

// Makes checkForContent ignore the date, also after a restart, until mainDownloadSucceeded clears
// the mark.
void ContentDownloads::setDRAVDownloadInterrupted()
{
    PlayerDatabase::setPlayerDataValue(kInterrupted, 1);
}

// Zero or less stores 0, meaning due now; otherwise the date is counted from the present. At time
// 1000000, a day gives 1086400.
void ContentDownloads::setNextCheckIn(int64_t seconds)
{
    PlayerDatabase::setPlayerDataValue(kNextCheck, seconds <= 0 ? 0 : secondsNow() + seconds);
}

// Expects a notification whose item carries the asset that downloadDRAVAssets attached. Started
// downloads raise two counters: mCurrentDownloadCount drives the busy indicator, and mNumDownloads
// decides when the interrupted mark may go.
void ContentDownloads::mainContentEvent(const Services::DownloadNotification& notification)
{
    const Services::QLAAsset& asset = *notification.item->userInfo.asset;
    const std::string& name = notification.name;
    if (name == Services::DownloadStartedNotification)
    {
        ++mNumDownloads;
        ++mCurrentDownloadCount;
        NotificationSingleton::getInstancePtr()->showBusyIndicator();
    }
    else if (name == Services::DownloadSucceededNotification)
    {
        // Reset first, because the finished asset's whole size is about to enter
        // mTotalBytesDownloaded and would otherwise be counted on top of its partial bytes.
        mBytesDownloaded = 0;
        mainDownloadSucceeded(asset);
    }
    else if (name == Services::DownloadFailedNotification || name == Services::DownloadCancelledNotification)
    {
        mBytesDownloaded = 0;
        mainDownloadEnded(asset, name == Services::DownloadFailedNotification);
    }
    else if (name == Services::DownloadProgressUpdateNotification && mHasAssetsToDownload && mNumBytesForDownload > 0)
    {
        // The text is used as a fraction of one. With "0.25" of a 4 MiB asset, 2 MiB finished
        // earlier and 8 MiB offered, the progress sent is (1 + 2) / 8 = 0.375.
        const double fraction = std::strtod(notification.percent.c_str(), nullptr);
        mBytesDownloaded = static_cast<int64_t>(fraction * asset.fileSizeCompressed);
        Orvel::PropertyList progress;
        progress.setValueForKey("downloadProgress", static_cast<float>(double(mBytesDownloaded + mTotalBytesDownloaded) /
                                                                       double(mNumBytesForDownload)));
        sendPlatformMessage(MID_NotifyContentDownloadProgress, progress);
        if (mTotalNumDownloads == mReturnedDownloads)
            sendPlatformMessage(MID_NotifyContentDownloadsFinished);
    }
}

void ContentDownloads::mainDownloadSucceeded(const Services::QLAAsset& asset)
{
    if (mNumDownloads > 0)
        --mNumDownloads;
    if (mCurrentDownloadCount > 0)
        --mCurrentDownloadCount;
    if (mCurrentDownloadCount == 0)
        NotificationSingleton::getInstancePtr()->hideBusyIndicator();
    // A failed or cancelled download does not lower mNumDownloads. If one of three started
    // downloads fails, the count stops at 1 and the interrupted mark stays.
    if (mNumDownloads == 0)
        PlayerDatabase::setPlayerDataValue(kInterrupted, 0);
    ++mReturnedDownloads;
    Logger::printf(kTag, Logger::LS_INFO, "Download Succeeded for : %s\n", asset.assetName.c_str());
    mTotalBytesDownloaded += asset.fileSizeCompressed;
    auto& local = mAssetManager->currentLocalAssetCatalog();
    // The installed mark and version set here are what later catalogue comparisons go by, so they
    // must be in place before the catalogue is saved below.
    if (auto found = local.find(asset.assetName); found != local.end())
    {
        found->second.assetFileName = asset.assetFileName;
        if (auto latest = mAssetManager->latestVersionForAssetNamed(asset.assetName))
            found->second.assetVersion = *latest;
        found->second.isInstalled = true;
        // An archive's description of the files it brings, applied to the downloaded content.
        const fs::path description = mAssetManager->docsDirectory() / "archive_desc.xml";
        std::error_code error;
        if (fs::exists(description, error))
        {
            Logger::printf(kTag, Logger::LS_INFO, "archive description found for %s, renaming!\n", asset.assetName.c_str());
            // Each asset's description gets its own name, so the next archive's archive_desc.xml
            // does not collide with it. If the rename fails, the description is loaded under its
            // old name.
            const fs::path renamed = mAssetManager->docsDirectory() / ("archive_desc-" + asset.assetName + ".xml");
            fs::rename(description, renamed, error);
            if (error)
                Logger::printf(kTag, Logger::LS_WARN, "File rename error: %s\n", error.message().c_str());
            Orvel::ZipUtilities::LoadArchiveDescription(error ? description.string() : renamed.string(),
                                                        (mAssetManager->docsDirectory() / "Content").string(), true);
        }
    }
    else
        Logger::printf(kTag, Logger::LS_ERROR, "ERROR: THIS ASSET SHOULD BE IN THE LOCAL CATALOG!!!!\n");
    // Sent before the totals are reset below, as the fraction needs both of them.
    if (mHasAssetsToDownload && mNumBytesForDownload > 0)
    {
        Orvel::PropertyList progress;
        progress.setValueForKey("downloadProgress",
                                static_cast<float>(double(mTotalBytesDownloaded) / double(mNumBytesForDownload)));
        sendPlatformMessage(MID_NotifyContentDownloadProgress, progress);
        if (mReturnedDownloads == mTotalNumDownloads)
            sendPlatformMessage(MID_NotifyContentDownloadsFinished);
    }
    // Every offered byte has arrived, so the offer is closed and the next check is a day away. A
    // failed asset adds no bytes, which leaves the offer open for another request.
    if (mNumBytesForDownload == mTotalBytesDownloaded)
    {
        PlayerDatabase::setPlayerDataValue(kInterrupted, 0);
        mNumBytesForDownload = 0;
        mTotalBytesDownloaded = 0;
        mHasAssetsToDownload = false;
        setNextCheckIn(kOneDay);
    }
    // Saved after each finished asset, so a restart in the middle of several downloads keeps those
    // already installed.
    Services::CatalogError error;
    if (!mAssetManager->saveLocalAssetCatalogStateToFileAtPath(mLocalCatalogSavePath, &error))
        Logger::printf(kTag, Logger::LS_ERROR, "Error saving local catalog path: %s\n", error.description.c_str());
    // The new files were not on disk when the folder was mounted, so they are listed now to let
    // the game find them without a restart.
    if (Orvel::FileManager* files = Orvel::FileManager::getInstancePtr(); files != nullptr)
    {
        std::error_code exists;
        if (fs::is_directory(mDravFolder / "Content", exists))
            files->mFileMapper.discoverFilesOnDisk((mDravFolder / "Content").string());
        files->updateFileMapper();
    }
}

// Shared by failure and cancellation. The download still counts as returned, so the finished
// message can be sent although an asset is missing.
void ContentDownloads::mainDownloadEnded(const Services::QLAAsset& asset, bool failed)
{
    Logger::printf(kTag, Logger::LS_WARN, "%s for: %s\n", failed ? "Download failed" : "Download cancelled",
                   asset.assetName.c_str());
    ++mReturnedDownloads;
    if (mReturnedDownloads == mTotalNumDownloads)
        sendPlatformMessage(MID_NotifyContentDownloadsFinished);
    // The manager refuses names that would leave its folder.
    mAssetManager->removeDownloadedAssetFileNamed(asset.assetFileName);
    // A failure also makes the date due at once. A cancelled download keeps its date, but the
    // interrupted mark set next brings the check forward all the same.
    if (failed)
        setNextCheckIn(0);
    setDRAVDownloadInterrupted();
    if (mCurrentDownloadCount > 0)
        --mCurrentDownloadCount;
    if (mCurrentDownloadCount == 0)
        NotificationSingleton::getInstancePtr()->hideBusyIndicator();
}

} // namespace Dadez
