// This machine's content clients over the asset client of the services layer, answering the game's
// download messages, with the main-thread queue of the network layer drained every frame: the main
// content (catalogue due once a day, small downloads silent, big ones after the player's consent,
// bookkeeping in the player database), the content packs' client (catalogue, batch download,
// installation with its update script), and the level-of-the-week, voice-over and water-demo
// clients of ContentDownloadClients.h.
//
// The content server is a setting ("contentServer" in settings.json, the asset service's base address
// ending in "/drav/api/"); without one nothing here answers and the game stays offline, as before.
// Plain http is taken only for the loopback host and only with "allowLoopbackHttp" (the tests' server).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ContentDownloadClients.h"
#include "Utilities/BroadcastManager.h"
#include "assets/DownloadNotifications.h"
#include "assets/QLAAssetManager.h"

namespace Dadez
{

struct ContentDownloadSettings
{
    // Empty: no server, offline.
    std::string contentServer;
    bool allowLoopbackHttp = false;

    static ContentDownloadSettings load(const std::string& folder);
    static ContentDownloadSettings parse(const std::string& text);
};

// Runs an update script that came with verified downloaded content on the player database: a dated
// backup of the database first, then the script statement by statement inside one savepoint under
// an authorizer (Orvel::runConfinedSqlScript), rolled back whole when any statement is refused or
// fails. False (logged, database as it was) when the backup or the script fails.
bool runDownloadedUpdateScript(int databaseKey, const std::filesystem::path& script,
                               const std::filesystem::path& databasePath);

// The content packs' client: one asset manager for the app name of the content packs, home folder
// "DRAV/iapassets", its local catalogue in that folder.
class IAPAssetManager : public Services::QLAAssetManagerDelegateProtocol
{
public:
    static constexpr const char* kAppName = "kqz-vararuvod-venice-iap";
    static constexpr const char* kFlagKey = "isVexlerIAPAsset";

    explicit IAPAssetManager(const std::filesystem::path& dravFolder);

    void setReachabilityStatus(int32_t status) { mReachabilityStatus = status; }
    void requestDRAVAssetCatalog();
    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const std::string& error) override;
    void downloadAssets();
    // True when the batch is complete.
    bool handleDownloadSucceeded(const Services::DownloadNotification& notification);
    void stopAllDownloads();
    void finishDownload();
    void saveDRAVAssetCatalogToDisk();
    void deletePartiallyDownloadedFile(const Services::QLAAsset& asset);
    void suspendDownloadQueue() { mAssetManager.suspendDownloadQueue(); }
    void resumeDownloadQueue() { mAssetManager.resumeDownloadQueue(); }

    Services::QLAAssetManager& assetManager() { return mAssetManager; }
    const std::filesystem::path& home() const { return mHome; }
    int64_t numBytesForDownload() const { return mNumBytesForDownload; }
    int64_t totalBytesDownloaded() const { return mTotalBytesDownloaded; }

private:
    bool needsDownload(const Services::QLAAsset& asset) const;
    // The description an arrived archive brings of its files ("archive_desc.xml"), applied to the
    // downloaded content and kept under the asset's name.
    void loadArchiveDescription(const Services::QLAAsset& asset);

    std::filesystem::path mHome;
    std::filesystem::path mCatalogPath;
    Services::QLAAssetManager mAssetManager;
    int32_t mReachabilityStatus = 0;
    bool mBuildLocalAssetCatalog = true;
    // 64-bit: a batch may pass 2 GiB, and nothing divides by a size of 0.
    int64_t mNumBytesForDownload = 0;
    int64_t mTotalBytesDownloaded = 0;
};

class ContentDownloads : public Services::QLAAssetManagerDelegateProtocol
{
public:
    // `userDataFolder` holds "DRAV" and the player database.
    ContentDownloads(std::string userDataFolder, ContentDownloadSettings settings);
    ~ContentDownloads();
    ContentDownloads(const ContentDownloads&) = delete;
    ContentDownloads& operator=(const ContentDownloads&) = delete;

    bool online() const { return !mSettings.contentServer.empty(); }
    // True when the message is answered here (only with a content server).
    bool messageRx(const Orvel::Message& message);
    // Every frame: the network layer's results reach their receivers.
    void update();

    // Leaving and regaining the foreground: the voice-over and content-pack queues wait, then go on.
    void suspendDownloadQueues();
    void resumeDownloadQueues();
    // Raised when the application resigns active; the next report of Wi-Fi resumes the voice-over
    // queue and lowers it, and so does preparing the downloads.
    void setDeviceWasLocked() { mDeviceWasLocked = true; }
    bool deviceWasLocked() const { return mDeviceWasLocked; }
    // Quitting: the water-demo, voice-over and content-pack downloads stop.
    void stopDownloadsOnExit();
    // The shell's connection status, on its first report and on every change.
    void reachabilityChanged(int32_t status);
    // The alert shown when a download is asked for without a connection: "ERROR_OCCURED" over
    // "ERROR_NETWORK" and one "OK" button.
    static void presentConnectionProblemAlert();

    // Called right after a level of the week is announced installed (1154): the shell fetches the
    // cloud copy of the player's data then.
    std::function<void()> onLevelOfTheWeekInstalled;

    IAPAssetManager* packClient() { return mPackClient.get(); }
    LevelOfWeekAssetManager* levelOfTheWeekClient() { return mLevelOfTheWeekClient.get(); }
    VoiceAssetManager* voiceOverClient() { return mVoiceOverClient.get(); }
    ZuzozEverAssetManager* waterDemoClient() { return mWaterDemoClient.get(); }
    Services::QLAAssetManager* mainAssetManager() { return mAssetManager.get(); }
    const std::filesystem::path& dravFolder() const { return mDravFolder; }
    bool hasAssetsToDownload() const { return mHasAssetsToDownload; }
    int64_t numBytesForDownload() const { return mNumBytesForDownload; }

    // 1118, the sound manager started again: when a voice-over pack for the current language (not
    // English, and one the game offers) lies in the download folder, its "Localized" sound folder
    // is used for that language. False when nothing was mapped.
    bool mapDownloadedVoiceOver();

    // The main catalogue arrived (the main client's delegate).
    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const std::string& error) override;

private:
    void onDownloadNotification(const Services::DownloadNotification& notification);
    void packDownloadSucceeded(const Services::DownloadNotification& notification);
    void packDownloadEvent(const Services::DownloadNotification& notification);
    void mountPackContent();
    // At start: the downloaded content folders present on disk are mounted and their script paths
    // set (ContentDownloadsMount.cpp); undone when the program's run ends.
    void mountDownloadedContentOnDisk();
    void rememberPackUpdateScript();
    void mountVoiceOverContent();
    void unmountDownloadedContent();
    int32_t reachabilityStatus() const;
    bool runVerifiedScript(const Services::DownloadNotification& notification, const std::filesystem::path& script);

    // The small clients (ContentDownloadClients): their messages and download events.
    bool clientMessage(const Orvel::Message& message);
    void levelOfTheWeekEvent(const Services::DownloadNotification& notification);
    void voiceOverEvent(const Services::DownloadNotification& notification);
    void waterDemoEvent(const Services::DownloadNotification& notification);
    void requestLOTWDRAVDownload();

    // The main content (ContentDownloadsMain.cpp).
    bool mainContentMessage(const Orvel::Message& message);
    void prepareContentDownloads();
    void checkForContent();
    void requestDRAVAssetCatalog();
    void downloadDRAVAssets();
    void mainContentEvent(const Services::DownloadNotification& notification);
    void mainDownloadSucceeded(const Services::QLAAsset& asset);
    void mainDownloadEnded(const Services::QLAAsset& asset, bool failed);
    void setDRAVDownloadInterrupted();
    void setNextCheckIn(int64_t seconds);

    std::string mUserDataFolder;
    ContentDownloadSettings mSettings;
    std::filesystem::path mDravFolder;
    std::unique_ptr<IAPAssetManager> mPackClient;
    std::unique_ptr<LevelOfWeekAssetManager> mLevelOfTheWeekClient;
    std::unique_ptr<VoiceAssetManager> mVoiceOverClient;
    std::unique_ptr<ZuzozEverAssetManager> mWaterDemoClient;
    int mObserver = 0;
    bool mPackContentMounted = false;
    bool mLevelOfTheWeekContentMounted = false;
    bool mVoiceOverContentMounted = false;
    int32_t mReachabilityStatus = 0;
    bool mInitialReachabilityChecked = false;
    bool mDeviceWasLocked = false;

    // Main content.
    std::unique_ptr<Services::QLAAssetManager> mAssetManager;
    std::filesystem::path mLocalCatalogSavePath;
    bool mBuildAssetCatalog = true;
    bool mSuccessfullyQueriedDrav = false;
    bool mShouldRequestDRAVCatalog = false;
    bool mHasAssetsToDownload = false;
    bool mMainContentMounted = false;
    // 64-bit: sizes past 2 GiB stay right; nothing divides by a size of 0.
    int64_t mNumBytesForDownload = 0;
    int64_t mTotalBytesDownloaded = 0;
    int64_t mBytesDownloaded = 0;
    int32_t mTotalNumDownloads = 0;
    int32_t mReturnedDownloads = 0;
    int32_t mNumDownloads = 0;
    int32_t mCurrentDownloadCount = 0;
};

// Loads a downloaded text table (a level of the week's) for the current language, read straight
// from its file. False, with a logged error, when it cannot be read or is not a text table.
bool loadDownloadedTextTable(const std::filesystem::path& table);

} // namespace Dadez
