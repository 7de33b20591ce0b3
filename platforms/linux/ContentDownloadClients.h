// The small content clients besides the content packs' one, each over one asset manager of its own:
// the level of the week, the voice-over pack of the current language and the water demo. Each decides
// when to ask for its catalogue, what to download when the catalogue arrives, and keeps its local
// catalogue file. They run on the main thread; ContentDownloads turns their downloads' notifications
// into the game's messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "assets/QLAAssetManager.h"

namespace Dadez
{

// The content server's reachability (0 none, 1 carrier network, 2 Wi-Fi); 0 without a server. A
// loopback name or a written address is tested at once; a name would need a lookup, which may block
// the game thread for seconds, so it takes the platform's last measured status instead (the
// transfer's worker tests the host itself).
int32_t contentServerReachability();
// The platform's last measured status, which named content servers are given.
void setLastPlatformReachability(int32_t status);
// Whether reaching the host needs a name lookup (not loopback, not a written address).
bool hostNeedsNameLookup(const std::string& host);

// The manager settings every content client shares: locale "ge", quality "HQ", version "1.0", any
// connection, one download at a time.
std::unique_ptr<Services::QLAAssetManager> makeContentAssetManager(const std::filesystem::path& home,
                                                                   const std::string& appName);

class LevelOfWeekAssetManager : public Services::QLAAssetManagerDelegateProtocol
{
public:
    static constexpr const char* kFlagKey = "isLOTWAsset";
    static constexpr const char* kCatalogName = "LOTWDravCatalog.plist";
    // A batch above this many bytes waits for the player unless on Wi-Fi.
    static constexpr int64_t kPromptBytes = 1048576;
    // "kqz-lotw-domestic" in the United States, else "kqz-lotw-international".
    static const char* appName();

    explicit LevelOfWeekAssetManager(const std::filesystem::path& dravFolder);

    void setReachabilityStatus(int32_t status) { mReachabilityStatus = status; }
    void requestDRAVCatalog();
    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const std::string& error) override;
    void downloadAssets();
    // The downloads not yet reported, after counting this one.
    int32_t dequeueNumAssetsDownloading();
    void downloadSucceededForAsset(const std::string& name);
    void saveDRAVAssetCatalogToDisk();
    void stopAllDownloads();
    void suspendDownloadQueue();
    void resumeDownloadQueue();

    // Null when the home folder could not be made.
    Services::QLAAssetManager* assetManager() { return mAssetManager.get(); }
    const std::filesystem::path& home() const { return mHome; }
    int32_t numAssetDownloads() const { return mNumAssetDownloads; }

private:
    bool needsDownload(const Services::QLAAsset& asset) const;

    std::filesystem::path mHome;
    std::filesystem::path mCatalogPath;
    std::unique_ptr<Services::QLAAssetManager> mAssetManager;
    int32_t mReachabilityStatus = 0;
    int32_t mNumAssetDownloads = 0;
    bool mBuildLocalAssetCatalog = true;
};

class VoiceAssetManager : public Services::QLAAssetManagerDelegateProtocol
{
public:
    static constexpr const char* kFlagKey = "isVoiceOverAsset";
    static constexpr const char* kAppName = "seekdanto-vo-v2";
    static constexpr const char* kCatalogName = "VOLocalDravCatalog.plist";

    explicit VoiceAssetManager(const std::filesystem::path& dravFolder);

    void setCurrentAssetName(const std::string& name) { mCurrentAssetName = name; }
    const std::string& currentAssetName() const { return mCurrentAssetName; }
    void requestDRAVAssetCatalog();
    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const std::string& error) override;
    void reAssignNumOfBytes();
    void finishDownload() { mNumBytesForDownload = 0; }
    void saveDRAVAssetCatalogToDisk();
    void deleteZipFile();
    void deletePreviousLanguageVO();
    void stopAllDownloads();
    void suspendDownloadQueue();
    void resumeDownloadQueue();

    Services::QLAAssetManager* assetManager() { return mAssetManager.get(); }
    const std::filesystem::path& home() const { return mHome; }
    int64_t numBytesForDownload() const { return mNumBytesForDownload; }

private:
    void saveCatalog();

    std::filesystem::path mDravFolder;
    std::filesystem::path mHome;
    std::filesystem::path mCatalogPath;
    std::unique_ptr<Services::QLAAssetManager> mAssetManager;
    std::string mCurrentAssetName;
    bool mShouldRequestDRAVCatalog = false;
    bool mBuildLocalAssetCatalog = true;
    int64_t mNumBytesForDownload = 0;
};

class ZuzozEverAssetManager : public Services::QLAAssetManagerDelegateProtocol
{
public:
    static constexpr const char* kFlagKey = "isZuzozEverAsset";
    static constexpr const char* kAppName = "kqv-water-demo";
    static constexpr const char* kDemoAssetName = "Rivez-Demo-Content";
    static constexpr const char* kFinalFileName = "ZuzozEverContent-Final.zip";

    explicit ZuzozEverAssetManager(const std::filesystem::path& dravFolder);

    void setReachabilityStatus(int32_t status) { mReachabilityStatus = status; }
    void downloadAsset(const std::string& name);
    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const std::string& error) override;
    bool checkIfDownloadedFileIsComplete() const;
    void finishDownload();
    void renameDownloadedFile();
    void stopAllDownloads();

    Services::QLAAssetManager& assetManager() { return *mAssetManager; }
    const std::filesystem::path& home() const { return mHome; }
    int64_t numBytesForDownload() const { return mNumBytesForDownload; }

private:
    std::filesystem::path mHome;
    std::unique_ptr<Services::QLAAssetManager> mAssetManager;
    std::string mCurrentAssetName;
    int32_t mReachabilityStatus = 0;
    int64_t mNumBytesForDownload = 0;
};

} // namespace Dadez
