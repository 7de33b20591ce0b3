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

#include "http/HttpClient.h"

namespace Services
{
class EasyCache;

struct EasyURLCopyReceiver
{
    // Identifies the receiver for cancelAllPendingDownloadsForDelegate.
    const void* owner = nullptr;
    std::function<void(const std::string& src, const std::string& dst, const HttpResponseHead&, int tag)> started;
    std::function<void(const std::string& src, const std::string& dst, float fraction, int tag)> progress;
    // The file is complete at dst (it is not read back into memory).
    std::function<void(const std::string& src, const std::string& dst, const HttpResponseHead&, int tag)> complete;
    std::function<void(const std::string& src, const std::string& dst, const std::string& error, int tag)> failed;
};

class EasyURLCopy
{
public:
    static EasyURLCopy& sharedCopier();
    EasyURLCopy();
    ~EasyURLCopy();

    // Replaces the transfer settings (cancels what runs); tests allow loopback http here.
    void setHttpSettings(const HttpSettings& settings);
    const HttpSettings& httpSettings() const;

    using Headers = std::vector<std::pair<std::string, std::string>>;
    // 0 when refused (address not allowed, host not reachable: the receiver hears the failure).
    uint64_t startDownloading(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver,
                              const Headers& headers = {}, bool noCache = false, int tag = -1);
    void cancelAllPendingDownloads();
    void cancelAllPendingDownloadsForDelegate(const void* owner);
    static void cancelDownloadsFor(const void* owner) { sharedCopier().cancelAllPendingDownloadsForDelegate(owner); }

    void setMaxConnections(unsigned count);
    unsigned maxConnections() const;
    uint32_t currentlyDownloading() const;
    bool isOperating() const { return currentlyDownloading() != 0; }
    std::string userAgent() const;
    void setUserAgent(std::string agent);
    std::string applicationName() const;
    void setApplicationName(std::string name);

private:
    void forget(const std::shared_ptr<uint64_t>& transfer);

    mutable std::mutex mMutex;
    std::unique_ptr<HttpClient> mClient;
    std::multimap<const void*, uint64_t> mTransfersByOwner;
    std::string mUserAgent = "Dadez";
    std::string mApplicationName = "Dadez";
};

struct EasyURLDownloaderReceiver
{
    std::function<void(const std::string& src, const HttpResponseHead&, int tag)> started;
    std::function<void(const std::string& src, float fraction, int tag)> progress;
    // The body (from the network or the cache) and its status.
    std::function<void(const std::string& src, const std::string& body, long status, int tag)> complete;
    std::function<void(const std::string& src, const std::string& error, int tag)> failed;
};

class EasyURLDownloader
{
public:
    enum CacheBehavior : int32_t
    {
        UseCache = 0,
        NoCache = 1,
        CacheOnly = 2,
    };

    static EasyURLDownloader& sharedDownloader();
    EasyURLDownloader();
    ~EasyURLDownloader();

    void setHttpSettings(const HttpSettings& settings);
    // The response cache consulted by UseCache and CacheOnly; none by default.
    void setCache(std::shared_ptr<EasyCache> cache);
    std::shared_ptr<EasyCache> cache() const;

    uint64_t startDownloading(const std::string& src, EasyURLDownloaderReceiver receiver,
                              CacheBehavior behavior = UseCache, int tag = -1);
    void cancelAllPendingDownloads();
    size_t pending() const;

private:
    mutable std::mutex mMutex;
    std::unique_ptr<HttpClient> mClient;
    std::shared_ptr<EasyCache> mCache;
};
} // namespace Services
