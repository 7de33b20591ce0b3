#pragma once
// The process-wide transfer queues of the asset client, on the shared HTTP layer: EasyURLCopy writes
// a body into a file (every asset file), EasyURLDownloader keeps it in memory (the catalogue) and
// consults the response cache. Both send the identifying headers, ask the shared reachability object
// about the host first, and report to their receiver on the main thread, tagged with the caller's
// number. A cancelled to-file transfer tells its receiver nothing more.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <filesystem>

#include "assets/EasyURLQueue.h"
#include "http/HttpClient.h"
#include "plist/PropertyList.h"

namespace Services
{
class EasyCache;

// The transfer options of both queues; absent options take these values.
struct EasyURLStartOptions
{
    std::vector<std::pair<std::string, std::string>> headers;
    bool noCache = false;
    // Queued ahead of every job of default priority.
    bool highPriority = false;
    int tag = -1;
    // The most body bytes the job may bring (0: no cap of its own; memory bodies are capped by the
    // queue's settings as well): a transfer that passes it, or announces more, fails at once and
    // what it wrote is removed.
    int64_t maxBodyBytes = 0;
};

// The queue priority of a high-priority job.
inline constexpr int kEasyURLVeryHighPriority = 8;

// What a cache step decides for one job: 0 use the cache (a usable entry serves without a transfer,
// an old one makes the request conditional), 1 no cache, 2 cache only (a miss delivers nothing).
enum EasyURLCacheBehavior : int32_t
{
    EasyURLUseCache = 0,
    EasyURLNoCache = 1,
    EasyURLCacheOnly = 2,
};

// The request headers of a job, in the order sent: "Host", "User-Agent", "X-Application", then the
// job's own.
std::vector<std::pair<std::string, std::string>> easyURLRequestHeaders(const std::string& url,
                                                                       const std::string& userAgent,
                                                                       const std::string& applicationName,
                                                                       const EasyURLStartOptions& options);

struct EasyURLCopyReceiver
{
    // Identifies the receiver for cancelAllPendingDownloadsForDelegate.
    const void* owner = nullptr;
    std::function<void(const std::string& src, const std::string& dst, const HttpResponseHead&, int tag)> started;
    std::function<void(const std::string& src, const std::string& dst, float fraction, int tag)> progress;
    // The file is complete at dst (it is not read back into memory). `cachedBody` is empty except
    // for a 304 answer to a conditional request: then it is the cached entry's body, and the file
    // (left empty by the answer) is not changed.
    std::function<void(const std::string& src, const std::string& dst, const HttpResponseHead&,
                       const std::string& cachedBody, int tag)>
        complete;
    std::function<void(const std::string& src, const std::string& dst, const std::string& error, int tag)> failed;
};

class EasyURLCopy : public EasyURLQueue
{
public:
    static EasyURLCopy& sharedCopier();
    EasyURLCopy() = default;

    using Headers = std::vector<std::pair<std::string, std::string>>;
    // 0 when refused (address not allowed, host not reachable: the receiver hears the failure) or
    // answered from the cache. The destination file must exist; it is cut to length 0.
    uint64_t startDownloading(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver,
                              const EasyURLStartOptions& options = {});
    uint64_t startDownloading(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver,
                              const Headers& headers, bool noCache, int tag);
    // A cached response, written into the destination, or nothing at all (tag 0).
    void startDownloadingOnlyFromCache(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver);
    static void cancelDownloadsFor(const void* owner) { sharedCopier().cancelAllPendingDownloadsForDelegate(owner); }

private:
    uint64_t start(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver,
                   EasyURLCacheBehavior behavior, const EasyURLStartOptions& options);
};

// The result kinds of the to-memory queue, by the names callers give them.
enum class EasyURLResultKind
{
    Data,       // "DATA" and any name not listed
    Image,      // "IMAGE": decoded to RGBA pixels
    Dictionary, // "DICTIONARY"
    Array,      // "ARRAY"
    Custom,     // "CUSTOM": the receiver's completion is not called
};
EasyURLResultKind easyURLResultKindNamed(const std::string& name);

// What a finished to-memory job hands its receiver.
struct EasyURLObject
{
    EasyURLResultKind kind = EasyURLResultKind::Data;
    long status = 0;
    // The body as received (after the 304 rule: an empty 304 body is the cached one).
    std::string body;
    // "IMAGE": width x height RGBA pixels, rows top-down.
    uint32_t width = 0, height = 0;
    std::vector<unsigned char> pixels;
    // "DICTIONARY" / "ARRAY": the property list read from the body (its root kind is not tested).
    PlistValue propertyList;
};

// Makes the result of the kind from a body; false when an image does not decode or a property list
// does not parse, with the reason in `why` when one is given.
bool makeEasyURLObject(EasyURLResultKind kind, long status, std::string body, EasyURLObject& object,
                       std::string* why = nullptr);

struct EasyURLDownloaderReceiver
{
    // Identifies the receiver for cancelAllPendingDownloadsForDelegate.
    const void* owner = nullptr;
    std::function<void(const std::string& src, const HttpResponseHead&, int tag)> started;
    std::function<void(const std::string& src, float fraction, int tag)> progress;
    // The result of the job's kind (from the network or the cache). When there is no completion, no
    // result is made at all.
    std::function<void(const std::string& src, const EasyURLObject& object, int tag)> complete;
    // An empty error: the body did not make a result of the job's kind.
    std::function<void(const std::string& src, const std::string& error, int tag)> failed;
};

class EasyURLDownloader : public EasyURLQueue
{
public:
    using CacheBehavior = EasyURLCacheBehavior;
    static constexpr CacheBehavior UseCache = EasyURLUseCache;
    static constexpr CacheBehavior NoCache = EasyURLNoCache;
    static constexpr CacheBehavior CacheOnly = EasyURLCacheOnly;

    // Made on first use; making it creates the response cache's folder below the caches folder (the
    // one set with setSharedCachesFolder, else the service library's).
    static EasyURLDownloader& sharedDownloader();
    static void setSharedCachesFolder(const std::filesystem::path& folder);
    // Creates the response cache's folder below `cachesFolder` when one is given.
    explicit EasyURLDownloader(const std::filesystem::path& cachesFolder = {});

    // The response cache consulted by UseCache and CacheOnly, by this queue and the to-file one; none
    // by default.
    void setCache(std::shared_ptr<EasyCache> cache);
    std::shared_ptr<EasyCache> cache() const;

    // Without a kind the result is "DATA".
    uint64_t startDownloading(const std::string& src, EasyURLDownloaderReceiver receiver,
                              const EasyURLStartOptions& options = {}, const std::string& forType = "DATA");
    uint64_t startDownloading(const std::string& src, EasyURLDownloaderReceiver receiver, CacheBehavior behavior,
                              int tag = -1, const std::string& forType = "DATA");
    void startDownloadingOnlyFromCache(const std::string& src, EasyURLDownloaderReceiver receiver,
                                       const std::string& forType = "DATA");
    static void cancelDownloadsFor(const void* owner)
    {
        sharedDownloader().cancelAllPendingDownloadsForDelegate(owner);
    }
    size_t pending() const { return currentlyDownloading(); }

private:
    uint64_t start(const std::string& src, EasyURLDownloaderReceiver receiver, CacheBehavior behavior,
                   const EasyURLStartOptions& options, EasyURLResultKind kind);

    mutable std::mutex mCacheMutex;
    std::shared_ptr<EasyCache> mCache;
};
} // namespace Services
