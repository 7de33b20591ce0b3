#include "assets/EasyURLCopy.h"

#include "Utilities/Logger.h"
#include "assets/EasyCache.h"
#include "assets/EasyReachability.h"
#include "http/UrlPolicy.h"

namespace Services
{
namespace
{
// The shared reachability object decides before anything is sent.
bool hostIsReachable(const std::string& url)
{
    UrlParts parts;
    if (!splitUrl(url, parts))
        return false;
    EasyReachability& reachability = EasyReachability::sharedReachability();
    reachability.setHostName(parts.host);
    return reachability.remoteHostStatus() != NotReachable;
}
} // namespace

EasyURLCopy& EasyURLCopy::sharedCopier()
{
    static EasyURLCopy copier;
    return copier;
}

EasyURLCopy::EasyURLCopy() : mClient(std::make_unique<HttpClient>()) {}

EasyURLCopy::~EasyURLCopy() = default;

void EasyURLCopy::setHttpSettings(const HttpSettings& settings)
{
    std::unique_ptr<HttpClient> old;
    {
        std::lock_guard lock(mMutex);
        const unsigned width = mClient->maxConnections();
        old = std::move(mClient);
        mClient = std::make_unique<HttpClient>(settings, MainThreadQueue::shared(), width);
        mTransfersByOwner.clear();
    }
}

const HttpSettings& EasyURLCopy::httpSettings() const
{
    std::lock_guard lock(mMutex);
    return mClient->settings();
}

uint64_t EasyURLCopy::startDownloading(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver,
                                       const Headers& headers, bool noCache, int tag)
{
    (void)noCache; // Asset files are never served from the response cache.
    auto shared = std::make_shared<EasyURLCopyReceiver>(std::move(receiver));
    auto failNow = [shared, src, dst, tag](const std::string& error) {
        if (shared->failed)
            MainThreadQueue::shared().post([shared, src, dst, tag, error] { shared->failed(src, dst, error, tag); });
    };
    if (!hostIsReachable(src))
    {
        failNow("host not reachable");
        return 0;
    }
    HttpRequest request;
    request.url = src;
    request.destinationFile = dst;
    {
        std::lock_guard lock(mMutex);
        request.headers = {{"User-Agent", mUserAgent}, {"X-Application", mApplicationName}};
    }
    request.headers.insert(request.headers.end(), headers.begin(), headers.end());

    auto id = std::make_shared<uint64_t>(0);
    HttpCallbacks callbacks;
    callbacks.onResponse = [shared, src, dst, tag](const HttpResponseHead& head) {
        if (shared->started)
            shared->started(src, dst, head, tag);
    };
    callbacks.onProgress = [shared, src, dst, tag](int64_t received, int64_t expected) {
        if (expected > 0 && shared->progress)
            shared->progress(src, dst, static_cast<float>(double(received) / double(expected)), tag);
    };
    callbacks.onFinished = [this, shared, src, dst, tag, id](const HttpResult& result) {
        forget(id);
        if (result.completed)
        {
            if (shared->complete)
                shared->complete(src, dst, result.head, tag);
        }
        else if (shared->failed)
            shared->failed(src, dst, result.error, tag);
    };
    std::lock_guard lock(mMutex);
    *id = mClient->start(std::move(request), std::move(callbacks));
    if (*id == 0)
    {
        failNow("address not allowed: " + src);
        return 0;
    }
    mTransfersByOwner.emplace(shared->owner, *id);
    return *id;
}

void EasyURLCopy::forget(const std::shared_ptr<uint64_t>& transfer)
{
    // The id is written under the same lock once the transfer is queued.
    std::lock_guard lock(mMutex);
    const uint64_t id = *transfer;
    for (auto it = mTransfersByOwner.begin(); it != mTransfersByOwner.end(); ++it)
        if (it->second == id)
        {
            mTransfersByOwner.erase(it);
            return;
        }
}

void EasyURLCopy::cancelAllPendingDownloads()
{
    std::lock_guard lock(mMutex);
    mClient->cancelAll();
    mTransfersByOwner.clear();
}

void EasyURLCopy::cancelAllPendingDownloadsForDelegate(const void* owner)
{
    std::lock_guard lock(mMutex);
    auto [first, last] = mTransfersByOwner.equal_range(owner);
    for (auto it = first; it != last; ++it)
        mClient->cancel(it->second);
    mTransfersByOwner.erase(first, last);
}

void EasyURLCopy::setMaxConnections(unsigned count)
{
    std::lock_guard lock(mMutex);
    mClient->setMaxConnections(count);
}

unsigned EasyURLCopy::maxConnections() const
{
    std::lock_guard lock(mMutex);
    return mClient->maxConnections();
}

uint32_t EasyURLCopy::currentlyDownloading() const
{
    std::lock_guard lock(mMutex);
    return static_cast<uint32_t>(mClient->pending());
}

std::string EasyURLCopy::userAgent() const
{
    std::lock_guard lock(mMutex);
    return mUserAgent;
}

void EasyURLCopy::setUserAgent(std::string agent)
{
    std::lock_guard lock(mMutex);
    mUserAgent = std::move(agent);
}

std::string EasyURLCopy::applicationName() const
{
    std::lock_guard lock(mMutex);
    return mApplicationName;
}

void EasyURLCopy::setApplicationName(std::string name)
{
    std::lock_guard lock(mMutex);
    mApplicationName = std::move(name);
}

// --- to memory --------------------------------------------------------------------------------

EasyURLDownloader& EasyURLDownloader::sharedDownloader()
{
    static EasyURLDownloader downloader;
    return downloader;
}

EasyURLDownloader::EasyURLDownloader() : mClient(std::make_unique<HttpClient>()) {}

EasyURLDownloader::~EasyURLDownloader() = default;

void EasyURLDownloader::setHttpSettings(const HttpSettings& settings)
{
    std::unique_ptr<HttpClient> old;
    std::lock_guard lock(mMutex);
    old = std::move(mClient);
    mClient = std::make_unique<HttpClient>(settings);
}

void EasyURLDownloader::setCache(std::shared_ptr<EasyCache> cache)
{
    std::lock_guard lock(mMutex);
    mCache = std::move(cache);
}

std::shared_ptr<EasyCache> EasyURLDownloader::cache() const
{
    std::lock_guard lock(mMutex);
    return mCache;
}

size_t EasyURLDownloader::pending() const
{
    std::lock_guard lock(mMutex);
    return mClient->pending();
}

void EasyURLDownloader::cancelAllPendingDownloads()
{
    std::lock_guard lock(mMutex);
    mClient->cancelAll();
}

uint64_t EasyURLDownloader::startDownloading(const std::string& src, EasyURLDownloaderReceiver receiver,
                                             CacheBehavior behavior, int tag)
{
    auto shared = std::make_shared<EasyURLDownloaderReceiver>(std::move(receiver));
    const std::shared_ptr<EasyCache> cache = this->cache();
    CacheRequest cacheRequest;
    cacheRequest.url = src;
    const bool reachable = hostIsReachable(src);

    std::optional<CachedResponse> stale;
    if (cache && behavior != NoCache)
    {
        // Offline or cache-only, an old entry still serves.
        auto hit = reachable && behavior == UseCache ? cache->cachedResponseForRequest(cacheRequest)
                                                     : cache->cachedResponseForRequestIgnoringTimeout(cacheRequest);
        if (hit)
        {
            MainThreadQueue::shared().post([shared, src, tag, hit] {
                HttpResponseHead head;
                head.status = hit->statusCode;
                head.contentLength = static_cast<int64_t>(hit->body.size());
                if (shared->started)
                    shared->started(src, head, tag);
                if (shared->complete)
                    shared->complete(src, hit->body, hit->statusCode, tag);
            });
            return 0;
        }
        if (behavior == CacheOnly)
            return 0;
        stale = cache->cachedResponseForRequestIgnoringTimeout(cacheRequest);
    }
    if (!reachable)
    {
        if (shared->failed)
            MainThreadQueue::shared().post([shared, src, tag] { shared->failed(src, "host not reachable", tag); });
        return 0;
    }

    HttpRequest request;
    request.url = src;
    request.headers = {{"User-Agent", EasyURLCopy::sharedCopier().userAgent()},
                       {"X-Application", EasyURLCopy::sharedCopier().applicationName()}};
    if (stale)
    {
        if (const std::string tagValue = stale->header("Etag"); !tagValue.empty())
            request.headers.emplace_back("If-None-Match", tagValue);
        if (const std::string modified = stale->header("Last-Modified"); !modified.empty())
            request.headers.emplace_back("If-Modified-Since", modified);
    }
    if (cache && behavior == UseCache)
        request.headers.emplace_back("Accept-Encoding", "gzip");

    HttpCallbacks callbacks;
    callbacks.onResponse = [shared, src, tag](const HttpResponseHead& head) {
        if (shared->started)
            shared->started(src, head, tag);
    };
    callbacks.onProgress = [shared, src, tag](int64_t received, int64_t expected) {
        if (expected > 0 && shared->progress)
            shared->progress(src, static_cast<float>(double(received) / double(expected)), tag);
    };
    callbacks.onFinished = [shared, src, tag, cache, cacheRequest, stale](const HttpResult& result) {
        if (!result.completed)
        {
            if (shared->failed)
                shared->failed(src, result.error, tag);
            return;
        }
        std::string body = result.body;
        if (cache && result.head.status == 304 && stale)
        {
            cache->touchRequest(cacheRequest);
            if (body.empty())
                body = stale->body;
        }
        else if (cache && result.head.status == 200)
        {
            CachedResponse response;
            response.url = src;
            response.statusCode = 200;
            response.body = body;
            response.expectedContentLength = static_cast<int32_t>(result.head.contentLength);
            for (const auto& [name, value] : result.head.headers)
                response.headers[name] = value;
            response.mimeType = result.head.header("content-type");
            cache->storeCachedResponse(response, cacheRequest);
        }
        if (shared->complete)
            shared->complete(src, body, result.head.status, tag);
    };
    std::lock_guard lock(mMutex);
    const uint64_t id = mClient->start(std::move(request), std::move(callbacks));
    if (id == 0 && shared->failed)
        MainThreadQueue::shared().post([shared, src, tag] { shared->failed(src, "address not allowed: " + src, tag); });
    return id;
}
} // namespace Services
