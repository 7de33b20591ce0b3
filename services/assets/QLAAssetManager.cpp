/*
 * Keeps a local catalogue of assets by name, answers questions about their files in one home
 * folder, and turns a catalogue entry into a queued download job. A download request picks the
 * entry from the local catalogue or, for another version, from the server's list, checks its file
 * name and the service address, records it locally, then queues a job with its own copy of the
 * details. Jobs therefore never read the catalogue, which has no lock here. File names can come
 * from the service, so they are checked before the disk is touched. The device description is
 * shared by all managers and read only during construction.
 */
#include "assets/QLAAssetManager.h"

#include <cstdio>
#include <mutex>
#include <sstream>
#include <sys/statvfs.h>
#include <system_error>

#include "Utilities/Logger.h"
#include "assets/DownloadFolder.h"
#include "assets/QLAAssetDownloader.h"

namespace Services
{
namespace fs = std::filesystem;

namespace
{
const char* kTag = "QLAAssetMgr";

// Guards gDevice, which is process-wide and may be set on one thread while a manager is
// constructed on another.
std::mutex gDeviceMutex;
DeviceDescription gDevice;

std::optional<uint64_t> fileSystemFreeSpace(const fs::path& folder)
{
    struct statvfs info{};
    if (statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to ordinary processes, in units of f_frsize. Both are
    // widened first, because the product could overflow where those types are 32 bits wide.
    return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}
} // namespace

const char* QLAAssetManager::dravVersionString()
{
    return "DRAV Client Library v1.0.19 (20130702)";
}

// Affects only managers constructed afterwards with the five-argument constructor; existing ones
// keep the device and size texts they worked out.
void QLAAssetManager::setDeviceDescription(DeviceDescription device)
{
    std::lock_guard lock(gDeviceMutex);
    gDevice = std::move(device);
}

// The queue can be built from mMaxParallelDownloads because that member is declared earlier in the
// class and so already holds its default of 2. Moving the queue above it in the header would read
// an uninitialised value.
QLAAssetManager::QLAAssetManager(fs::path homePath, std::string appName, std::string locale, std::string quality,
                                 std::string version)
    : mDocsDirectory(std::move(homePath)), mAppName(std::move(appName)), mLocale(std::move(locale)),
      mQuality(std::move(quality)), mAppVersion(std::move(version)), mFreeSpaceQuery(fileSystemFreeSpace),
      mDownloadQueue(std::make_unique<OperationQueue>(mMaxParallelDownloads))
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] %s\n", dravVersionString());
    DeviceDescription device;
    {
        // Copies the description under the lock, so that parsing and logging happen without
        // holding it.
        std::lock_guard lock(gDeviceMutex);
        device = gDevice;
    }
    describeDevice(device);
    mServerURLPreamble = serviceSettings().productionURL;
}

// Takes the device and size texts as given and ignores the shared description, so screenWidth()
// and screenHeight() stay 0 for such a manager.
QLAAssetManager::QLAAssetManager(fs::path homePath, std::string appName, std::string locale, std::string quality,
                                 std::string version, std::string device, std::string sizeString)
    : mDocsDirectory(std::move(homePath)), mAppName(std::move(appName)), mLocale(std::move(locale)),
      mQuality(std::move(quality)), mAppVersion(std::move(version)), mDeviceString(std::move(device)),
      mSizeString(std::move(sizeString)), mFreeSpaceQuery(fileSystemFreeSpace),
      mDownloadQueue(std::make_unique<OperationQueue>(mMaxParallelDownloads))
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] %s\n", dravVersionString());
    mServerURLPreamble = serviceSettings().productionURL;
}

// The order matters: cancelling comes before resuming so that waiting jobs are not set going
// again, and resuming comes before the wait so that a queue left suspended can drain.
QLAAssetManager::~QLAAssetManager()
{
    mDownloadQueue->cancelAll();
    mDownloadQueue->resume();
    mDownloadQueue->waitUntilAllFinished();
}

// Derives the device and size texts from the description. The defaults (7.0, phone, 320 by 480
// points, scale 2) give "iphone" and "0640x0960". An unknown idiom leaves the device text as it
// was, but the size is still set.
void QLAAssetManager::describeDevice(const DeviceDescription& device)
{
    // Missing version parts stay 0 and atoi turns non-numeric text into 0, so "7" reads as 7.0.0
    // and an empty version as 0.0.0, which falls into the warning branch below.
    int parts[3] = {0, 0, 0};
    std::istringstream version(device.systemVersion);
    std::string part;
    for (int i = 0; i < 3 && std::getline(version, part, '.'); ++i)
        parts[i] = std::atoi(part.c_str());
    const int major = parts[0];
    const int minor = parts[1];
    float scale = 1.0f;
    // True from 3.2 on: "3.1" fails, while "3.2" and "4.0" pass.
    if (major > 3 || (major == 3 && minor > 1))
    {
        if (device.idiom == "phone")
            mDeviceString = "iphone";
        else if (device.idiom == "pad")
            mDeviceString = "ipad";
        else
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLAAssetMgr] UI Idiom: Unknown, Error\n");
        // The reported scale counts only from major version 4; 3.2 and older use points as pixels.
        scale = major < 4 ? 1.0f : device.scale;
    }
    else
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLAAssetMgr] UI Idiom: Unknown, not iOS 3.2+\n");
    mScreenWidth = device.pointWidth * scale;
    mScreenHeight = device.pointHeight * scale;
    char text[32];
    // The casts drop any fraction. Four digits is a minimum width, so larger sizes simply print
    // longer, and two ints with the "x" still fit in 32 bytes.
    std::snprintf(text, sizeof text, "%04ix%04i", static_cast<int>(mScreenWidth), static_cast<int>(mScreenHeight));
    mSizeString = text;
}

// Only joins the paths: an absolute name would replace the home folder altogether and ".." would
// climb out of it. Callers must therefore pass the name through isSafeRelativeFileName first.
fs::path QLAAssetManager::homeFile(const std::string& fileName) const
{
    return mDocsDirectory / fileName;
}

void QLAAssetManager::setFreeSpaceQuery(std::function<std::optional<uint64_t>(const fs::path&)> query)
{
    mFreeSpaceQuery = std::move(query);
}

// Replaces the whole entry of that name, so an earlier version, size or installed flag is lost
// rather than merged.
void QLAAssetManager::addAssetNamed(const std::string& name, const std::string& fileName, int32_t type, bool isDirectory)
{
    QLAAsset asset;
    asset.assetName = name;
    asset.assetFileName = fileName;
    asset.deploymentType = type;
    asset.userAssetType = kUndefinedAssetType;
    asset.assetLocale = mLocale;
    asset.assetQuality = mQuality;
    asset.isCompoundAsset = isDirectory;
    mLocalCatalog[name] = asset;
}

void QLAAssetManager::removeCatalogAssetNamed(const std::string& name, bool removeFile)
{
    auto found = mLocalCatalog.find(name);
    // The file goes first because its name is read from the entry that the erase destroys. An
    // unknown name removes nothing.
    if (removeFile && found != mLocalCatalog.end())
        removeDownloadedAssetFileNamed(found->second.assetFileName);
    mLocalCatalog.erase(name);
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] removeAssetNamed:%s\n", name.c_str());
}

void QLAAssetManager::removeDownloadedAssetFileNamed(const std::string& fileName)
{
    // A name from the service never deletes the home folder itself or anything outside it.
    if (!isSafeRelativeFileName(fileName))
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[QLAAssetMgr] refused to remove \"%s\": not a file name inside %s\n",
                              fileName.c_str(), mDocsDirectory.c_str());
        return;
    }
    std::error_code error;
    const fs::path path = homeFile(fileName);
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and is removed. A file that is already absent is not an error.
    if (!fs::exists(fs::symlink_status(path, error)))
        return;
    if (!removeInsideFolder(mDocsDirectory, path, kTag))
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLAAssetMgr] Error removing file %s  err=%s\n",
                              fileName.c_str(), "not removed");
}

// The pointer refers into the local catalogue: it is null for an unknown name and dangles once the
// entry is erased or the catalogue replaced.
const QLAAsset* QLAAssetManager::assetNamed(const std::string& name) const
{
    auto found = mLocalCatalog.find(name);
    return found == mLocalCatalog.end() ? nullptr : &found->second;
}

bool QLAAssetManager::isAssetListedInCatalogNamed(const std::string& name) const
{
    return mLocalCatalog.count(name) != 0;
}

// Sets the flag on the caller's word alone; the disk is not looked at.
void QLAAssetManager::markAssetNamedIsDownloaded(const std::string& name, bool downloaded)
{
    auto found = mLocalCatalog.find(name);
    if (found == mLocalCatalog.end())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLAAssetMgr] markAssetNamed: %s Downloaded: Asset not found\n",
                              name.c_str());
        return;
    }
    found->second.isInstalled = downloaded;
}

bool QLAAssetManager::assetFileIsNonZero(const std::string& fileName) const
{
    if (!isSafeRelativeFileName(fileName))
        return false;
    std::error_code error;
    const auto size = fs::file_size(homeFile(fileName), error);
    // On failure file_size returns the largest possible value, so the size test alone would accept
    // a missing file.
    return !error && size > 0;
}

bool QLAAssetManager::isAssetFileDownloadedNamed(const std::string& fileName) const
{
    std::error_code error;
    return isSafeRelativeFileName(fileName) && fs::exists(homeFile(fileName), error) && assetFileIsNonZero(fileName);
}

// Compares the file on disk with the entry's compressed size. A match also sets isVerified, which
// is why this is not const; other outcomes leave the flag as it was. An expected size of 0 means
// unknown and gives false.
bool QLAAssetManager::isAssetFileNamedCorrectSizeForAssetNamed(const std::string& fileName, const std::string& name)
{
    auto found = mLocalCatalog.find(name);
    if (found == mLocalCatalog.end() || found->second.fileSizeCompressed == 0)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN,
                              "[QLAAssetMgr] Asset %s has expected size of zero in QLAAsset named %s, comparison not possible\n",
                              fileName.c_str(), name.c_str());
        return false;
    }
    std::error_code error;
    const auto size = isSafeRelativeFileName(fileName) ? fs::file_size(homeFile(fileName), error) : 0;
    // The name is tested again because an unsafe one skips file_size and leaves the error clear
    // with a size of 0.
    if (!isSafeRelativeFileName(fileName) || error)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] File Size Check: File %s doesn't yet exist\n",
                              fileName.c_str());
        return false;
    }
    if (size != found->second.fileSizeCompressed)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN,
                              "[QLAAssetMgr] Asset Size Mismatch for asset file %s. File %s was %llu bytes, %u expected\n",
                              name.c_str(), fileName.c_str(), static_cast<unsigned long long>(size),
                              found->second.fileSizeCompressed);
        return false;
    }
    found->second.isVerified = true;
    return true;
}

// Inherits the side effect of the size check: a valid asset is also marked verified.
bool QLAAssetManager::isAssetValidNamed(const std::string& name)
{
    const QLAAsset* asset = assetNamed(name);
    if (asset == nullptr)
        return false;
    const std::string fileName = asset->assetFileName;
    return isAssetFileNamedCorrectSizeForAssetNamed(fileName, name) && assetFileIsNonZero(fileName);
}

// Asks for the uncompressed size plus headroom, and strictly more than that. With the default
// headroom of 10485760 and an asset of 5000000 bytes, 15485760 free bytes are refused and 15485761
// are enough. An unknown asset needs only the headroom. downloadAssetNamed does not ask this, so
// the caller must.
bool QLAAssetManager::isSufficientFileSpaceForAssetNamed(const std::string& name) const
{
    const QLAAsset* asset = assetNamed(name);
    const uint64_t needed = asset == nullptr ? 0 : asset->fileSizeUncompressed;
    auto free = mFreeSpaceQuery ? mFreeSpaceQuery(mDocsDirectory) : std::nullopt;
    if (!free)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "[QLAAssetMgr] Error checking for file space: %s\n",
                              mDocsDirectory.c_str());
        // A failed or absent query counts as no space at all, so the answer is false.
        free = 0;
    }
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] AvailableSpace: %llu needed: %llu + %u headroom\n",
                          static_cast<unsigned long long>(*free), static_cast<unsigned long long>(needed), mMinFileSpace);
    return *free > needed + mMinFileSpace;
}

bool QLAAssetManager::downloadAssetNamed(const std::string& name, DownloadUserInfo userInfo)
{
    const QLAAsset* local = assetNamed(name);
    if (local == nullptr)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, " Asset \"%s\" version %s not found in local or server catalogs.\n",
                              name.c_str(), "(none)");
        return false;
    }
    // Passing the entry's own version makes the other overload match the local entry, so the
    // server list is not consulted.
    return downloadAssetNamed(name, local->assetVersion, local->isCompoundAsset, std::move(userInfo));
}

// True means only that a job was queued; success or failure arrives later through the
// notifications. Every refusal returns before the catalogue is changed.
bool QLAAssetManager::downloadAssetNamed(const std::string& name, const std::string& version, bool isDirectory,
                                         DownloadUserInfo userInfo)
{
    auto local = mLocalCatalog.find(name);
    std::optional<QLAAsset> fromServer;
    if (local == mLocalCatalog.end() || local->second.assetVersion != version)
    {
        fromServer = versionOfAssetNamed(version, name);
        if (!fromServer)
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                                  " Asset \"%s\" version %s not found in local or server catalogs.\n", name.c_str(),
                                  version.c_str());
            return false;
        }
    }
    // Copied before the entry is overwritten below, since the archive flags come from the earlier
    // local entry even when the server supplies the version. With no local entry, fromServer is
    // certain to be set, or the function would have returned above.
    const QLAAsset firstLocal = local != mLocalCatalog.end() ? local->second : *fromServer;
    const QLAAsset target = fromServer ? *fromServer : local->second;
    if (target.assetFileName.empty())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "Attempting to download file for asset \"%s\" with nil assetFileName. (Probable case: "
                              "incomplete QLAAsset object in catalog.)\n",
                              name.c_str());
        return false;
    }
    std::string refusal;
    // Yields a path only when the name stays inside the home folder; otherwise the reason is put
    // in refusal.
    const std::optional<fs::path> destination = pathInsideFolder(mDocsDirectory, target.assetFileName, &refusal);
    if (!destination)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[QLAAssetMgr] refused asset \"%s\": %s\n", name.c_str(),
                              refusal.c_str());
        return false;
    }
    if (mServerURLPreamble.empty())
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "[QLAAssetMgr] no asset service set; \"%s\" not downloaded\n",
                              name.c_str());
        return false;
    }
    // From here the local entry describes the version being fetched, not what is on disk, and
    // nothing in this function restores the old entry if the download fails.
    mLocalCatalog[name] = target;

    auto item = std::make_shared<QLAAssetDownloadItem>();
    item->sourceURL = downloadURL(name, version);
    item->destinationURL = *destination;
    item->homeFolder = mDocsDirectory;
    item->isDirectory = isDirectory;
    item->isArchive = firstLocal.isArchive;
    item->doExtractToSubdirectory = firstLocal.doExtractToSubdirectory;
    item->checkFileSize = true;
    item->expectedFileSize = target.fileSizeCompressed;
    item->expectedSha256 = target.sha256;
    item->userInfo = std::move(userInfo);
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] downloadingAsset:%s version:%s\n", name.c_str(),
                          version.c_str());
    // The item must be complete by now, as the job holds it as const. The reachability mode is
    // passed by value, so changing it later affects only jobs queued afterwards.
    mDownloadQueue->add(std::make_shared<QLAAssetDownloadOperation>(item, mNetworkReachabilityMode));
    return true;
}

void QLAAssetManager::suspendDownloadQueue()
{
    if (!mDownloadQueue->isSuspended())
        mDownloadQueue->suspend();
}

void QLAAssetManager::resumeDownloadQueue()
{
    if (mDownloadQueue->isSuspended())
        mDownloadQueue->resume();
}

int32_t QLAAssetManager::pendingDownloads() const
{
    return mDownloadQueue->count();
}

// Unlike the destructor, this neither resumes the queue nor waits, so jobs may still be winding
// down when it returns.
void QLAAssetManager::stopAllDownloads()
{
    mDownloadQueue->cancelAll();
}

// The member only feeds maxParallelDownloads() once the queue exists, so the new width has to be
// passed to the queue as well.
void QLAAssetManager::setMaxConcurrentDownloads(int32_t count)
{
    mMaxParallelDownloads = count;
    mDownloadQueue->setWidth(count);
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "[QLAAssetMgr] downloadQ: max concurrent ops is now = %i\n", count);
}
} // namespace Services
