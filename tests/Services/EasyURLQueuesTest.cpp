// The two transfer queues of the asset client against real loopback servers: the headers every job
// sends, the result kinds of the to-memory queue, the response cache's cache-only, no-cache and
// revalidation paths (nginx answers 304 to its own entity tag), and high-priority jobs going first.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "FrameImage.h"
#include "Services/ServicesTestSupport.h"
#include "Services/TestServers.h"
#include "assets/EasyCache.h"
#include "assets/EasyReachability.h"
#include "assets/EasyURLCopy.h"

using namespace Services;
using namespace TestServers;

namespace
{
// What one to-memory job reported. The tag 99 and the error "unset" are values the queue does not
// send in these tests, so a later check for 0, -1 or an empty error also proves that a callback
// ran.
struct MemoryOutcome
{
    int started = 0;
    int completed = 0;
    int failed = 0;
    int tag = 99;
    std::string error = "unset";
    EasyURLObject object;
};

// The callbacks hold a reference to the outcome, so it must outlive the job or the job must have
// ended or been cancelled first. No owner is set here; a test that cancels by owner adds one.
EasyURLDownloaderReceiver recordInto(MemoryOutcome& outcome)
{
    EasyURLDownloaderReceiver receiver;
    receiver.started = [&outcome](const std::string&, const HttpResponseHead&, int) { ++outcome.started; };
    receiver.complete = [&outcome](const std::string&, const EasyURLObject& object, int tag) {
        ++outcome.completed;
        outcome.object = object;
        outcome.tag = tag;
    };
    receiver.failed = [&outcome](const std::string&, const std::string& error, int tag) {
        ++outcome.failed;
        outcome.error = error;
        outcome.tag = tag;
    };
    return receiver;
}

// The to-file counterpart. The transferred body goes to the destination file, so what is kept here
// is the status and the cached body, which is filled when the server answers that nothing has
// changed.
struct FileOutcome
{
    int started = 0;
    int completed = 0;
    int failed = 0;
    int tag = 99;
    long status = 0;
    std::string cachedBody;
};

// The owner is an address used for its identity when jobs are cancelled. Left null, the job
// belongs to nobody and a cancel for some other owner passes it by.
EasyURLCopyReceiver recordInto(FileOutcome& outcome, const void* owner = nullptr)
{
    EasyURLCopyReceiver receiver;
    receiver.owner = owner;
    receiver.started = [&outcome](const std::string&, const std::string&, const HttpResponseHead&, int) {
        ++outcome.started;
    };
    receiver.complete = [&outcome](const std::string&, const std::string&, const HttpResponseHead& head,
                                   const std::string& cachedBody, int tag) {
        ++outcome.completed;
        outcome.status = head.status;
        outcome.cachedBody = cachedBody;
        outcome.tag = tag;
    };
    receiver.failed = [&outcome](const std::string&, const std::string&, const std::string&, int tag) {
        ++outcome.failed;
        outcome.tag = tag;
    };
    return receiver;
}

// Makes a 3 by 2 picture whose red grows by 40 a column (0, 40, 80) and whose green is 0 or 100 by
// row, so a swapped axis or channel would show. The file is written at the top of the folder; the
// caller puts the returned bytes where the server will serve them.
std::string pngBytes(const TempFolder& folder)
{
    Dadez::FrameImage image(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, Dadez::Rgba8{uint8_t(40 * x), uint8_t(100 * y), 200, 255});
    const auto path = folder.path() / "tile.png";
    EXPECT_TRUE(image.writePng(path.string()));
    return readFile(path);
}

// A property list whose root is a dictionary. The result-kind test asks for it both as DICTIONARY
// and as ARRAY.
const std::string kDictionary = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>name</key><string>pack2</string></dict></plist>)";

// Both queues idle and everything they posted handed over.
bool queuesIdle()
{
    return EasyURLDownloader::sharedDownloader().pending() == 0 && EasyURLCopy::sharedCopier().currentlyDownloading() == 0;
}

// The tests share the process-wide queues, so one that changes a queue's width, agent or
// application name sets it back at its end for the tests that follow.
class EasyURLQueuesTest : public LoopbackServicesTest
{
};
} // namespace

TEST_F(EasyURLQueuesTest, EveryJobSendsHostAgentAndApplicationFirstThenItsOwnHeaders)
{
    FaultServer server;
    server.serve("/files/a.txt", "alpha");
    MemoryOutcome outcome;
    EasyURLStartOptions options;
    options.headers = {{"X-Pack", "pack2"}};
    options.tag = 7;
    EasyURLDownloader::sharedDownloader().startDownloading(server.baseURL() + "/files/a.txt", recordInto(outcome),
                                                           options);
    // Waits for either ending, so a failure stops the wait at once and shows up in the checks
    // instead of as a timeout.
    ASSERT_TRUE(pumpUntil([&] { return outcome.completed + outcome.failed > 0; }));
    EXPECT_EQ(outcome.object.body, "alpha");
    EXPECT_EQ(outcome.tag, 7);
    const auto requests = server.requestHeaders();
    ASSERT_EQ(requests.size(), 1u);
    // Cuts the 7 characters of the scheme and leaves host and port, the form the Host header must
    // have.
    const std::string host = server.baseURL().substr(std::string("http://").size());
    EXPECT_EQ(requests[0].at("Host"), host);
    EXPECT_EQ(requests[0].at("User-Agent"), "Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en)");
    EXPECT_EQ(requests[0].at("X-Application"), "iPhone App");
    EXPECT_EQ(requests[0].at("X-Pack"), "pack2");
    // Without a cache nothing conditional is asked and no encoding is offered.
    EXPECT_EQ(requests[0].count("If-None-Match"), 0u);
    EXPECT_EQ(requests[0].count("Accept-Encoding"), 0u);

    // The requests above are looked up by header name, which says nothing about order, so the list
    // is built directly here to check it.
    const auto order = easyURLRequestHeaders("http://127.0.0.1:8080/x?y=1", "agent", "app", options);
    ASSERT_EQ(order.size(), 4u);
    // The port stays; the scheme, path and query do not.
    EXPECT_EQ(order[0], (std::pair<std::string, std::string>{"Host", "127.0.0.1:8080"}));
    EXPECT_EQ(order[1].first, "User-Agent");
    EXPECT_EQ(order[2].first, "X-Application");
    EXPECT_EQ(order[3].first, "X-Pack");
}

TEST_F(EasyURLQueuesTest, TheResultKindDecidesWhatTheReceiverGets)
{
    TempFolder site;
    const std::string png = pngBytes(site);
    writeFile(site.path() / "files/tile.png", png);
    writeFile(site.path() / "files/list.plist", kDictionary);
    writeFile(site.path() / "files/plain.txt", "not an image, not a list");
    // The folder is declared before the server, so it is destroyed after it and the files are
    // there for as long as nginx runs.
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());

    struct Case
    {
        const char* file;
        const char* kind;
        int completed;
        int failed;
    };
    // An unknown kind is treated as DATA. ARRAY accepts a property list whose root is a
    // dictionary, so the kind does not check the root's type. CUSTOM calls neither complete nor
    // failed, and only the start is heard.
    const Case cases[] = {
        {"plain.txt", "DATA", 1, 0},      {"plain.txt", "SOMETHING", 1, 0}, {"tile.png", "IMAGE", 1, 0},
        {"plain.txt", "IMAGE", 0, 1},     {"list.plist", "DICTIONARY", 1, 0}, {"list.plist", "ARRAY", 1, 0},
        {"plain.txt", "DICTIONARY", 0, 1}, {"plain.txt", "CUSTOM", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " as " + c.kind);
        MemoryOutcome outcome;
        const std::string address = nginx.baseURL() + "/files/" + c.file;
        testing::internal::CaptureStderr();
        EasyURLDownloader::sharedDownloader().startDownloading(address, recordInto(outcome), EasyURLStartOptions{},
                                                               c.kind);
        // Waits for the start and then for idle queues, not for an ending, because CUSTOM reports
        // none. The result is kept and asserted further down, after the capture has been closed.
        const bool ended = pumpUntil([&] { return outcome.started > 0 && queuesIdle(); });
        Services::MainThreadQueue::shared().drain();
        // Must run before an assertion can leave the test: gtest allows one stderr capture at a
        // time, and the next one would abort if this were still open.
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_EQ(outcome.completed, c.completed);
        EXPECT_EQ(outcome.failed, c.failed);
        if (c.failed > 0)
        {
            EXPECT_EQ(outcome.error, "") << "a body that makes no result fails with no error";
            // It is dropped with one logged line: its address and why.
            const std::string why = std::string(c.kind) == "IMAGE" ? "image from " : "property list from ";
            // Exactly one line may hold both the address and the refusal, so a body dropped
            // silently and one reported twice both fail.
            EXPECT_EQ(logLinesWithAll(log, {why + address, "refused"}), 1) << log;
            if (std::string(c.kind) == "IMAGE")
            {
                EXPECT_EQ(logLinesWithAll(log, {address, "not a PNG or JPEG file"}), 1) << log;
            }
        }
        else
        {
            // Covers the kinds that succeed and CUSTOM too, which ends without a result but is not
            // a refusal.
            EXPECT_EQ(logLinesWithAll(log, {address, "refused"}), 0) << log;
        }
        if (c.completed == 0)
            continue;
        EXPECT_EQ(outcome.object.status, 200);
        if (std::string(c.kind) == "IMAGE")
        {
            EXPECT_EQ(outcome.object.width, 3u);
            EXPECT_EQ(outcome.object.height, 2u);
            // Four bytes a pixel make 24 for 3 by 2. Rows are stored one after another, so index 4
            // is the red of x=1, y=0, which pngBytes set to 40.
            ASSERT_EQ(outcome.object.pixels.size(), 3u * 2u * 4u);
            EXPECT_EQ(outcome.object.pixels[4], 40); // second pixel's red
        }
        else if (std::string(c.kind) == "DICTIONARY" || std::string(c.kind) == "ARRAY")
        {
            // Holds for ARRAY as well, since both kinds hand over the same parsed list.
            const PlistValue* name = outcome.object.propertyList.find("name");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), "pack2");
        }
        else
            EXPECT_EQ(outcome.object.body, "not an image, not a list");
    }
}

TEST_F(EasyURLQueuesTest, CacheOnlyNoCacheAndRevalidationOfAnOldEntry)
{
    TempFolder site;
    writeFile(site.path() / "files/catalogue.txt", "the catalogue body");
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    TempFolder cacheFolder;
    auto cache = std::make_shared<EasyCache>(1 << 20, 1 << 20, cacheFolder.path());
    auto now = std::chrono::system_clock::now();
    // The lambda refers to the local variable, so moving it forward ages the stored entry without
    // waiting.
    cache->setClock([&now] { return now; });
    // The cache is given to the memory queue alone, yet the to-file job further down finds its
    // entry there: both queues work from the same cache.
    EasyURLDownloader::sharedDownloader().setCache(cache);
    const std::string url = nginx.baseURL() + "/files/catalogue.txt";

    // Cache only, nothing cached: the receiver hears nothing at all.
    MemoryOutcome silent;
    EasyURLDownloader::sharedDownloader().startDownloadingOnlyFromCache(url, recordInto(silent));
    TempFolder out;
    // The to-file tests create the destination before starting a job. Here it also gives the 304
    // case an empty file to compare with.
    writeFile(out.path() / "copy.txt", "");
    FileOutcome silentCopy;
    EasyURLCopy::sharedCopier().startDownloadingOnlyFromCache(url, (out.path() / "copy.txt").string(),
                                                              recordInto(silentCopy));
    // With no callback to wait for, the end can be seen only by the queues going idle. The drain
    // then delivers whatever was posted, so a stray callback would be counted before the checks.
    ASSERT_TRUE(pumpUntil(queuesIdle));
    Services::MainThreadQueue::shared().drain();
    EXPECT_EQ(silent.started + silent.completed + silent.failed, 0);
    EXPECT_EQ(silentCopy.started + silentCopy.completed + silentCopy.failed, 0);

    // The first fetch stores the response; cache-only then serves it, with the tag 0.
    MemoryOutcome first;
    EasyURLDownloader::sharedDownloader().startDownloading(url, recordInto(first));
    ASSERT_TRUE(pumpUntil([&] { return first.completed > 0; }));
    // The tag of a job started without options is -1, which tells this result from the cache-only
    // one with 0.
    EXPECT_EQ(first.tag, -1);
    MemoryOutcome cached;
    EasyURLDownloader::sharedDownloader().startDownloadingOnlyFromCache(url, recordInto(cached));
    ASSERT_TRUE(pumpUntil([&] { return cached.completed > 0; }));
    EXPECT_EQ(cached.object.body, "the catalogue body");
    EXPECT_EQ(cached.tag, 0);

    // Older than the cache's age limit, with the host reachable: the to-file job asks conditionally,
    // nginx answers 304 with no body, and the result is the cached body while the file stays empty.
    now += std::chrono::seconds(static_cast<int>(cache->cacheTimeout()) + 60);
    FileOutcome revalidated;
    EasyURLCopy::sharedCopier().startDownloading(url, (out.path() / "copy.txt").string(), recordInto(revalidated));
    ASSERT_TRUE(pumpUntil([&] { return revalidated.completed + revalidated.failed > 0; }));
    // A 304 arrives through complete, not failed. The receiver has to look at the status and take
    // the body from the callback, because the file received nothing.
    EXPECT_EQ(revalidated.status, 304);
    EXPECT_EQ(revalidated.cachedBody, "the catalogue body");
    EXPECT_EQ(readFile(out.path() / "copy.txt"), "");

    // No cache: a full transfer, nothing conditional, the body in the file.
    FileOutcome fresh;
    EasyURLStartOptions noCache;
    noCache.noCache = true;
    EasyURLCopy::sharedCopier().startDownloading(url, (out.path() / "copy.txt").string(), recordInto(fresh), noCache);
    ASSERT_TRUE(pumpUntil([&] { return fresh.completed + fresh.failed > 0; }));
    EXPECT_EQ(fresh.status, 200);
    // The entry is still in the cache, so an empty cached body shows that it was passed over and
    // that the file is the place to read.
    EXPECT_EQ(fresh.cachedBody, "");
    EXPECT_EQ(readFile(out.path() / "copy.txt"), "the catalogue body");
}

TEST_F(EasyURLQueuesTest, AHighPriorityJobRunsBeforeTheJobsQueuedAheadOfIt)
{
    FaultServer server;
    server.serve("/files/a.txt", "a");
    server.serve("/files/b.txt", "b");
    EasyURLCopy& copier = EasyURLCopy::sharedCopier();
    // With a single connection jobs run strictly one after another, so the order of finishing is
    // the order in which the queue chose them.
    copier.setMaxConnections(1);
    TempFolder out;
    for (const char* name : {"slow", "a", "b"})
        writeFile(out.path() / name, "");

    // The one connection is busy with a slow transfer while two more jobs queue.
    FileOutcome slow;
    // The value does not matter; the address of this variable identifies the receiver.
    const int slowOwner = 0;
    copier.startDownloading(server.baseURL() + "/trickle", (out.path() / "slow").string(), recordInto(slow, &slowOwner));
    // The slow job must hold the connection before the others are queued. If it were still
    // waiting, the high-priority job could go ahead of it and the order would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return slow.started > 0; }));
    std::vector<std::string> finished;
    // These receivers have no owner, so the cancel below does not touch them. The name is captured
    // by copy because the parameter is gone once this lambda returns.
    auto receiverFor = [&finished](const std::string& name) {
        EasyURLCopyReceiver receiver;
        receiver.complete = [&finished, name](const std::string&, const std::string&, const HttpResponseHead&,
                                              const std::string&, int) { finished.push_back(name); };
        return receiver;
    };
    copier.startDownloading(server.baseURL() + "/files/a.txt", (out.path() / "a").string(), receiverFor("normal"));
    EasyURLStartOptions urgent;
    urgent.highPriority = true;
    copier.startDownloading(server.baseURL() + "/files/b.txt", (out.path() / "b").string(), receiverFor("high"), urgent);
    // The count includes waiting jobs: one running and two queued make 3.
    EXPECT_EQ(copier.currentlyDownloading(), 3u);
    EXPECT_TRUE(copier.isOperating());

    // Cancelling the slow job's receiver leaves the other receivers' jobs to run.
    copier.cancelAllPendingDownloadsForDelegate(&slowOwner);
    ASSERT_TRUE(pumpUntil([&] { return finished.size() == 2; }));
    // The normal job was queued first, so plain arrival order would give the reverse.
    EXPECT_EQ(finished, (std::vector<std::string>{"high", "normal"}));
    // A cancelled job reports no ending, neither complete nor failed.
    EXPECT_EQ(slow.completed + slow.failed, 0);
    copier.setMaxConnections(3);
}

TEST_F(EasyURLQueuesTest, TheMemoryQueueHonoursItsWidthCountsItsJobsAndSendsItsOwnAgent)
{
    FaultServer server;
    EasyURLDownloader& downloader = EasyURLDownloader::sharedDownloader();
    downloader.setMaxConnections(2);
    downloader.setUserAgent("DadezCatalogue/2");
    downloader.setApplicationName("Dadez");
    // Guards the two records the observer writes, since the queue may announce a change while the
    // test thread is reading them.
    std::mutex announcedMutex;
    std::vector<std::string> announced;
    // Starts at a number five jobs cannot reach, so the wait for 0 further down cannot succeed
    // before something is announced.
    uint32_t lastCount = 99;
    // Removes the observer on every way out, including a failed assertion. The callback refers to
    // locals of this test, and being declared after them this object is destroyed before them.
    struct Observing
    {
        EasyURLDownloader& queue;
        int id;
        ~Observing() { queue.removeObserver(id); }
    } observing{downloader, downloader.addObserver([&](const std::string& property, uint32_t count) {
        std::lock_guard lock(announcedMutex);
        announced.push_back(property);
        lastCount = count;
    })};
    EXPECT_FALSE(downloader.isOperating());

    // Five jobs, two connections: two requests reach the server, the rest wait their turn.
    std::vector<MemoryOutcome> outcomes(5);
    for (size_t i = 0; i < outcomes.size(); ++i)
        downloader.startDownloading(server.baseURL() + "/job" + std::to_string(i) + "/held", recordInto(outcomes[i]));
    EXPECT_EQ(downloader.currentlyDownloading(), 5u);
    EXPECT_TRUE(downloader.isOperating());
    auto completed = [&outcomes] {
        int count = 0;
        for (const MemoryOutcome& outcome : outcomes)
            count += outcome.completed;
        return count;
    };
    // Released one at a time, each answer lets exactly one waiting job in.
    for (int done = 0; done < 5; ++done)
    {
        // With 0 to 4 answers given, 5, 4, 3, 2 and 1 jobs remain, so the requests held open must
        // be 2, 2, 2, 2 and 1.
        const int open = std::min(2, 5 - done);
        // Both sides must have settled before the next release. The server has to hold the
        // replacement request and the queue has to have counted the last job out, or the step
        // would be measured halfway.
        ASSERT_TRUE(pumpUntil([&] {
            return server.heldNow() == open && downloader.currentlyDownloading() == uint32_t(5 - done);
        })) << "after " << done << " answers";
        server.releaseHeld(1);
        ASSERT_TRUE(pumpUntil([&] { return completed() == done + 1; }));
    }
    // The last announcement can come after the last completion, so the wait covers both. The lock
    // is let go before the queue is asked, so it is not held during a call into the queue.
    ASSERT_TRUE(pumpUntil([&] {
        uint32_t heard = 0;
        {
            std::lock_guard lock(announcedMutex);
            heard = lastCount;
        }
        return heard == 0 && !downloader.isOperating();
    }));
    // The server's own peak: more than 2 would break the width, and less would mean the
    // connections were not used together.
    EXPECT_EQ(server.mostHeldAtOnce(), 2);
    for (const MemoryOutcome& outcome : outcomes)
        EXPECT_EQ(outcome.object.body, "held");

    // Every request carried the memory queue's own agent and application name, not the copier's.
    const auto requests = server.requestHeaders();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests)
    {
        EXPECT_EQ(request.at("User-Agent"), "DadezCatalogue/2");
        EXPECT_EQ(request.at("X-Application"), "Dadez");
    }
    // The setters act on one queue: the copier still has the agent both queues start with.
    EXPECT_EQ(EasyURLCopy::sharedCopier().userAgent(), "Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en)");
    {
        std::lock_guard lock(announcedMutex);
        // Five jobs each change the count twice, on entering and on leaving, which makes at least
        // 10 announcements. The two properties are announced in pairs, so their totals must match.
        EXPECT_GE(std::count(announced.begin(), announced.end(), "currentlyDownloading"), 10);
        EXPECT_EQ(std::count(announced.begin(), announced.end(), "currentlyDownloading"),
                  std::count(announced.begin(), announced.end(), "isOperating"));
    }
    downloader.setMaxConnections(3);
    downloader.setUserAgent("Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en)");
    downloader.setApplicationName("iPhone App");
}

TEST_F(EasyURLQueuesTest, CancellingOneReceiversMemoryJobsLeavesTheOthersRunning)
{
    FaultServer server;
    EasyURLDownloader& downloader = EasyURLDownloader::sharedDownloader();
    // One connection keeps the second and third jobs waiting, so the cancel meets a running job
    // and a queued one of the same owner.
    downloader.setMaxConnections(1);
    // Both owners hold the value 0 and differ by address alone, so a comparison of contents would
    // cancel B's job as well.
    const int ownerA = 0;
    const int ownerB = 0;
    MemoryOutcome runningA, waitingB, waitingA;
    auto receiverOf = [](MemoryOutcome& outcome, const void* owner) {
        EasyURLDownloaderReceiver receiver = recordInto(outcome);
        receiver.owner = owner;
        return receiver;
    };
    downloader.startDownloading(server.baseURL() + "/a1/held", receiverOf(runningA, &ownerA));
    downloader.startDownloading(server.baseURL() + "/b1/held", receiverOf(waitingB, &ownerB));
    downloader.startDownloading(server.baseURL() + "/a2/held", receiverOf(waitingA, &ownerA));
    // Waits until the first request has reached the server, so the cancel interrupts a real
    // transfer and not a job still in the queue.
    ASSERT_TRUE(pumpUntil([&] { return server.heldNow() == 1; }));
    EXPECT_EQ(downloader.currentlyDownloading(), 3u);

    // A's running job is stopped and its waiting one never sent; B's job takes the connection.
    downloader.cancelAllPendingDownloadsForDelegate(&ownerA);
    // The second request can be sent only once A's job has given up the single connection.
    ASSERT_TRUE(pumpUntil([&] { return server.requestHeaders().size() == 2; }));
    // One release for each request seen, so B is answered even if the server still counts A's
    // abandoned request as held.
    server.releaseHeld(2);
    ASSERT_TRUE(pumpUntil([&] { return waitingB.completed > 0 && !downloader.isOperating(); }));
    // Delivers anything still posted, so a late callback for A would be counted before the checks
    // for zero.
    MainThreadQueue::shared().drain();
    EXPECT_EQ(waitingB.object.body, "held");
    // (Its response head may have come before the cancel; nothing after it does.)
    EXPECT_EQ(runningA.completed + runningA.failed, 0);
    // The start is included here, unlike for the running job, because this one was taken out
    // before it was sent.
    EXPECT_EQ(waitingA.started + waitingA.completed + waitingA.failed, 0);
    std::vector<std::string> paths;
    for (const auto& request : server.requestHeaders())
        paths.push_back(request.at(":path"));
    // The server's own list confirms it: /a2/held is absent, so the waiting job was dropped and
    // not sent and then ignored.
    EXPECT_EQ(paths, (std::vector<std::string>{"/a1/held", "/b1/held"}));
    downloader.setMaxConnections(3);
}

TEST_F(EasyURLQueuesTest, MakingTheMemoryQueueCreatesTheResponseCacheFolder)
{
    TempFolder caches;
    // Neither this folder nor its parent "caches" exists yet, so both levels have to be created.
    const auto folder = caches.path() / "caches" / kURLCacheDir;
    ASSERT_FALSE(std::filesystem::exists(folder));
    // Builds a queue of its own instead of using the shared one, because the folder is made in the
    // constructor and this one must be given the temporary path.
    EasyURLDownloader downloader(caches.path() / "caches");
    // Made with the queue, before anything is stored; asking again leaves it in place.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A marker file: if the second call emptied or recreated the folder, the file would be gone.
    writeFile(folder / "kept", "entry");
    EXPECT_EQ(EasyCache::initCache(caches.path() / "caches"), folder);
    EXPECT_EQ(readFile(folder / "kept"), "entry");
}

namespace
{
// Answers every host with the flags given and remembers on which threads it was asked.
class ThreadRecordingFlags : public ReachabilityFlagsSource
{
public:
    explicit ThreadRecordingFlags(uint32_t flags) : mFlags(flags) {}
    // Called on whichever thread runs the host test, hence the lock around the list the test
    // thread reads later.
    std::optional<uint32_t> flagsForHost(const std::string&) override
    {
        std::lock_guard lock(mMutex);
        mThreads.push_back(std::this_thread::get_id());
        return mFlags;
    }
    // Gives the same answer but records nothing, so the thread list covers the questions asked by
    // host name.
    std::optional<uint32_t> flagsForAddress(const sockaddr_in&) override { return mFlags; }
    // Returns a copy made under the lock, so the caller can go through it while a worker may still
    // be adding.
    std::vector<std::thread::id> threads()
    {
        std::lock_guard lock(mMutex);
        return mThreads;
    }

private:
    std::mutex mMutex;
    uint32_t mFlags;
    std::vector<std::thread::id> mThreads;
};
} // namespace

TEST_F(EasyURLQueuesTest, TheHostTestAndTheCacheLookUpRunOnTheTransfersWorkerNotTheCallersThread)
{
    TempFolder site;
    writeFile(site.path() / "files/catalogue.txt", "the catalogue body");
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.running());
    TempFolder cacheFolder;
    auto cache = std::make_shared<EasyCache>(1 << 20, 1 << 20, cacheFolder.path());
    EasyURLDownloader::sharedDownloader().setCache(cache);
    const std::string url = nginx.baseURL() + "/files/catalogue.txt";
    // Jobs are started from this thread, so its id must not appear among those that ran the host
    // test.
    const std::thread::id caller = std::this_thread::get_id();

    struct Case
    {
        uint32_t flags;
        bool cached;
        int completed;
        int failed;
    };
    // Reachable: fetched and kept. Unreachable with the kept entry: served from it. Unreachable
    // with nothing kept: the failure, as before.
    for (const Case c : {Case{ReachabilityFlags::Reachable, false, 1, 0}, Case{0, true, 1, 0}, Case{0, false, 0, 1}})
    {
        // True for the third case alone. The second depends on the entry the first one fetched, so
        // the order of the cases matters, and the cache is emptied just before the case that needs
        // nothing kept.
        if (!c.cached && c.flags == 0)
            cache->removeAllCachedResponses();
        // A new source for each case, so its list holds the threads of that case and none from the
        // one before.
        auto source = std::make_shared<ThreadRecordingFlags>(c.flags);
        EasyReachability::sharedReachability().setFlagsSource(source);
        MemoryOutcome outcome;
        EasyURLDownloader::sharedDownloader().startDownloading(url, recordInto(outcome));
        ASSERT_TRUE(pumpUntil([&] { return outcome.completed + outcome.failed > 0; }));
        EXPECT_EQ(outcome.completed, c.completed) << c.flags;
        EXPECT_EQ(outcome.failed, c.failed) << c.flags;
        if (c.completed > 0)
            EXPECT_EQ(outcome.object.body, "the catalogue body");
        else
            EXPECT_EQ(outcome.error, "host not reachable");
        const std::vector<std::thread::id> threads = source->threads();
        // Without this, a host test that did not run at all would pass the next check with a count
        // of 0.
        ASSERT_FALSE(threads.empty());
        EXPECT_EQ(std::count(threads.begin(), threads.end(), caller), 0);
    }
}
