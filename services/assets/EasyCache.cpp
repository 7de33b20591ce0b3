/*
 * Caches HTTP responses in two levels: a list in memory, oldest first with an index by key, and
 * one property list file per key in the cache folder. New responses go to memory only; they reach
 * the disk when room is needed for another one or when the cache is flushed. A lookup tries
 * memory, then disk, and copies a disk hit back into memory. The key and the time of storing
 * travel in the response's userInfo, so an evicted entry knows its file name and its age survives
 * on disk. Memory and disk each have their own mutex.
 */
#include "assets/EasyCache.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <system_error>

#include "IO/FileHelper.h"
#include "Utilities/Logger.h"
#include "assets/DateFormatterUtil.h"
#include "assets/Digests.h"
#include "http/UrlPolicy.h"
#include "plist/PropertyList.h"

namespace Services
{
namespace fs = std::filesystem;

namespace
{
const char* kTag = "EasyCache";

// An empty result means the response has no file name, and the callers then do not write it to
// disk.
std::string userInfoKey(const CachedResponse& response)
{
    auto found = response.userInfo.find(kEasyCacheKey);
    return found == response.userInfo.end() ? std::string() : found->second;
}

PlistValue stringDictionary(const std::map<std::string, std::string>& values)
{
    PlistValue dictionary = PlistValue::dictionary();
    for (const auto& [key, value] : values)
        dictionary.set(key, PlistValue::string(value));
    return dictionary;
}

bool readStringDictionary(const PlistValue* value, std::map<std::string, std::string>& out)
{
    if (value == nullptr || !value->is(PlistValue::Type::Dictionary))
        return false;
    // Items that are not strings are skipped, not treated as a failure.
    for (const auto& [key, item] : value->entries())
        if (item.is(PlistValue::Type::String))
            out[key] = item.text();
    return true;
}
} // namespace

std::string CachedResponse::header(const std::string& name) const
{
    // Header names are compared without regard to case. The sizes are compared first because
    // std::equal would otherwise read past the end of a shorter name; the cast is needed because
    // tolower is undefined for negative values.
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
            return value;
    return {};
}

EasyCache::EasyCache(uint32_t memoryCapacity, uint32_t diskCapacity, fs::path diskPath)
    : mDiskCacheSize(diskCapacity), mMemoryCacheSize(memoryCapacity), mCacheDir(std::move(diskPath))
{
    std::error_code error;
    // A failure is not reported here; it shows up later, when reading the folder or writing to it
    // fails and is logged.
    fs::create_directories(mCacheDir, error);
}

EasyCache::~EasyCache()
{
    // Without this flush, responses that were never evicted would be lost with the object.
    if (mAutoFlushToDisk)
        flushCacheToDisk();
}

fs::path EasyCache::initCache(const fs::path& cachesFolder)
{
    // Each folder is made once per process; a folder made earlier is left in place.
    static std::mutex mutex;
    static std::set<fs::path> made;
    const fs::path folder = cachesFolder / kURLCacheDir;
    std::lock_guard lock(mutex);
    if (made.insert(folder).second)
    {
        std::error_code error;
        if (!fs::exists(folder, error) && !fs::create_directories(folder, error))
            Orvel::Logger::printf("EasyCache", Orvel::Logger::LS_ERROR, "Could not create the cache folder %s: %s\n",
                                  folder.c_str(), error.message().c_str());
    }
    // The path is returned even if the folder could not be made; the failure is only logged.
    return folder;
}

// Joins everything that tells two requests apart and hashes it. A GET of "u" with one Accept
// header gives "u-GET-Accept-" followed by the MD5 of the header's value; a body adds its own MD5
// at the end. Changing this text changes every key, and files stored under the old keys are no
// longer found.
std::string EasyCache::keyForRequest(const CacheRequest& request)
{
    std::string text = request.url + "-" + request.method;
    // std::map keeps the names in ascending order.
    for (const auto& [name, value] : request.headers)
    {
        // Validators differ between a first request and a later conditional one for the same
        // resource. If they counted, the second would miss the entry it wants to confirm.
        if (name == "If-None-Match" || name == "If-Modified-Since" || name == "Accept-Encoding")
            continue;
        text += "-" + name + "-" + NSStringAsMD5(value);
    }
    if (!request.body.empty())
        text += "-" + NSDataAsMD5(request.body);
    // The final MD5 gives 32 hexadecimal digits whatever the length of the URL, which also makes
    // the key usable as a file name.
    return NSStringAsMD5(text);
}

std::chrono::system_clock::time_point EasyCache::now() const
{
    // A clock set in mClock replaces the system clock, both for stamping entries and for judging
    // their age.
    return mClock ? mClock() : std::chrono::system_clock::now();
}

std::string EasyCache::nowText() const
{
    const auto seconds = std::chrono::duration<double>(now().time_since_epoch()).count();
    char buffer[64];
    // Seconds since the epoch with three decimals, so 1.5 seconds becomes "1.500";
    // cachedResponseForRequest reads it back with strtod.
    std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
    return buffer;
}

void EasyCache::setMemoryCapacity(uint32_t bytes)
{
    // Zero is ignored and leaves the old capacity in force.
    if (bytes == 0)
        return;
    const uint32_t old = mMemoryCacheSize;
    // Going from 100 to 60 bytes asks for 40 bytes to be freed. With automatic flushing the whole
    // memory cache is written to disk instead.
    if (bytes < old)
    {
        if (mAutoFlushToDisk)
            flushCacheToDisk();
        else
            clearMemoryCacheForSize(old - bytes);
    }
    mMemoryCacheSize = bytes;
}

void EasyCache::setDiskCapacity(uint32_t bytes)
{
    if (bytes == 0)
        return;
    const uint32_t old = mDiskCacheSize;
    // Must run before the new capacity is set, because clearDiskCacheForSize refuses to free more
    // than the current one. From 100 to 30 it has to free 70, which a capacity of 30 would already
    // rule out.
    if (bytes < old)
        clearDiskCacheForSize(old - bytes);
    mDiskCacheSize = bytes;
}

uint32_t EasyCache::currentMemoryUsage() const
{
    std::lock_guard lock(mMemoryMutex);
    // The sum is kept in 64 bits and capped here, so a large total does not wrap round to a small
    // one.
    return static_cast<uint32_t>(std::min<uint64_t>(mMemoryUsage, std::numeric_limits<uint32_t>::max()));
}

uint32_t EasyCache::currentDiskUsage() const
{
    std::error_code error;
    fs::directory_iterator entries(mCacheDir, error);
    if (error)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "Could not get directory contents: %s\n",
                              error.message().c_str());
        // An unreadable folder counts as full, so canFitInDisk does not report room in it.
        return std::numeric_limits<uint32_t>::max();
    }
    uint64_t sum = 0;
    for (const fs::directory_entry& entry : entries)
    {
        const auto size = entry.file_size(error);
        if (error)
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "Could not get file attributes for %s: %s\n",
                                  entry.path().c_str(), error.message().c_str());
            // Entries without a file size are left out of the sum, and the count goes on with the
            // next one.
            continue;
        }
        sum += size;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
}

bool EasyCache::canFitInMemory(uint32_t bytes) const
{
    const uint32_t usage = currentMemoryUsage();
    const uint32_t capacity = mMemoryCacheSize;
    // The first comparison protects the unsigned subtraction: with 120 bytes used of 100, capacity
    // - usage would wrap to a huge number and everything would seem to fit.
    return usage <= capacity && capacity - usage >= bytes;
}

bool EasyCache::canFitInDisk(uint32_t bytes) const
{
    const uint32_t usage = currentDiskUsage();
    const uint32_t capacity = mDiskCacheSize;
    return usage <= capacity && capacity - usage >= bytes;
}

// Stores the response in memory under the request's key, unless its host is excluded or its policy
// forbids storing. Nothing is written to disk at this point.
void EasyCache::storeCachedResponse(const CachedResponse& response, const CacheRequest& request)
{
    UrlParts parts;
    // A URL that cannot be split is not treated as excluded.
    if (!mExcludedHost.empty() && splitUrl(request.url, parts) && parts.host == mExcludedHost)
        return;
    if (response.storagePolicy == CachedResponse::NotAllowed)
        return;
    const std::string key = keyForRequest(request);
    // Only a response without a key is stamped with key and time. One that already has a key keeps
    // its time, which is how touchRequest passes in a new one.
    if (response.userInfo.count(kEasyCacheKey) == 0)
    {
        CachedResponse keyed = response;
        keyed.userInfo[kEasyCacheKey] = key;
        keyed.userInfo[kEasyCacheTimeKey] = nowText();
        storeResponseInMemory(keyed, key);
        return;
    }
    storeResponseInMemory(response, key);
}

void EasyCache::storeResponseInMemory(const CachedResponse& response, const std::string& key)
{
    const uint64_t length = response.body.size();
    // A body as large as the whole cache is not kept. The check also makes the casts to 32 bits
    // below lossless, since it leaves only lengths under the capacity.
    if (length >= mMemoryCacheSize)
        return;
    if (!canFitInMemory(static_cast<uint32_t>(length)))
    {
        // Asks for the full length of the new body, not just the shortfall: with 90 of 100 bytes
        // used, a body of 20 asks for 20 bytes although 10 would do. What is evicted moves to disk
        // under its own key.
        for (const CachedResponse& evicted : clearMemoryCacheForSize(static_cast<uint32_t>(length)))
        {
            const std::string evictedKey = userInfoKey(evicted);
            if (!evictedKey.empty())
                storeResponseOnDisk(evicted, evictedKey);
        }
        mMemoryFlushes.add();
    }
    std::lock_guard lock(mMemoryMutex);
    auto found = mMemoryIndex.find(key);
    if (found != mMemoryIndex.end())
    {
        // The old size has to be taken off before the body is replaced; the new one is added below
        // for both cases. The entry keeps its place in the list, so storing it again does not make
        // it younger for eviction.
        mMemoryUsage -= found->second->response.body.size();
        found->second->response = response;
    }
    else
    {
        mMemoryResponses.push_back({key, response});
        // The index holds list iterators, which stay valid while other entries are added or
        // erased.
        mMemoryIndex[key] = std::prev(mMemoryResponses.end());
    }
    mMemoryUsage += response.body.size();
}

// Removes entries from the old end of the list until their bodies add up to at least the given
// size, and hands them to the caller. It is all or nothing: when the whole list is too small,
// nothing is removed and the result is empty.
std::vector<CachedResponse> EasyCache::clearMemoryCacheForSize(uint32_t bytes)
{
    std::lock_guard lock(mMemoryMutex);
    uint64_t sum = 0;
    auto end = mMemoryResponses.begin();
    // With bodies of 10, 20 and 30 and a request for 25, the first two are taken (sum 30) and end
    // stops at the third.
    while (end != mMemoryResponses.end() && sum < bytes)
        sum += (end++)->response.body.size();
    if (sum < bytes)
        return {};
    std::vector<CachedResponse> removed;
    for (auto it = mMemoryResponses.begin(); it != end;)
    {
        // The size must be read before the response is moved out, or the usage count would drift.
        mMemoryUsage -= it->response.body.size();
        mMemoryIndex.erase(it->key);
        removed.push_back(std::move(it->response));
        it = mMemoryResponses.erase(it);
    }
    mMemoryDeletions.add(static_cast<uint32_t>(removed.size()));
    return removed;
}

void EasyCache::storeResponseOnDisk(const CachedResponse& response, const std::string& key)
{
    const std::string archive = encodeResponse(response);
    // The encoded size counts here, not the body's, because it is what the file takes up.
    if (archive.size() >= mDiskCacheSize)
        return;
    // Done before the disk lock is taken, since clearDiskCacheForSize takes that lock itself.
    if (!canFitInDisk(static_cast<uint32_t>(archive.size())))
        clearDiskCacheForSize(static_cast<uint32_t>(archive.size()));
    std::lock_guard lock(mDiskMutex);
    std::string why;
    if (!Orvel::FileHelper::writeFileAtomically((mCacheDir / key).string(), archive, &why))
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "Could not write cache item %s: %s\n", key.c_str(),
                              why.c_str());
}

// Deletes the files written longest ago until at least the given number of bytes is free. Returns
// false without deleting when the folder cannot be read or its files are too small in total, and
// also when a deletion fails.
bool EasyCache::clearDiskCacheForSize(uint32_t bytes)
{
    if (mDiskCacheSize < bytes)
        return false;
    std::vector<fs::path> doomed;
    {
        std::lock_guard lock(mDiskMutex);
        std::error_code error;
        fs::directory_iterator entries(mCacheDir, error);
        if (error)
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "Could not get directory contents: %s\n",
                                  error.message().c_str());
            return false;
        }
        struct File
        {
            fs::path path;
            fs::file_time_type time;
            uint64_t size;
        };
        std::vector<File> files;
        for (const fs::directory_entry& entry : entries)
        {
            // Two error codes, because a successful second call would clear the error of the
            // first.
            std::error_code sizeError, timeError;
            const uint64_t size = entry.file_size(sizeError);
            const auto time = entry.last_write_time(timeError);
            if (sizeError || timeError)
            {
                Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "Could not get file attributes for %s: %s\n",
                                      entry.path().c_str(), (sizeError ? sizeError : timeError).message().c_str());
                continue;
            }
            files.push_back({entry.path(), time, size});
        }
        std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
        uint64_t sum = 0;
        for (const File& file : files)
        {
            // Files of 40, 30 and 50 bytes, oldest first, and a request for 60: the first two are
            // chosen (70) and the third stays.
            if (sum >= bytes)
                break;
            doomed.push_back(file.path);
            sum += file.size;
        }
        if (sum < bytes)
            return false;
    }
    bool allDeleted = true;
    for (const fs::path& path : doomed)
    {
        std::error_code error;
        if (fs::remove(path, error))
            mFileDeletions.add();
        else
        {
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "Could not delete item %s\n", error.message().c_str());
            allDeleted = false;
        }
    }
    return allDeleted;
}

std::optional<CachedResponse> EasyCache::responseFromMemoryCacheForKey(const std::string& key)
{
    std::lock_guard lock(mMemoryMutex);
    auto found = mMemoryIndex.find(key);
    if (found == mMemoryIndex.end())
        return std::nullopt;
    // The caller gets a copy and may change it without the lock. Reading does not move the entry
    // in the list, so eviction follows the order of storing, not of use.
    return found->second->response;
}

std::optional<CachedResponse> EasyCache::responseFromDiskCacheForKey(const std::string& key)
{
    std::lock_guard lock(mDiskMutex);
    std::error_code error;
    const fs::path file = mCacheDir / key;
    if (!fs::is_regular_file(file, error))
        return std::nullopt;
    // A file that cannot be decoded gives no value and so counts as a miss.
    return decodeResponse(file);
}

// Looks in memory, then on disk, whatever the entry's age. Counters are kept per level: a response
// found on disk counts as a memory miss, a disk hit and one total hit.
std::optional<CachedResponse> EasyCache::cachedResponseForRequestIgnoringTimeout(const CacheRequest& request)
{
    const std::string key = keyForRequest(request);
    if (auto found = responseFromMemoryCacheForKey(key))
    {
        mMemoryHits.add();
        mTotalHits.add();
        return found;
    }
    mMemoryMisses.add();
    if (auto found = responseFromDiskCacheForKey(key))
    {
        // Stored directly and not through storeCachedResponse, so the time it was saved with is
        // kept and its age goes on counting.
        storeResponseInMemory(*found, key);
        mDiskHits.add();
        mTotalHits.add();
        return found;
    }
    mDiskMisses.add();
    mTotalMisses.add();
    return std::nullopt;
}

// Adds the age check to the plain lookup. The age runs from the time stamped at storing or, if
// there is no stamp, from the response's Date header.
std::optional<CachedResponse> EasyCache::cachedResponseForRequest(const CacheRequest& request)
{
    auto found = cachedResponseForRequestIgnoringTimeout(request);
    if (!found)
        return found;
    std::optional<std::chrono::system_clock::time_point> stored;
    auto time = found->userInfo.find(kEasyCacheTimeKey);
    if (time != found->userInfo.end())
    {
        char* end = nullptr;
        const double seconds = std::strtod(time->second.c_str(), &end);
        // strtod leaves end at the start when it finds no number; the entry then counts as having
        // no known time.
        if (end != time->second.c_str())
            stored = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
    }
    else if (const std::string date = found->header("Date"); !date.empty())
        stored = DateFormatterUtil::sharedFormatter().dateFromString(date, kHttpDatePattern);
    // Without a known time the entry cannot expire and is returned.
    if (!stored)
        return found;
    // With a timeout of 60 seconds, an entry stored at 100 is still returned at 160 and refused at
    // 161.
    if (std::chrono::duration<double>(now() - *stored).count() > mCacheTimeout)
    {
        // The lookup has already counted a hit, so the totals are corrected here. The expired
        // entry stays in the cache, where touchRequest can make it current again.
        mTotalMisses.add();
        mTotalHits.subtract();
        return std::nullopt;
    }
    return found;
}

void EasyCache::touchRequest(const CacheRequest& request)
{
    auto found = cachedResponseForRequestIgnoringTimeout(request);
    if (!found)
        return;
    // The new time goes to the copy in memory; a file on disk keeps the old one until this entry
    // is written out.
    found->userInfo[kEasyCacheTimeKey] = nowText();
    storeCachedResponse(*found, request);
}

bool EasyCache::isAddressCached(const std::string& url)
{
    CacheRequest request;
    request.url = url;
    // Asks with the default method and headers of CacheRequest, so an entry stored with other
    // headers is not found. The lookup counts in the statistics and may load the entry into
    // memory.
    return cachedResponseForRequestIgnoringTimeout(request).has_value();
}

// Both levels are cleared, because after a disk hit the same entry is in memory and on disk; a
// copy left in the file would come back with the next lookup.
void EasyCache::removeCachedResponseForRequest(const CacheRequest& request)
{
    const std::string key = keyForRequest(request);
    {
        std::lock_guard lock(mMemoryMutex);
        auto found = mMemoryIndex.find(key);
        if (found != mMemoryIndex.end())
        {
            mMemoryUsage -= found->second->response.body.size();
            // The list entry goes first, as its iterator is read from the index entry erased next.
            mMemoryResponses.erase(found->second);
            mMemoryIndex.erase(found);
            mMemoryDeletions.add();
        }
    }
    std::lock_guard lock(mDiskMutex);
    std::error_code error;
    const fs::path file = mCacheDir / key;
    if (fs::exists(file, error))
    {
        if (fs::remove(file, error))
            mFileDeletions.add();
        else
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "Cannot remove old cache item %s\n",
                                  error.message().c_str());
    }
}

void EasyCache::removeAllCachedResponses()
{
    {
        std::lock_guard lock(mMemoryMutex);
        mMemoryDeletions.add(static_cast<uint32_t>(mMemoryResponses.size()));
        mMemoryResponses.clear();
        mMemoryIndex.clear();
        mMemoryUsage = 0;
    }
    std::lock_guard lock(mDiskMutex);
    std::error_code error;
    fs::directory_iterator entries(mCacheDir, error);
    if (error)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "Could not get directory contents %s\n",
                              error.message().c_str());
        return;
    }
    // The paths are collected first, since it is unspecified whether a running directory iterator
    // notices files removed meanwhile.
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : entries)
        files.push_back(entry.path());
    for (const fs::path& file : files)
    {
        if (fs::remove(file, error))
            mFileDeletions.add();
        else
            Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "Could not delete file %s\n", error.message().c_str());
    }
}

void EasyCache::flushCacheToDisk()
{
    printStats();
    std::list<MemoryEntry> entries;
    {
        std::lock_guard lock(mMemoryMutex);
        // Swapping the list out keeps the lock short and lets the slow writes run without it. The
        // index has to be cleared in the same step, because its iterators now point into the local
        // list.
        entries.swap(mMemoryResponses);
        mMemoryIndex.clear();
        mMemoryUsage = 0;
    }
    for (const MemoryEntry& entry : entries)
    {
        const std::string key = userInfoKey(entry.response);
        if (!key.empty())
            storeResponseOnDisk(entry.response, key);
    }
}

EasyCacheStats EasyCache::stats() const
{
    // No lock is taken, so the figures may come from slightly different moments while other
    // threads use the cache.
    EasyCacheStats s;
    s.memoryHits = mMemoryHits.value;
    s.memoryMisses = mMemoryMisses.value;
    s.diskHits = mDiskHits.value;
    s.diskMisses = mDiskMisses.value;
    s.totalHits = mTotalHits.value;
    s.totalMisses = mTotalMisses.value;
    s.memoryFlushes = mMemoryFlushes.value;
    s.memoryDeletions = mMemoryDeletions.value;
    s.fileDeletions = mFileDeletions.value;
    return s;
}

void EasyCache::printStats() const
{
    const EasyCacheStats s = stats();
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO,
                          "CACHE: MEMORY(%u hits, %u misses, %u deletions, %u flushes) FILE(%u hits, %u misses, %u "
                          "deletions) TOTAL(%u hits, %u misses)\n",
                          s.memoryHits, s.memoryMisses, s.memoryDeletions, s.memoryFlushes, s.diskHits, s.diskMisses,
                          s.fileDeletions, s.totalHits, s.totalMisses);
}

// Builds the property list kept on disk. decodeResponse reads the same short keys, so both must
// change together, and files already written under a renamed key lose that field or become
// unreadable.
std::string EasyCache::encodeResponse(const CachedResponse& response)
{
    PlistValue archive = PlistValue::dictionary();
    archive.set("D", PlistValue::data(response.body));
    archive.set("RU", PlistValue::string(response.url));
    archive.set("RM", PlistValue::string(response.mimeType));
    archive.set("RE", PlistValue::integer(response.expectedContentLength));
    archive.set("RN", PlistValue::string(response.textEncodingName));
    archive.set("RH", stringDictionary(response.headers));
    archive.set("RS", PlistValue::integer(response.statusCode));
    archive.set("U", stringDictionary(response.userInfo));
    archive.set("S", PlistValue::integer(response.storagePolicy));
    return writePropertyList(archive);
}

std::optional<CachedResponse> EasyCache::decodeResponse(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    PlistValue archive;
    std::string error;
    // The stream is tested as well, which catches a file that could not be opened.
    if (!in || !readPropertyList(bytes.str(), archive, error) || !archive.is(PlistValue::Type::Dictionary))
        return std::nullopt;
    const PlistValue* body = archive.find("D");
    const PlistValue* url = archive.find("RU");
    const PlistValue* status = archive.find("RS");
    // Body, URL and status are required; without them the file is a miss. The remaining fields are
    // optional and keep the defaults of CachedResponse when absent.
    if (body == nullptr || !body->is(PlistValue::Type::Data) || url == nullptr || status == nullptr ||
        !status->is(PlistValue::Type::Integer))
        return std::nullopt;
    CachedResponse response;
    response.body = body->text();
    response.url = url->text();
    response.statusCode = static_cast<int32_t>(status->integerValue());
    if (const PlistValue* mime = archive.find("RM"))
        response.mimeType = mime->text();
    if (const PlistValue* length = archive.find("RE"); length && length->is(PlistValue::Type::Integer))
        response.expectedContentLength = static_cast<int32_t>(length->integerValue());
    if (const PlistValue* encoding = archive.find("RN"))
        response.textEncodingName = encoding->text();
    readStringDictionary(archive.find("RH"), response.headers);
    readStringDictionary(archive.find("U"), response.userInfo);
    if (const PlistValue* policy = archive.find("S"); policy && policy->is(PlistValue::Type::Integer))
        response.storagePolicy = static_cast<int32_t>(policy->integerValue());
    return response;
}
} // namespace Services
