/*
 * Fetches an address either into a file or into memory, answering from the response cache where it
 * can. Both start methods wrap the receiver in a shared pointer, ask whether the host is
 * reachable, look in the cache, add conditional headers from an old entry and hand the rest to
 * startTransfer. The to-file queue does these checks in the calling thread, the to-memory queue in
 * a hook on the transfer's worker. Both use the cache held by the shared downloader or their own
 * instance, but only the to-memory queue stores answers in it. Bodies kept in memory pass through
 * makeEasyURLObject before the receiver sees them.
 */
#include "assets/EasyURLCopy.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "Graphics/Textures/ImageFile.h"
#include "IO/FileHelper.h"
#include "Utilities/Logger.h"
#include "assets/EasyCache.h"
#include "analytics/ServiceStorage.h"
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
    // An address that cannot be split counts as unreachable, so such a job fails with the
    // reachability error before startTransfer or the network sees it.
    if (!splitUrl(url, parts))
        return false;
    EasyReachability& reachability = EasyReachability::sharedReachability();
    // Naming the host and reading its status is a single call because this object is shared: with
    // separate calls another job could change the target in between.
    return reachability.remoteHostStatusFor(parts.host) != NotReachable;
}

// The authority of an absolute address (host, and port when one is written), as "Host" carries it.
std::string hostHeaderOf(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    const size_t start = scheme + 3;
    // The search begins after "://", otherwise the slashes of the scheme would end the authority
    // at once. With no delimiter left, the rest of the address is the authority.
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User information must not go into "Host": in "u@host:8080" the sign is at 1, two characters
    // are erased and "host:8080" remains. The last '@' is taken, so an earlier one in the user
    // part goes too.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    return authority;
}

// Gives a kept answer the same shape as a network one, so receivers need no second path. The
// length is that of the stored body, whatever the stored headers say.
HttpResponseHead headOfCachedResponse(const CachedResponse& cached)
{
    HttpResponseHead head;
    head.status = cached.statusCode;
    head.contentLength = static_cast<int64_t>(cached.body.size());
    for (const auto& [name, value] : cached.headers)
    {
        std::string lower = name;
        // Names are lowered so that look-ups such as "content-type" work on kept answers too;
        // names that differ only in case end as one entry, the later one winning. The cast to
        // unsigned char is needed because tolower is undefined for negative values.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        head.headers[lower] = value;
    }
    return head;
}

// Conditional headers from an old entry, and the encoding a cache-backed request asks for.
void addCacheHeaders(HttpRequest& request, const std::optional<CachedResponse>& stale, bool useCache)
{
    // Each validator is sent only when the old entry has it; with neither, the request is
    // unconditional although an old entry exists.
    if (stale)
    {
        if (const std::string tagValue = stale->header("Etag"); !tagValue.empty())
            request.headers.emplace_back("If-None-Match", tagValue);
        if (const std::string modified = stale->header("Last-Modified"); !modified.empty())
            request.headers.emplace_back("If-Modified-Since", modified);
    }
    if (useCache)
        request.headers.emplace_back("Accept-Encoding", "gzip");
}

// What a transfer's worker found in the cache before sending: an answer kept from before ends the
// transfer; an old entry's validators go with the request and its body serves a 304.
struct CacheStep
{
    // Written by the worker before the transfer and read by the finishing callback. It has no
    // lock, so it relies on the hook having ended before that callback runs.
    bool fromCache = false;
    std::optional<CachedResponse> stale;
};

// The destination's content replaced by the bytes as a whole (the file must exist: it is not
// created here).
bool writeIntoExistingFile(const std::string& path, const std::string& bytes)
{
    // Mode "r+b" opens only a file that exists and does not cut it, so this is a test for
    // existence and write access. The handle is closed again before the atomic write, which works
    // by path.
    FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr)
    {
        Orvel::Logger::printf("EasyURLCopy", Orvel::Logger::LS_ERROR, "Failed to open %s for writing\n", path.c_str());
        return false;
    }
    std::fclose(file);
    std::string why;
    if (Orvel::FileHelper::writeFileAtomically(path, bytes, &why))
        return true;
    Orvel::Logger::printf("EasyURLCopy", Orvel::Logger::LS_ERROR, "Failed to write %s: %s\n", path.c_str(), why.c_str());
    return false;
}
} // namespace

std::vector<std::pair<std::string, std::string>> easyURLRequestHeaders(const std::string& url,
                                                                       const std::string& userAgent,
                                                                       const std::string& applicationName,
                                                                       const EasyURLStartOptions& options)
{
    // The job's own headers are appended, not merged: one that repeats a name from this list
    // becomes a second entry beside it.
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Host", hostHeaderOf(url)}, {"User-Agent", userAgent}, {"X-Application", applicationName}};
    headers.insert(headers.end(), options.headers.begin(), options.headers.end());
    return headers;
}

EasyURLCopy& EasyURLCopy::sharedCopier()
{
    static EasyURLCopy copier;
    return copier;
}

uint64_t EasyURLCopy::startDownloading(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver,
                                       const EasyURLStartOptions& options)
{
    // The options can only choose between using and skipping the cache; cache-only jobs come
    // through their own method.
    return start(src, dst, std::move(receiver), options.noCache ? EasyURLNoCache : EasyURLUseCache, options);
}

uint64_t EasyURLCopy::startDownloading(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver,
                                       const Headers& headers, bool noCache, int tag)
{
    // Priority and body cap keep their defaults here: normal priority and no cap of the job's own.
    EasyURLStartOptions options;
    options.headers = headers;
    options.noCache = noCache;
    options.tag = tag;
    return startDownloading(src, dst, std::move(receiver), options);
}

void EasyURLCopy::startDownloadingOnlyFromCache(const std::string& src, const std::string& dst,
                                                EasyURLCopyReceiver receiver)
{
    EasyURLStartOptions options;
    options.tag = 0;
    start(src, dst, std::move(receiver), EasyURLCacheOnly, options);
}

// Tries the cache first, then reachability, then the network. A return of 0 means that no transfer
// was queued, which covers a cache hit as well as a refusal, so callers must go by the receiver
// and not by the id.
uint64_t EasyURLCopy::start(const std::string& src, const std::string& dst, EasyURLCopyReceiver receiver,
                            EasyURLCacheBehavior behavior, const EasyURLStartOptions& options)
{
    const int tag = options.tag;
    // The callbacks and the posted tasks outlive this call and each hold a reference; the receiver
    // is freed when the last of them is gone.
    auto shared = std::make_shared<EasyURLCopyReceiver>(std::move(receiver));
    // Early failures are posted to the main thread's queue, not called from here, so the receiver
    // hears them where it hears everything else.
    auto failNow = [shared, src, dst, tag](const std::string& error) {
        if (shared->failed)
            MainThreadQueue::shared().post([shared, src, dst, tag, error] { shared->failed(src, dst, error, tag); });
    };
    // Asked before the cache because the answer picks the look-up: online, an old entry should be
    // checked with the server, while offline it is the best there is.
    const bool reachable = hostIsReachable(src);
    const std::shared_ptr<EasyCache> cache = EasyURLDownloader::sharedDownloader().cache();
    CacheRequest cacheRequest;
    cacheRequest.url = src;
    std::optional<CachedResponse> stale;
    if (cache && behavior != EasyURLNoCache)
    {
        // Offline or cache-only, an old entry still serves.
        auto hit = reachable && behavior == EasyURLUseCache ? cache->cachedResponseForRequest(cacheRequest)
                                                            : cache->cachedResponseForRequestIgnoringTimeout(cacheRequest);
        if (hit)
        {
            // The task holds its own copy of the entry, so later changes to the cache do not
            // matter. The write comes before the callbacks because completion tells the receiver
            // that the file is ready.
            MainThreadQueue::shared().post([shared, src, dst, tag, hit] {
                const HttpResponseHead head = headOfCachedResponse(*hit);
                writeIntoExistingFile(dst, hit->body);
                if (shared->started)
                    shared->started(src, dst, head, tag);
                // A hit reports one step of 1.0; an empty body reports no progress, as in the
                // network case, where nothing expected means no fraction.
                if (shared->progress && !hit->body.empty())
                    shared->progress(src, dst, 1.0f, tag);
                if (shared->complete)
                    shared->complete(src, dst, head, std::string(), tag);
            });
            return 0;
        }
        // A cache-only miss is silent: neither completion nor failure is called, so a caller must
        // not wait for one.
        if (behavior == EasyURLCacheOnly)
            return 0;
        // Reached online, this finds the entry that the first look-up passed over as too old; its
        // validators make the request conditional.
        stale = cache->cachedResponseForRequestIgnoringTimeout(cacheRequest);
    }
    else if (behavior == EasyURLCacheOnly)
        return 0;
    // Only now does being offline count as failure, since an old entry would already have been
    // served above.
    if (!reachable)
    {
        failNow("host not reachable");
        return 0;
    }
    HttpRequest request;
    request.url = src;
    request.destinationFile = dst;
    request.maxBodyBytes = options.maxBodyBytes;
    request.priority = options.highPriority ? kEasyURLVeryHighPriority : 0;
    request.headers = easyURLRequestHeaders(src, userAgent(), applicationName(), options);
    // Compression is asked for only when a cache is set and in use; a job that skips the cache
    // sends neither validators nor "Accept-Encoding".
    addCacheHeaders(request, stale, cache && behavior == EasyURLUseCache);

    HttpCallbacks callbacks;
    callbacks.onResponse = [shared, src, dst, tag](const HttpResponseHead& head) {
        if (shared->started)
            shared->started(src, dst, head, tag);
    };
    callbacks.onProgress = [shared, src, dst, tag](int64_t received, int64_t expected) {
        // The test keeps a missing or zero length from being divided by. The division is done in
        // double because integers would give 0 until the end: 256 of 1024 gives 0.25.
        if (expected > 0 && shared->progress)
            shared->progress(src, dst, static_cast<float>(double(received) / double(expected)), tag);
    };
    // The old entry is captured by value, so its body is still there for a 304 even if the cache
    // has dropped it during the transfer.
    callbacks.onFinished = [shared, src, dst, tag, stale](const HttpResult& result) {
        if (result.completed)
        {
            // Not modified and nothing written: the cached body is the result; the file stays as it is.
            const bool fromCache = result.head.status == 304 && result.bytesReceived == 0 && stale;
            if (shared->complete)
                shared->complete(src, dst, result.head, fromCache ? stale->body : std::string(), tag);
        }
        else if (shared->failed)
            shared->failed(src, dst, result.error, tag);
    };
    const uint64_t id = startTransfer(std::move(request), std::move(callbacks), shared->owner);
    // An id of 0 means the queue did not take the job and its callbacks will not report, so the
    // failure is sent from here.
    if (id == 0)
        failNow("address not allowed: " + src);
    return id;
}

// --- to memory --------------------------------------------------------------------------------

namespace
{
// The mutex and the folder live inside functions so that they are built on first use and can be
// called during the start-up of other static objects.
std::mutex& sharedCachesFolderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& sharedCachesFolder()
{
    static std::filesystem::path folder;
    return folder;
}
} // namespace

void EasyURLDownloader::setSharedCachesFolder(const std::filesystem::path& folder)
{
    // Has an effect on the shared downloader only before its first use, because the folder is read
    // once, when that object is made.
    std::lock_guard lock(sharedCachesFolderMutex());
    sharedCachesFolder() = folder;
}

EasyURLDownloader& EasyURLDownloader::sharedDownloader()
{
    // The lambda runs once, within the thread-safe initialisation of the static, and returns a
    // copy of the path, so the lock is not held while the downloader is built.
    static EasyURLDownloader downloader([] {
        std::lock_guard lock(sharedCachesFolderMutex());
        return sharedCachesFolder().empty() ? ServiceStorage::cachesDirectory() : sharedCachesFolder();
    }());
    return downloader;
}

EasyURLDownloader::EasyURLDownloader(const std::filesystem::path& cachesFolder)
{
    // This only prepares the folder. The queue consults no cache until setCache is called.
    if (!cachesFolder.empty())
        EasyCache::initCache(cachesFolder);
}

void EasyURLDownloader::setCache(std::shared_ptr<EasyCache> cache)
{
    std::lock_guard lock(mCacheMutex);
    mCache = std::move(cache);
}

std::shared_ptr<EasyCache> EasyURLDownloader::cache() const
{
    // Returns a counted reference taken under the lock: a job keeps using the cache it began with,
    // even when setCache replaces it meanwhile.
    std::lock_guard lock(mCacheMutex);
    return mCache;
}

EasyURLResultKind easyURLResultKindNamed(const std::string& name)
{
    // The comparison is exact, so "image" in lower case falls through to plain data.
    if (name == "IMAGE")
        return EasyURLResultKind::Image;
    if (name == "DICTIONARY")
        return EasyURLResultKind::Dictionary;
    if (name == "ARRAY")
        return EasyURLResultKind::Array;
    if (name == "CUSTOM")
        return EasyURLResultKind::Custom;
    return EasyURLResultKind::Data;
}

bool makeEasyURLObject(EasyURLResultKind kind, long status, std::string body, EasyURLObject& object,
                       std::string* why)
{
    // Clears what an earlier call left, so no old pixels or lists survive. After a failure the
    // object still holds kind, status and body, but must not be taken for a result.
    object = EasyURLObject();
    object.kind = kind;
    object.status = status;
    object.body = std::move(body);
    std::string reason;
    if (kind == EasyURLResultKind::Image)
    {
        unsigned char* pixels = Orvel::decodeImageFile(reinterpret_cast<const unsigned char*>(object.body.data()),
                                                       object.body.size(), object.width, object.height, reason);
        if (pixels == nullptr)
        {
            if (why != nullptr)
                *why = reason;
            return false;
        }
        // The cast makes the whole product size_t, so it is not computed in 32 bits: 3 by 2 pixels
        // give 24 bytes. The pixels are copied, which lets the decoder's buffer be freed right
        // after.
        object.pixels.assign(pixels, pixels + size_t(object.width) * object.height * 4);
        Orvel::freeImageFilePixels(pixels);
    }
    else if (kind == EasyURLResultKind::Dictionary || kind == EasyURLResultKind::Array)
    {
        if (!readPropertyList(object.body, object.propertyList, reason))
        {
            if (why != nullptr)
                *why = reason;
            return false;
        }
    }
    return true;
}

namespace
{
// The result of the job's kind reaches the receiver; a body that makes none (an image that is no
// whole PNG or JPEG of an accepted size, a property list that does not parse) is dropped with one
// logged line naming its address and the reason, and is a failure with no error text; "CUSTOM" and
// a receiver without completion get nothing.
void deliverResult(const std::shared_ptr<EasyURLDownloaderReceiver>& receiver, const std::string& src,
                   EasyURLResultKind kind, long status, std::string body, int tag)
{
    if (!receiver->complete || kind == EasyURLResultKind::Custom)
        return;
    EasyURLObject object;
    std::string why;
    if (makeEasyURLObject(kind, status, std::move(body), object, &why))
    {
        receiver->complete(src, object, tag);
        return;
    }
    Orvel::Logger::printf("EasyURLCopy", Orvel::Logger::LS_ERROR, "%s from %s refused: %s\n",
                          kind == EasyURLResultKind::Image ? "image" : "property list", src.c_str(), why.c_str());
    if (receiver->failed)
        receiver->failed(src, std::string(), tag);
}
} // namespace

uint64_t EasyURLDownloader::startDownloading(const std::string& src, EasyURLDownloaderReceiver receiver,
                                             const EasyURLStartOptions& options, const std::string& forType)
{
    return start(src, std::move(receiver), options.noCache ? NoCache : UseCache, options,
                 easyURLResultKindNamed(forType));
}

uint64_t EasyURLDownloader::startDownloading(const std::string& src, EasyURLDownloaderReceiver receiver,
                                             CacheBehavior behavior, int tag, const std::string& forType)
{
    // The behavior is passed on as given, so cache-only may be asked for here too; it then returns
    // 0 and keeps the caller's tag.
    EasyURLStartOptions options;
    options.tag = tag;
    return start(src, std::move(receiver), behavior, options, easyURLResultKindNamed(forType));
}

void EasyURLDownloader::startDownloadingOnlyFromCache(const std::string& src, EasyURLDownloaderReceiver receiver,
                                                      const std::string& forType)
{
    EasyURLStartOptions options;
    options.tag = 0;
    start(src, std::move(receiver), CacheOnly, options, easyURLResultKindNamed(forType));
}

// Cache-only jobs are settled here. For the others this only prepares the request: the hook
// decides on the worker whether a transfer is needed, and the finishing callback updates the cache
// and delivers, so an id other than 0 may still be answered from the cache.
uint64_t EasyURLDownloader::start(const std::string& src, EasyURLDownloaderReceiver receiver, CacheBehavior behavior,
                                  const EasyURLStartOptions& options, EasyURLResultKind kind)
{
    const int tag = options.tag;
    auto shared = std::make_shared<EasyURLDownloaderReceiver>(std::move(receiver));
    const std::shared_ptr<EasyCache> cache = this->cache();
    CacheRequest cacheRequest;
    cacheRequest.url = src;

    if (behavior == CacheOnly)
    {
        // Nothing goes to the network: an old entry serves, or nothing is heard.
        std::optional<CachedResponse> hit;
        if (cache)
            hit = cache->cachedResponseForRequestIgnoringTimeout(cacheRequest);
        // No cache and no entry end alike: nothing is posted and the receiver stays silent.
        if (hit)
            MainThreadQueue::shared().post([shared, src, tag, hit, kind] {
                if (shared->started)
                    shared->started(src, headOfCachedResponse(*hit), tag);
                deliverResult(shared, src, kind, hit->statusCode, hit->body, tag);
            });
        return 0;
    }

    HttpRequest request;
    request.url = src;
    request.maxBodyBytes = options.maxBodyBytes;
    request.priority = options.highPriority ? kEasyURLVeryHighPriority : 0;
    request.headers = easyURLRequestHeaders(src, userAgent(), applicationName(), options);
    // The reachability test and the cache look-up run on the transfer's worker: the name lookup
    // may block. What they find is handed to the finishing step on the main thread.
    auto step = std::make_shared<CacheStep>();
    const bool useCache = cache && behavior == UseCache;
    // Skipping the cache concerns the look-up only. The hook gets a null pointer, but the
    // finishing callback keeps the real one, so a 200 answer to such a job still replaces the
    // stored entry.
    const std::shared_ptr<EasyCache> consulted = behavior == NoCache ? nullptr : cache;
    // Returning a result ends the job with it and sends nothing; returning nullopt lets the
    // request go out with the headers added here.
    request.beforeTransfer = [src, cache = consulted, cacheRequest, useCache, step](HttpRequest& outgoing) -> std::optional<HttpResult> {
        const bool reachable = hostIsReachable(src);
        if (cache)
        {
            // Offline, an old entry still serves.
            auto hit = reachable && useCache ? cache->cachedResponseForRequest(cacheRequest)
                                             : cache->cachedResponseForRequestIgnoringTimeout(cacheRequest);
            if (hit)
            {
                // Without this flag a kept answer of status 200 would take the storing branch at
                // the end and an old entry would be saved as if it were new.
                step->fromCache = true;
                HttpResult kept;
                kept.completed = true;
                kept.head = headOfCachedResponse(*hit);
                kept.body = hit->body;
                return kept;
            }
            step->stale = cache->cachedResponseForRequestIgnoringTimeout(cacheRequest);
        }
        if (!reachable)
        {
            HttpResult failure;
            failure.error = "host not reachable";
            return failure;
        }
        // Added here and not while the request was built, because the old entry is known only
        // after the look-up on the worker.
        addCacheHeaders(outgoing, step->stale, useCache);
        return std::nullopt;
    };

    HttpCallbacks callbacks;
    callbacks.onResponse = [shared, src, tag](const HttpResponseHead& head) {
        if (shared->started)
            shared->started(src, head, tag);
    };
    callbacks.onProgress = [shared, src, tag](int64_t received, int64_t expected) {
        if (expected > 0 && shared->progress)
            shared->progress(src, static_cast<float>(double(received) / double(expected)), tag);
    };
    callbacks.onFinished = [shared, src, tag, cache, cacheRequest, step, kind](const HttpResult& result) {
        if (!result.completed)
        {
            if (shared->failed)
                shared->failed(src, result.error, tag);
            return;
        }
        // The result is const, so the body is copied; the copy may be swapped for the cached one
        // and is then moved into the delivery.
        std::string body = result.body;
        if (step->fromCache)
        {
            // Kept from before: nothing to store again.
        }
        else if (cache && result.head.status == 304 && step->stale)
        {
            // A 304 confirms the old entry, so it is touched and not stored again. The receiver
            // gets the cached body, yet the status it sees stays 304.
            cache->touchRequest(cacheRequest);
            if (body.empty())
                body = step->stale->body;
        }
        else if (cache && result.head.status == 200)
        {
            // Only a 200 is stored. Other completed answers, such as a 404, still reach the
            // receiver as a result with their status, so it has to check that itself.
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
        deliverResult(shared, src, kind, result.head.status, std::move(body), tag);
    };
    const uint64_t id = startTransfer(std::move(request), std::move(callbacks), shared->owner);
    // A refused job runs neither hook nor callbacks, so its failure is posted from here, and only
    // when someone listens.
    if (id == 0 && shared->failed)
        MainThreadQueue::shared().post([shared, src, tag] { shared->failed(src, "address not allowed: " + src, tag); });
    return id;
}
} // namespace Services
