#pragma once
// A cache of HTTP responses with two stores: an ordered list in memory and one file per entry in a
// folder. Entries are found by a key made of the request (address, method, the headers that matter,
// the body). Memory overflow moves the oldest entries to disk; disk overflow deletes the oldest
// files. Lookups count hits and misses; an entry older than the timeout is a miss for the ordinary
// lookup but still found by the lookup that ignores age (offline use, revalidation).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <unordered_map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Services
{
struct CacheRequest
{
    std::string url;
    std::string method = "GET";
    std::map<std::string, std::string> headers;
    std::string body;
};

struct CachedResponse
{
    enum StoragePolicy : int32_t
    {
        Allowed = 0,
        AllowedInMemoryOnly = 1,
        NotAllowed = 2,
    };

    std::string url;
    std::string mimeType;
    int32_t expectedContentLength = -1;
    std::string textEncodingName;
    std::map<std::string, std::string> headers;
    int32_t statusCode = 0;
    std::string body;
    std::map<std::string, std::string> userInfo;
    int32_t storagePolicy = Allowed;

    std::string header(const std::string& name) const;
};

inline constexpr const char* kEasyCacheKey = "___EASYCACHEKEY";
// Stored as seconds since 1970 in decimal text.
inline constexpr const char* kEasyCacheTimeKey = "___EASYCACHEKEYTIME";
inline constexpr const char* kURLCacheDir = "easycache";

struct EasyCacheStats
{
    uint32_t memoryHits = 0, memoryMisses = 0, diskHits = 0, diskMisses = 0, totalHits = 0, totalMisses = 0,
             memoryFlushes = 0, memoryDeletions = 0, fileDeletions = 0;
};

class EasyCache
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    EasyCache(uint32_t memoryCapacity, uint32_t diskCapacity, std::filesystem::path diskPath);
    // Flushes to disk first when autoFlushToDisk is on.
    ~EasyCache();
    EasyCache(const EasyCache&) = delete;
    EasyCache& operator=(const EasyCache&) = delete;

    // The folder of the process-wide cache below the user's caches folder, made (with its parents) the
    // first time it is asked for; the shared URL download queue asks when it is made.
    static std::filesystem::path initCache(const std::filesystem::path& cachesFolder);
    static std::string keyForRequest(const CacheRequest& request);

    uint32_t memoryCapacity() const { return mMemoryCacheSize; }
    void setMemoryCapacity(uint32_t bytes);
    uint32_t diskCapacity() const { return mDiskCacheSize; }
    void setDiskCapacity(uint32_t bytes);
    uint32_t currentMemoryUsage() const;
    uint32_t currentDiskUsage() const;

    void storeCachedResponse(const CachedResponse& response, const CacheRequest& request);
    std::optional<CachedResponse> cachedResponseForRequest(const CacheRequest& request);
    std::optional<CachedResponse> cachedResponseForRequestIgnoringTimeout(const CacheRequest& request);
    void touchRequest(const CacheRequest& request);
    bool isAddressCached(const std::string& url);
    void removeCachedResponseForRequest(const CacheRequest& request);
    void removeAllCachedResponses();

    void flushCacheToDisk();
    bool autoFlushToDisk() const { return mAutoFlushToDisk; }
    void setAutoFlushToDisk(bool flush) { mAutoFlushToDisk = flush; }
    void printStats() const;
    EasyCacheStats stats() const;

    // Inner steps.
    void storeResponseInMemory(const CachedResponse& response, const std::string& key);
    void storeResponseOnDisk(const CachedResponse& response, const std::string& key);
    std::optional<CachedResponse> responseFromMemoryCacheForKey(const std::string& key);
    std::optional<CachedResponse> responseFromDiskCacheForKey(const std::string& key);
    std::vector<CachedResponse> clearMemoryCacheForSize(uint32_t bytes);
    bool clearDiskCacheForSize(uint32_t bytes);
    bool canFitInMemory(uint32_t bytes) const;
    bool canFitInDisk(uint32_t bytes) const;
    static std::string encodeResponse(const CachedResponse& response);
    static std::optional<CachedResponse> decodeResponse(const std::filesystem::path& file);

    // Settings: the host whose responses are never stored, the clock (tests move it).
    void setExcludedHost(std::string host) { mExcludedHost = std::move(host); }
    void setClock(Clock clock) { mClock = std::move(clock); }
    double cacheTimeout() const { return mCacheTimeout; }

private:
    struct Counter
    {
        std::atomic<uint32_t> value{0};
        void add(uint32_t n = 1) { value.fetch_add(n, std::memory_order_relaxed); }
        void subtract() { value.fetch_sub(1, std::memory_order_relaxed); }
    };

    std::chrono::system_clock::time_point now() const;
    std::string nowText() const;

    std::atomic<uint32_t> mDiskCacheSize;
    std::atomic<uint32_t> mMemoryCacheSize;
    std::atomic<bool> mAutoFlushToDisk{false};
    std::filesystem::path mCacheDir;
    struct MemoryEntry
    {
        std::string key;
        CachedResponse response;
    };
    mutable std::mutex mMemoryMutex;
    // In the order stored; the index finds an entry by its key without a walk.
    std::list<MemoryEntry> mMemoryResponses;
    std::unordered_map<std::string, std::list<MemoryEntry>::iterator> mMemoryIndex;
    uint64_t mMemoryUsage = 0;
    mutable std::mutex mDiskMutex;
    Counter mMemoryHits, mMemoryMisses, mDiskHits, mDiskMisses, mTotalHits, mTotalMisses, mMemoryFlushes,
        mMemoryDeletions, mFileDeletions;
    const double mCacheTimeout = 300.0;
    std::string mExcludedHost;
    Clock mClock;
};
} // namespace Services
