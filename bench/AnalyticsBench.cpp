// The analytics queue: queueing one event on the game thread (signing, queueing, handing the change to
// the writer thread; no disk write on the calling thread), 10,000 queued events persisted by the writer
// and restored by the next launch, and a flush of 1,000 events to a loopback collector that answers
// each with an acknowledgement.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include <httplib.h>
#include <unistd.h>

#include "analytics/QLAAnalytics.h"
#include "analytics/QLAPersistentAnalyticsConnection.h"
#include "analytics/QueueFileWriter.h"
#include "analytics/ServiceStorage.h"
#include "analytics/network/QLAHTTPRequest.h"
#include "analytics/network/utility/DeviceIdentity.h"
#include "http/MainThreadQueue.h"

namespace
{
namespace fs = std::filesystem;

struct ServiceFolder
{
    ServiceFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "dadez-analytics-XXXXXX").string();
        path = mkdtemp(pattern.data());
        Services::ServiceStorage::setFolder(path);
        Services::DeviceIdentity::reset();
        Services::HttpSettings http;
        http.allowLoopbackHttp = true;
        Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings(http);
    }
    ~ServiceFolder()
    {
        Services::MainThreadQueue::shared().drain();
        Services::ServiceStorage::setFolder({});
        Services::DeviceIdentity::reset();
        std::error_code error;
        fs::remove_all(path, error);
    }
    fs::path path;
};

// Each event a second after the last: none is the same event in the same second.
Services::ParamMap stamped(int n)
{
    return {{"timestamp", Services::PlistValue::string(std::to_string(1765800000 + n))}};
}

Services::PlistValue gameContext(int n)
{
    Services::PlistValue context = Services::PlistValue::dictionary();
    context.set("device_id", Services::PlistValue::string(""));
    context.set("player_id", Services::PlistValue::string(""));
    context.set("location", Services::PlistValue::string("screen_game"));
    context.set("n", Services::PlistValue::string(std::to_string(n)));
    return context;
}

// Posting withheld: only the game thread's own work is measured.
void BM_AnalyticsQueueOneEvent(benchmark::State& state)
{
    ServiceFolder folder;
    auto backend = Services::QLABackendConnection::initWithURL("https://analytics.invalid/api", "key", "secret");
    Services::QLAPersistentAnalyticsConnection queue(backend);
    int n = 0;
    for (auto _ : state)
        {
        benchmark::DoNotOptimize(queue.analyticsEvent("game_action", gameContext(n), stamped(n)));
        ++n;
    }
    queue.waitUntilPersisted();
}
BENCHMARK(BM_AnalyticsQueueOneEvent)->Unit(benchmark::kMicrosecond)->Iterations(10000);

// The writer thread takes 10,000 queued requests and writes the file; the next launch reads it back
// and queues what it holds again (the file keeps the newest that fit its 512 KiB bound).
void BM_AnalyticsPersistAndRestore10000(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        ServiceFolder folder;
        auto backend = Services::QLABackendConnection::initWithURL("https://analytics.invalid/api", "key", "secret");
        // The requests' parameters as the queue hands them to its writer: shared, not copied.
        std::vector<std::shared_ptr<const Services::ParamMap>> requests;
        {
            Services::QLAPersistentAnalyticsConnection source(backend);
            for (int n = 0; n < 10000; ++n)
                requests.push_back(source.analyticsEvent("game_action", gameContext(n), stamped(n))->sharedParams());
            source.waitUntilPersisted();
        }
        std::filesystem::remove(Services::QLAPersistentAnalyticsConnection::persistentAnalyticsFilePath());
        state.ResumeTiming();
        {
            Services::QueueFileWriter writer(Services::QLAPersistentAnalyticsConnection::persistentAnalyticsFilePath());
            for (size_t n = 0; n < requests.size(); ++n)
                writer.added(n + 1, requests[n]);
            writer.waitUntilWritten();
        }
        auto next = std::make_unique<Services::QLAPersistentAnalyticsConnection>(backend);
        benchmark::DoNotOptimize(next->queueLength());
        state.counters["restored"] = static_cast<double>(next->queueLength());
        state.PauseTiming();
        next.reset();
        Services::QLAConnectionQueueManager::sharedConnectionQueueManager().queue().cancelAll();
        Services::MainThreadQueue::shared().drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnalyticsPersistAndRestore10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalyticsFlush1000ToLoopback(benchmark::State& state)
{
    httplib::Server server;
    const std::string ok = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>status</key><dict><key>code</key>"
                           "<integer>1</integer></dict></dict></plist>";
    server.Post("/analytics", [&ok](const httplib::Request&, httplib::Response& response) {
        response.set_content(ok, "application/xml");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        usleep(1000);
    for (auto _ : state)
    {
        state.PauseTiming();
        ServiceFolder folder;
        auto backend = Services::QLABackendConnection::initWithURL(
            "http://127.0.0.1:" + std::to_string(port) + "/analytics", "key", "secret");
        auto queue = std::make_unique<Services::QLAPersistentAnalyticsConnection>(backend);
        for (int n = 0; n < 1000; ++n)
            queue->analyticsEvent("game_action", gameContext(n), stamped(n));
        queue->setCanPost(true);
        state.ResumeTiming();
        queue->flushQueue();
        Services::MainThreadQueue& main = Services::MainThreadQueue::shared();
        for (int round = 0; round < 100000 && queue->queueLength() > 0; ++round)
        {
            main.waitForWork(std::chrono::milliseconds(5));
            main.drain();
        }
        state.PauseTiming();
        state.counters["left"] = static_cast<double>(queue->queueLength());
        queue->waitUntilPersisted();
        queue.reset();
        state.ResumeTiming();
    }
    server.stop();
    thread.join();
}
BENCHMARK(BM_AnalyticsFlush1000ToLoopback)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
