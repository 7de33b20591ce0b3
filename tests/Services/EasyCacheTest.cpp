// The response cache: keys, hits and misses in memory and on disk, expiry by age, eviction from
// memory to disk and from disk, and what each counts.
#include <gtest/gtest.h>

#include "Services/TestServers.h"
#include "assets/DateFormatterUtil.h"
#include "assets/Digests.h"
#include "assets/EasyCache.h"

using namespace Services;
using namespace TestServers;

namespace
{
// Leaves every field but the address at its default, so the method is GET, as the first key check
// below shows, and there are no headers and no body.
CacheRequest get(const std::string& url)
{
    CacheRequest request;
    request.url = url;
    return request;
}

// The body length is the part the tests vary. Memory use is counted from the body alone: two
// entries of 40 give 80, whatever their headers and addresses add.
CachedResponse response(size_t bodyLength, const std::string& url = "https://a.example.org/x")
{
    CachedResponse r;
    r.url = url;
    r.statusCode = 200;
    r.body = std::string(bodyLength, 'r');
    r.headers["Etag"] = "\"v1\"";
    return r;
}

// The clock callback keeps a pointer to this object, so an instance has to stay where it was made
// and is used as a plain local. The folder is declared before the cache, so it is destroyed after
// it and is still there if the cache touches its files on the way out.
struct CacheWithClock
{
    TempFolder folder;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1700000000);
    EasyCache cache;
    explicit CacheWithClock(uint32_t memory = 1000, uint32_t disk = 100000) : cache(memory, disk, folder.path() / "cache")
    {
        // Reads the field on each call, so a test ages entries by adding to now instead of
        // sleeping.
        cache.setClock([this] { return now; });
    }
};
} // namespace

TEST(EasyCacheTest, KeysIgnoreOnlyTheConditionalHeaders)
{
    // With no counted headers and no body, the key is the MD5 of the address, a dash and the
    // method.
    EXPECT_EQ(EasyCache::keyForRequest(get("https://a.example.org/x")), NSStringAsMD5("https://a.example.org/x-GET"));
    CacheRequest plain = get("https://a.example.org/x");
    CacheRequest conditional = plain;
    // These three are left out of the key so that a request asking to revalidate an entry finds
    // the one a plain request stored. Other headers, the method and the body each change the key,
    // as the checks below show.
    conditional.headers = {{"If-None-Match", "1"}, {"If-Modified-Since", "2"}, {"Accept-Encoding", "gzip"}};
    EXPECT_EQ(EasyCache::keyForRequest(plain), EasyCache::keyForRequest(conditional));
    CacheRequest other = plain;
    other.headers["X-Application"] = "Dadez";
    EXPECT_NE(EasyCache::keyForRequest(plain), EasyCache::keyForRequest(other));
    CacheRequest post = plain;
    post.method = "POST";
    EXPECT_NE(EasyCache::keyForRequest(plain), EasyCache::keyForRequest(post));
    CacheRequest body = plain;
    body.body = "x";
    EXPECT_NE(EasyCache::keyForRequest(plain), EasyCache::keyForRequest(body));
    EXPECT_EQ(EasyCache::keyForRequest(plain).size(), 32u);
}

TEST(EasyCacheTest, DigestsAndDates)
{
    EXPECT_EQ(NSStringAsMD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(NSDataAsMD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    // The string form stops at the first NUL and digests 3 of the 7 bytes. The data form on the
    // next line takes all 7, so binary content needs that one.
    EXPECT_EQ(NSStringAsMD5(std::string("abc\0def", 7)), NSStringAsMD5("abc"));
    EXPECT_NE(NSDataAsMD5(std::string("abc\0def", 7)), NSDataAsMD5("abc"));
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    auto& formatter = DateFormatterUtil::sharedFormatter();
    EXPECT_EQ(formatter.formatterForFormat(kHttpDatePattern), formatter.formatterForFormat(kHttpDatePattern));
    const auto date = formatter.dateFromString("Sun, 06 Nov 1994 08:49:37 GMT", kHttpDatePattern);
    ASSERT_TRUE(date.has_value());
    // Reading the text as GMT must give this count of seconds whatever the local time zone, and
    // writing it back must give the same text.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*date), 784111777);
    EXPECT_EQ(formatter.stringFromDate(*date, kHttpDatePattern), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_FALSE(formatter.dateFromString("yesterday", kHttpDatePattern).has_value());
}

TEST(EasyCacheTest, HitsMissesAndExpiry)
{
    CacheWithClock c;
    const CacheRequest request = get("https://a.example.org/x");
    // A lookup that finds nothing in memory goes on to disk. It counts one miss in each place but
    // a single total miss, which is what the figures below separate.
    EXPECT_FALSE(c.cache.cachedResponseForRequest(request).has_value());
    c.cache.storeCachedResponse(response(10), request);
    ASSERT_TRUE(c.cache.cachedResponseForRequest(request).has_value());
    EasyCacheStats stats = c.cache.stats();
    EXPECT_EQ(stats.memoryHits, 1u);
    EXPECT_EQ(stats.memoryMisses, 1u);
    EXPECT_EQ(stats.diskMisses, 1u);
    EXPECT_EQ(stats.totalHits, 1u);
    EXPECT_EQ(stats.totalMisses, 1u);

    // Older than the timeout: a miss for the ordinary lookup, still found ignoring age.
    c.now += std::chrono::seconds(301);
    EXPECT_FALSE(c.cache.cachedResponseForRequest(request).has_value());
    stats = c.cache.stats();
    // The expired entry is still held, yet the lookup adds to the total misses, from 1 to 2, and
    // leaves the hits at 1.
    EXPECT_EQ(stats.totalHits, 1u);
    EXPECT_EQ(stats.totalMisses, 2u);
    EXPECT_TRUE(c.cache.cachedResponseForRequestIgnoringTimeout(request).has_value());
    // A touch makes it fresh again, in place.
    c.cache.touchRequest(request);
    EXPECT_TRUE(c.cache.cachedResponseForRequest(request).has_value());
    EXPECT_TRUE(c.cache.isAddressCached("https://a.example.org/x"));

    // Without a stored date the Date header decides; without either the entry never expires.
    CachedResponse dated = response(5, "https://a.example.org/dated");
    // The store keeps a userInfo that already holds the key and adds no stored date to it. That is
    // how this entry, stored a moment ago, can count as old.
    dated.userInfo = {{kEasyCacheKey, EasyCache::keyForRequest(get("https://a.example.org/dated"))}};
    dated.headers["Date"] = "Sun, 06 Nov 1994 08:49:37 GMT";
    c.cache.storeCachedResponse(dated, get("https://a.example.org/dated"));
    // The clock stands in 2023 and the header says 1994, so the entry has expired as soon as it is
    // stored.
    EXPECT_FALSE(c.cache.cachedResponseForRequest(get("https://a.example.org/dated")).has_value());
    CachedResponse undated = response(5, "https://a.example.org/undated");
    undated.userInfo = {{kEasyCacheKey, EasyCache::keyForRequest(get("https://a.example.org/undated"))}};
    c.cache.storeCachedResponse(undated, get("https://a.example.org/undated"));
    c.now += std::chrono::hours(1000);
    EXPECT_TRUE(c.cache.cachedResponseForRequest(get("https://a.example.org/undated")).has_value());
}

TEST(EasyCacheTest, StoringFollowsThePolicyAndTheCapacity)
{
    CacheWithClock c(100);
    struct Case
    {
        size_t length;
        int32_t policy;
        bool stored;
    };
    // The capacity is 100. A body of exactly 100 is refused and 99 is taken, so a body must be
    // smaller than the whole memory. Policies 0 and 1 both allow memory, and 2 keeps the response
    // out.
    const Case cases[] = {{100, 0, false}, {99, 0, true}, {10, 1, true}, {10, 2, false}};
    int n = 0;
    for (const Case& k : cases)
    {
        const CacheRequest request = get("https://a.example.org/" + std::to_string(n++));
        CachedResponse r = response(k.length, request.url);
        r.storagePolicy = k.policy;
        // Starts each case from an empty cache, so the result depends on the length and policy and
        // not on room taken by the case before.
        c.cache.removeAllCachedResponses();
        c.cache.storeCachedResponse(r, request);
        // Looks in memory by key, so neither the disk nor the age of the entry can affect the
        // answer.
        EXPECT_EQ(c.cache.responseFromMemoryCacheForKey(EasyCache::keyForRequest(request)).has_value(), k.stored)
            << k.length << " policy " << k.policy;
    }
    // Storing twice keeps one entry in its first place.
    c.cache.removeAllCachedResponses();
    c.cache.storeCachedResponse(response(10, "https://a.example.org/1"), get("https://a.example.org/1"));
    c.cache.storeCachedResponse(response(10, "https://a.example.org/2"), get("https://a.example.org/2"));
    c.cache.storeCachedResponse(response(20, "https://a.example.org/1"), get("https://a.example.org/1"));
    // The second store for /1 replaces its 10 bytes with 20, and with the 10 of /2 that makes 30.
    // A duplicate entry would give 40.
    EXPECT_EQ(c.cache.currentMemoryUsage(), 30u);
}

TEST(EasyCacheTest, MemoryOverflowMovesTheOldestToDiskAndADiskHitComesBack)
{
    // Two bodies of 40 fit in 100, but a third would make 120, so one entry has to leave and 80
    // remain.
    CacheWithClock c(100);
    for (int i = 0; i < 3; ++i)
        c.cache.storeCachedResponse(response(40, "https://a.example.org/" + std::to_string(i)),
                                    get("https://a.example.org/" + std::to_string(i)));
    // The third did not fit: the first went to disk.
    EXPECT_EQ(c.cache.currentMemoryUsage(), 80u);
    EXPECT_EQ(c.cache.stats().memoryFlushes, 1u);
    EXPECT_EQ(c.cache.stats().memoryDeletions, 1u);
    EXPECT_GT(c.cache.currentDiskUsage(), 0u);

    const CacheRequest first = get("https://a.example.org/0");
    // Ignoring the timeout keeps age out of this test. The body and the header checked next have
    // been written to a file and read back.
    auto found = c.cache.cachedResponseForRequestIgnoringTimeout(first);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->body, std::string(40, 'r'));
    EXPECT_EQ(found->header("Etag"), "\"v1\"");
    EXPECT_EQ(c.cache.stats().diskHits, 1u);
    // The disk hit put the entry back into memory, so the same lookup now counts a memory hit and
    // the disk hits stay at 1.
    c.cache.cachedResponseForRequestIgnoringTimeout(first);
    EXPECT_EQ(c.cache.stats().memoryHits, 1u);

    // Removal has to cover both places: dropping the memory copy alone would let the next lookup
    // find the file again.
    c.cache.removeCachedResponseForRequest(first);
    EXPECT_FALSE(c.cache.cachedResponseForRequestIgnoringTimeout(first).has_value());
    EXPECT_EQ(c.cache.stats().fileDeletions, 1u);
    // Asks for ten times the whole disk capacity of 100000, which is refused.
    EXPECT_FALSE(c.cache.clearDiskCacheForSize(1000000));
    c.cache.setMemoryCapacity(0);
    // A capacity of zero is ignored and the earlier value stays.
    EXPECT_EQ(c.cache.memoryCapacity(), 100u);
}

TEST(EasyCacheTest, DiskEvictionDeletesTheOldestFilesFirst)
{
    CacheWithClock c(1000, 100000);
    const std::filesystem::path folder = c.folder.path() / "cache";
    for (int i = 0; i < 3; ++i)
    {
        CachedResponse r = response(100, "https://a.example.org/" + std::to_string(i));
        r.userInfo[kEasyCacheKey] = "key" + std::to_string(i);
        c.cache.storeResponseOnDisk(r, "key" + std::to_string(i));
        // Sets the write times to 10, 9 and 8 hours ago. Files written within one run could
        // otherwise carry nearly equal times, and eviction goes by age.
        std::filesystem::last_write_time(folder / ("key" + std::to_string(i)),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(10 - i));
    }
    // The three files differ by one digit in address and key, so each has this size, and asking
    // for that much room takes exactly one file.
    const uint32_t oneFile = static_cast<uint32_t>(std::filesystem::file_size(folder / "key0"));
    EXPECT_TRUE(c.cache.clearDiskCacheForSize(oneFile));
    EXPECT_FALSE(std::filesystem::exists(folder / "key0"));
    EXPECT_TRUE(std::filesystem::exists(folder / "key1"));
    EXPECT_EQ(c.cache.stats().fileDeletions, 1u);
    // Lowering the disk capacity evicts the difference.
    c.cache.setDiskCapacity(100000 - oneFile);
    // The limit fell by one file's size, so one more file goes: key1, the oldest now that key0 is
    // gone.
    EXPECT_FALSE(std::filesystem::exists(folder / "key1"));
    EXPECT_TRUE(std::filesystem::exists(folder / "key2"));
}

TEST(EasyCacheTest, AFlushWritesEveryEntryToDisk)
{
    TempFolder folder;
    {
        EasyCache cache(1000, 100000, folder.path());
        // The entry is far too small to overflow memory, so the file found below comes from the
        // flush made when the cache goes out of scope.
        cache.setAutoFlushToDisk(true);
        cache.storeCachedResponse(response(10), get("https://a.example.org/x"));
    }
    // A second cache on the same folder starts with empty memory, so finding the address proves
    // the file was written and can be read by a later run.
    EasyCache reopened(1000, 100000, folder.path());
    EXPECT_TRUE(reopened.isAddressCached("https://a.example.org/x"));
    EXPECT_EQ(reopened.stats().diskHits, 1u);
    // A disk entry that does not decode is no entry.
    writeFile(folder.path() / EasyCache::keyForRequest(get("https://a.example.org/bad")), "<plist><dict/>");
    // The file carries the name the lookup will open, so it is found and read, and it is the
    // broken property list that makes the answer no.
    EXPECT_FALSE(reopened.isAddressCached("https://a.example.org/bad"));
}
