#pragma once
// The asset client of one content kind: its catalogues (what the asset service lists, the highest
// version of each name, and the local catalogue of what the caller has or wants, saved as a property
// list), questions about the files in its home folder, and a bounded queue of download jobs.
//
// The service's address is a setting; with none the manager stays offline: catalogue requests are
// not started and report false, without an error. Values put into addresses are escaped.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/DownloadNotifications.h"
#include "assets/OperationQueue.h"
#include "assets/QLAAsset.h"

namespace Services
{
class QLAAssetManagerDelegateProtocol
{
public:
    virtual ~QLAAssetManagerDelegateProtocol() = default;
    virtual void assetManagerServerListDidFinishLoading() {}
    virtual void assetManagerServerListDidFailWithError(const std::string&) {}
};

struct AssetServiceSettings
{
    // Base addresses ending in "/drav/api/"; empty: no service (offline).
    std::string productionURL;
    std::string stagingURL;
};

// What the platform says about the device, for the device model and size sent to the service.
struct DeviceDescription
{
    std::string systemVersion = "7.0";
    float pointWidth = 320.0f;
    float pointHeight = 480.0f;
    float scale = 2.0f;
    // "phone", "pad" or anything else.
    std::string idiom = "phone";
};

struct CatalogError
{
    std::string domain;
    int code = 0;
    std::string description;
};

class QLAAssetManager
{
public:
    static void setServiceSettings(AssetServiceSettings settings);
    static AssetServiceSettings serviceSettings();
    // The application's resources, where "asset_defaults.plist" (a catalogue shipped with the game)
    // is looked for; empty (the default): none.
    static void setResourceFolder(std::filesystem::path folder);
    static std::filesystem::path resourceFolder();
    static void setDeviceDescription(DeviceDescription device);

    QLAAssetManager(std::filesystem::path homePath, std::string appName, std::string locale, std::string quality,
                    std::string version);
    QLAAssetManager(std::filesystem::path homePath, std::string appName, std::string locale, std::string quality,
                    std::string version, std::string device, std::string sizeString);
    // Cancels every job and waits for them before the catalogues go.
    ~QLAAssetManager();
    QLAAssetManager(const QLAAssetManager&) = delete;
    QLAAssetManager& operator=(const QLAAssetManager&) = delete;

    // --- catalogues ---
    bool downloadAssetCatalogFromServerBuildAssetCatalog(bool buildAssetCatalog, QLAAssetManagerDelegateProtocol* delegate);
    // The reply processing, also for a body read elsewhere (tests, fuzzing).
    void processServerAssetList(const std::string& body);
    void serverAssetListFailed(const std::string& error);
    std::optional<std::string> latestVersionForAssetNamed(const std::string& name) const;
    bool serverHasNewerVersionForAssetNamed(const std::string& name) const;
    std::optional<QLAAsset> versionOfAssetNamed(const std::string& version, const std::string& name) const;
    void appendNewServerAssetsToLocalAssetCatalog();
    bool saveLocalAssetCatalogStateToFileAtPath(const std::filesystem::path& path, CatalogError* error = nullptr);
    bool restoreLocalAssetCatalogStateFromFileAtPath(const std::filesystem::path& path, CatalogError* error = nullptr);
    void importAssetsFromArray(const PlistValue& array);
    // Imports the catalogue shipped in the resources ("asset_defaults.plist", the local catalogue
    // file's form); false (logged, nothing imported) when there is none or it cannot be read.
    bool loadAssetCatalogDefaultPlist();
    // The version text of the first asset of that name in the list, or nothing.
    static std::optional<std::string> versionStringForAssetInArray(const std::vector<QLAAsset>& assets,
                                                                   const std::string& name);
    void useStagingServer(bool staging);
    // The request addresses, as sent.
    std::string catalogURL() const;
    std::string downloadURL(const std::string& assetName, const std::string& version) const;

    // --- local entries and files ---
    void addAssetNamed(const std::string& name, const std::string& fileName, int32_t type, bool isDirectory);
    void removeCatalogAssetNamed(const std::string& name, bool removeFile);
    void removeDownloadedAssetFileNamed(const std::string& fileName);
    const QLAAsset* assetNamed(const std::string& name) const;
    bool isAssetListedInCatalogNamed(const std::string& name) const;
    void markAssetNamedIsDownloaded(const std::string& name, bool downloaded);
    bool assetFileIsNonZero(const std::string& fileName) const;
    bool isAssetFileDownloadedNamed(const std::string& fileName) const;
    bool isAssetFileNamedCorrectSizeForAssetNamed(const std::string& fileName, const std::string& name);
    bool isAssetValidNamed(const std::string& name);
    bool isSufficientFileSpaceForAssetNamed(const std::string& name) const;

    // --- downloads ---
    bool downloadAssetNamed(const std::string& name, DownloadUserInfo userInfo);
    // False (and nothing queued) when refused: unknown version, no or unsafe file name.
    bool downloadAssetNamed(const std::string& name, const std::string& version, bool isDirectory, DownloadUserInfo userInfo);
    void suspendDownloadQueue();
    void resumeDownloadQueue();
    int32_t pendingDownloads() const;
    void stopAllDownloads();
    void setMaxConcurrentDownloads(int32_t count);

    // --- properties ---
    const std::filesystem::path& docsDirectory() const { return mDocsDirectory; }
    const std::string& appName() const { return mAppName; }
    const std::string& locale() const { return mLocale; }
    void setLocale(std::string locale) { mLocale = std::move(locale); }
    const std::string& quality() const { return mQuality; }
    void setQuality(std::string quality) { mQuality = std::move(quality); }
    const std::string& appVersion() const { return mAppVersion; }
    const std::string& deviceString() const { return mDeviceString; }
    const std::string& sizeString() const { return mSizeString; }
    float screenWidth() const { return mScreenWidth; }
    float screenHeight() const { return mScreenHeight; }
    int32_t networkReachabilityMode() const { return mNetworkReachabilityMode; }
    void setNetworkReachabilityMode(int32_t mode) { mNetworkReachabilityMode = mode; }
    int32_t maxParallelDownloads() const { return mMaxParallelDownloads; }
    uint32_t minFileSpace() const { return mMinFileSpace; }
    void setMinFileSpace(uint32_t bytes) { mMinFileSpace = bytes; }
    bool assetCatalogDownloaded() const { return mAssetCatalogDownloaded; }
    const std::string& serverURLPreamble() const { return mServerURLPreamble; }
    static const char* dravVersionString();

    std::map<std::string, QLAAsset>& currentLocalAssetCatalog() { return mLocalCatalog; }
    const std::map<std::string, QLAAsset>& currentLocalAssetCatalog() const { return mLocalCatalog; }
    void setCurrentLocalAssetCatalog(std::map<std::string, QLAAsset> catalog) { mLocalCatalog = std::move(catalog); }
    const std::vector<QLAAsset>& serverAssetCatalog() const { return mServerCatalog; }
    void setServerAssetCatalog(std::vector<QLAAsset> catalog) { mServerCatalog = std::move(catalog); }
    const std::map<std::string, std::string>& serverAssetVersionCatalog() const { return mVersionCatalog; }

    // The free space the space check uses (tests give a figure; the file system's by default).
    void setFreeSpaceQuery(std::function<std::optional<uint64_t>(const std::filesystem::path&)> query);

private:
    void describeDevice(const DeviceDescription& device);
    void mergeServerEntry(const QLAAsset& asset);
    void addServerAssetToAssetList(const QLAAsset& asset);
    std::filesystem::path homeFile(const std::string& fileName) const;

    std::filesystem::path mDocsDirectory;
    std::string mAppName, mLocale, mQuality, mAppVersion, mDeviceString, mSizeString;
    float mScreenWidth = 0.0f, mScreenHeight = 0.0f;
    int32_t mNetworkReachabilityMode = 1;
    int32_t mMaxParallelDownloads = 2;
    uint32_t mMinFileSpace = 10485760;
    bool mAssetCatalogDownloaded = false;
    bool mBuildAssetCatalogAfterParsing = false;
    QLAAssetManagerDelegateProtocol* mDelegate = nullptr;
    std::string mServerURLPreamble;
    std::map<std::string, QLAAsset> mLocalCatalog;
    std::vector<QLAAsset> mServerCatalog;
    std::map<std::string, std::string> mVersionCatalog;
    std::function<std::optional<uint64_t>(const std::filesystem::path&)> mFreeSpaceQuery;
    // Replies of a request outlive nothing: they check this token first.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::unique_ptr<OperationQueue> mDownloadQueue;
};

// The catalogue reply read into assets (entries as the service lists them, unmerged).
std::vector<QLAAsset> parseServerAssetList(const std::string& body, std::string* refusal = nullptr);
} // namespace Services
