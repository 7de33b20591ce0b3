#pragma once
// What one asset download is (the item), how it ends when it fails (an error value with a domain and
// a code), and the five notifications the pipeline posts on the main thread, whose object is always
// the item: started, progress, succeeded, failed, cancelled.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "assets/QLAAsset.h"

namespace Services
{
inline constexpr const char* DownloadStartedNotification = "DownloadStartedNotification";
inline constexpr const char* DownloadProgressUpdateNotification = "DownloadProgressUpdateNotification";
inline constexpr const char* DownloadSucceededNotification = "DownloadSucceededNotification";
inline constexpr const char* DownloadFailedNotification = "DownloadFailedNotification";
inline constexpr const char* DownloadCancelledNotification = "DownloadCancelledNotification";

inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kDravErrorDomain = "QLA_DRAV_Error";

enum DownloadErrorCode : int
{
    ErrorNetworkNotReachable = 400,
    ErrorCannotCreateDestination = 666,
    ErrorWrongFileSize = 667,
    ErrorDigestMismatch = 668,
    ErrorArchiveRefused = 669,
    ErrorHttpStatus = 670,
    ErrorTransferFailed = 671,
    ErrorCannotRemoveOldFile = 672,
};

struct DownloadError
{
    std::string domain;
    int code = 0;
    std::string description;
    // Figures such as "ExpectedFileSize" and "ActualFileSize".
    std::map<std::string, uint64_t> info;
};

// The caller's map: the asset under "qlaasset_name" and flag keys of the caller's own ("YES").
struct DownloadUserInfo
{
    std::optional<QLAAsset> asset;
    std::map<std::string, std::string> values;

    bool hasFlag(const std::string& key) const
    {
        auto found = values.find(key);
        return found != values.end() && found->second == "YES";
    }
};

struct QLAAssetDownloadItem
{
    std::string sourceURL;
    std::filesystem::path destinationURL;
    bool isDirectory = false;
    bool isArchive = false;
    bool doExtractToSubdirectory = false;
    bool checkFileSize = false;
    // 0 turns the size comparison off.
    uint64_t expectedFileSize = 0;
    // Empty: no digest listed. Otherwise checked before anything is unpacked or used.
    std::string expectedSha256;
    // The folder nothing may be written outside of (the manager's home).
    std::filesystem::path homeFolder;
    DownloadUserInfo userInfo;
};

struct DownloadNotification
{
    std::string name;
    std::shared_ptr<const QLAAssetDownloadItem> item;
    // Progress: "PercentKey", the fraction as "%f".
    std::string percent;
    // Failure: "ErrorMsgKey".
    std::optional<DownloadError> error;
};

// The default notification centre of the downloads. Observers are called on the main thread, in the
// order they were added, for the names they asked for (an empty name: every notification).
class DownloadNotificationCenter
{
public:
    using Observer = std::function<void(const DownloadNotification&)>;
    static DownloadNotificationCenter& defaultCenter();

    int addObserver(const std::string& name, Observer observer);
    void removeObserver(int id);
    void post(const DownloadNotification& notification);

private:
    std::mutex mMutex;
    std::map<int, std::pair<std::string, Observer>> mObservers;
    int mNextId = 1;
};
} // namespace Services
