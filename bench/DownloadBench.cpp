// Downloads: a 50 MB file from nginx on the loopback through the shared HTTP layer into a file, with
// the game thread draining the result queue as a frame loop would (throughput, the longest time one
// drain took, resident memory above the steady state); the same for a 50 MB archive through the asset
// client (transfer, digest, unpacking, notifications to an observer); and response-cache lookups at
// 1,000 entries.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <minizip/zip.h>

#include "assets/ArchiveUnpacker.h"
#include "assets/Digests.h"
#include "assets/DownloadNotifications.h"
#include "assets/EasyCache.h"
#include "assets/EasyURLCopy.h"
#include "assets/QLAAssetManager.h"
#include "http/HttpClient.h"
#include "http/MainThreadQueue.h"

// POSIX leaves this declaration to the program; posix_spawn below passes it on so that nginx
// inherits the environment.
extern char** environ;

namespace
{
namespace fs = std::filesystem;

// Asks the kernel for an unused loopback port: the zeroed address leaves sin_port at 0, bind picks
// a number and getsockname reads it back. The socket is closed before returning so that nginx can
// bind the same port.
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A completed TCP connect is enough to show that something is listening; no request is sent.
bool answers(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Finds the VmRSS line and skips its six-character label; atol then passes over the blanks and
// stops at the unit, so "VmRSS:   20480 kB" gives 20480. Without such a line the result is 0.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// nginx over a folder holding one 50 MB file, for the length of the benchmark.
struct LoopbackSite
{
    // Members are initialised in this order before the constructor body runs, so the body can
    // already use the folder and the port. The process id in the name keeps two runs at the same
    // time apart.
    fs::path folder = fs::temp_directory_path() / ("dadez-bench-site-" + std::to_string(getpid()));
    int port = freePort();
    // Stays at -1 unless nginx was spawned; the benchmarks test it before they use the site, and
    // the destructor before it sends a signal.
    pid_t pid = -1;

    LoopbackSite()
    {
        fs::create_directories(folder / "www");
        fs::create_directories(folder / "logs");
        std::string bytes(50 * 1024 * 1024, '\0');
        // A fixed seed gives the same 52,428,800 bytes on each run. They are not a real archive
        // despite the file name, which does not matter to the plain download that fetches them.
        std::mt19937 random(7);
        for (char& c : bytes)
            c = static_cast<char>(random());
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before nginx starts.
        std::ofstream(folder / "www/pack.zip", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ostringstream config;
        // With daemon and master process off, nginx stays the one process that was spawned, so its
        // pid is the right one to signal and wait for. Logs, pid file and temporary paths all lie
        // in the site folder, so no system directory has to be writable and removing the folder
        // removes everything.
        config << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << (folder / "nginx.pid").string()
               << ";\nerror_log " << (folder / "logs/error.log").string() << " error;\nevents { worker_connections 16; }\n"
               << "http { access_log off; sendfile on; client_body_temp_path " << (folder / "body").string()
               << "; proxy_temp_path " << (folder / "proxy").string() << "; fastcgi_temp_path " << (folder / "fcgi").string()
               << "; uwsgi_temp_path " << (folder / "uwsgi").string() << "; scgi_temp_path " << (folder / "scgi").string()
               << "; server { listen 127.0.0.1:" << port << "; root " << (folder / "www").string() << "; } }\n";
        std::ofstream(folder / "nginx.conf") << config.str();
        std::vector<std::string> arguments = {"/usr/sbin/nginx", "-p", folder.string() + "/", "-c",
                                              (folder / "nginx.conf").string(), "-e", (folder / "logs/error.log").string()};
        // The pointers refer into the strings of arguments, which must stay unchanged until
        // posix_spawn returns; the list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // posix_spawn returns the error number itself, 0 meaning success, and takes argv[0] as a
        // path without searching PATH.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
        // Waits until the port accepts connections, at most 500 tries with 10 ms between them,
        // about five seconds; without it the first request could arrive before nginx listens.
        for (int attempt = 0; attempt < 500 && pid > 0 && !answers(port); ++attempt)
            usleep(10000);
    }

    ~LoopbackSite()
    {
        if (pid > 0)
        {
            // The wait comes before the folder is removed, so nginx no longer writes there, and it
            // reaps the child so that no zombie is left.
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

void BM_DownloadFromLoopbackNginx(benchmark::State& state)
{
    // Declared first and so destroyed last: the client goes before the queue it was given, and
    // both go before the server stops.
    LoopbackSite site;
    if (site.pid <= 0)
    {
        state.SkipWithError("nginx did not start");
        return;
    }
    Services::HttpSettings settings;
    settings.allowLoopbackHttp = true;
    Services::MainThreadQueue queue;
    Services::HttpClient client(settings, queue, 1);
    double longestDrainMs = 0.0;
    long peakExtraKb = 0;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        // Taken anew for each iteration, so memory kept from an earlier download counts as steady
        // state and not as extra.
        const long steadyKb = residentKilobytes();
        bool finished = false;
        Services::HttpRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(site.port) + "/pack.zip";
        request.destinationFile = site.folder / "downloaded.zip";
        Services::HttpCallbacks callbacks;
        // Does no work of its own, so the drain times are not inflated by a consumer of the
        // progress reports.
        callbacks.onProgress = [](int64_t, int64_t) {};
        callbacks.onFinished = [&](const Services::HttpResult& result) {
            finished = true;
            bytes += result.bytesReceived;
        };
        client.start(request, callbacks);
        // The game thread: one drain a frame.
        for (int frame = 0; frame < 100000 && !finished; ++frame)
        {
            // Only the drain is between the two clock readings; sampling the memory and waiting
            // for the next frame stay out of longest_drain_ms, though they are part of the
            // iteration's time.
            const auto start = std::chrono::steady_clock::now();
            queue.drain();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longestDrainMs = std::max(longestDrainMs, ms);
            peakExtraKb = std::max(peakExtraKb, residentKilobytes() - steadyKb);
            queue.waitForWork(std::chrono::milliseconds(2));
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["longest_drain_ms"] = longestDrainMs;
    state.counters["peak_extra_rss_MB"] = static_cast<double>(peakExtraKb) / 1024.0;
}
// Real time is needed for the throughput: the transfer is mostly waiting and work done outside
// this thread, which its CPU time would miss.
BENCHMARK(BM_DownloadFromLoopbackNginx)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Fifty 1 MB files that do not compress, stored in one archive.
void writeFiftyMegabyteArchive(const fs::path& path)
{
    // One generator runs on through all fifty files, so their contents differ from each other, yet
    // the fixed seed makes the archive the same on each run.
    std::mt19937 random(11);
    std::string bytes(1024 * 1024, '\0');
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (int i = 0; i < 50; ++i)
    {
        for (char& c : bytes)
            c = static_cast<char>(random());
        const std::string name = "Content/Dadez/Levels/picture_" + std::to_string(i) + ".bin";
        zip_fileinfo info{};
        // The zeros after the comment argument are method 0 (stored), level 0 and no zip64 for the
        // entry. Stored entries keep the archive slightly above 50 MB, the excess being headers
        // and the directory.
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Writes the central directory, without which the archive could not be opened.
    zipClose(zip, nullptr);
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The asset client end to end: the catalogue (untimed), then `downloadAssetNamed` on the 50 MB
// archive, the game thread draining the shared queue once a frame; the drain includes the download
// observer's work. Throughput, the longest drain, resident memory above the steady state.
void BM_AssetDownloadFromLoopbackNginx(benchmark::State& state)
{
    LoopbackSite site;
    if (site.pid <= 0)
    {
        state.SkipWithError("nginx did not start");
        return;
    }
    const char* app = "kqz-bench-pack";
    // The service is imitated with static files: the catalogue is a file named after the app under
    // listassets, and the archive a file named after the asset under downloadasset, so nginx needs
    // no handler for either.
    const fs::path assetFolder = site.folder / "www/drav/api/downloadasset" / app;
    fs::create_directories(assetFolder);
    fs::create_directories(site.folder / "www/drav/api/listassets");
    writeFiftyMegabyteArchive(assetFolder / "pack");
    // Read back from disk so that the size and SHA-256 in the catalogue describe exactly the bytes
    // nginx serves. The string stays in memory throughout, but it is already there when the steady
    // state is measured.
    const std::string archive = readAll(assetFolder / "pack");
    const nlohmann::json entry = {{"asset", "pack"},        {"assetVersion", "1.0"},
                                  {"assetQuality", "HQ"},   {"archive", true},
                                  {"fileName", "pack.zip"}, {"fileSize", archive.size()},
                                  {"fileSizeUncompressed", archive.size()}, {"language", "ge"},
                                  {"sha256", Services::sha256Hex(archive)}};
    std::ofstream(site.folder / "www/drav/api/listassets" / app)
        << nlohmann::json{{"result", {{"data", nlohmann::json::array({entry})}}}}.dump();

    // These settings go into process-wide objects, so they are put back to their defaults after
    // the loop; otherwise later benchmarks would inherit them.
    Services::HttpSettings settings;
    settings.allowLoopbackHttp = true;
    Services::EasyURLCopy::sharedCopier().setHttpSettings(settings);
    Services::EasyURLDownloader::sharedDownloader().setHttpSettings(settings);
    Services::QLAAssetManager::setServiceSettings({"http://127.0.0.1:" + std::to_string(site.port) + "/drav/api/", ""});
    Services::MainThreadQueue& queue = Services::MainThreadQueue::shared();

    int ended = 0;
    bool succeeded = true;
    int64_t progressEvents = 0;
    // Any notification other than started or progress counts as an end, so a failed download also
    // stops the frame loop instead of running it to its limit. succeeded stays false after the
    // first failure and is reported once, after the loop.
    const int observer = Services::DownloadNotificationCenter::defaultCenter().addObserver(
        "", [&](const Services::DownloadNotification& notification) {
            if (notification.name == Services::DownloadProgressUpdateNotification)
                ++progressEvents;
            else if (notification.name != Services::DownloadStartedNotification)
            {
                ++ended;
                succeeded = succeeded && notification.name == Services::DownloadSucceededNotification;
            }
        });
    // Both outcomes set done, which ends the wait for the catalogue; failed then tells them apart.
    struct Listener : Services::QLAAssetManagerDelegateProtocol
    {
        void assetManagerServerListDidFinishLoading() override { done = true; }
        void assetManagerServerListDidFailWithError(const std::string&) override { done = failed = true; }
        bool done = false;
        bool failed = false;
    };

    double longestDrainMs = 0.0;
    long peakExtraKb = 0;
    int64_t bytes = 0;
    int iteration = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new home for each iteration (home0, home1, ...), so that no download starts with files
        // an earlier one left behind.
        const fs::path home = site.folder / ("home" + std::to_string(iteration++));
        fs::create_directories(home);
        Services::QLAAssetManager manager(home, app, "ge", "HQ", "1.0", "iphone", "0640x0960");
        manager.setNetworkReachabilityMode(0);
        manager.setMaxConcurrentDownloads(1);
        Listener listener;
        manager.downloadAssetCatalogFromServerBuildAssetCatalog(true, &listener);
        for (int round = 0; round < 100000 && !listener.done; ++round)
        {
            queue.drain();
            queue.waitForWork(std::chrono::milliseconds(2));
        }
        // The null test also protects the dereference just below, in case the catalogue arrives
        // without the asset.
        if (listener.failed || manager.assetNamed("pack") == nullptr)
        {
            state.SkipWithError("the catalogue did not arrive");
            // Leaves the loop rather than the function, so the observer is still removed and the
            // shared settings are still restored.
            break;
        }
        Services::DownloadUserInfo info;
        info.asset = *manager.assetNamed("pack");
        // Reset before the download starts, since the frame loop runs only while it is 0. The
        // memory baseline next to it is taken after the catalogue has loaded, so that work is not
        // counted as extra.
        ended = 0;
        const long steadyKb = residentKilobytes();
        state.ResumeTiming();

        manager.downloadAssetNamed("pack", info);
        for (int frame = 0; frame < 200000 && ended == 0; ++frame)
        {
            // This drain also runs the notifications' observer, so its time includes the handling
            // of results and not just the queue.
            const auto start = std::chrono::steady_clock::now();
            queue.drain();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longestDrainMs = std::max(longestDrainMs, ms);
            peakExtraKb = std::max(peakExtraKb, residentKilobytes() - steadyKb);
            queue.waitForWork(std::chrono::milliseconds(2));
        }
        bytes += static_cast<int64_t>(archive.size());

        state.PauseTiming();
        // The end notification may come while the manager still counts the download as pending.
        // Draining goes on, untimed, until it does not, and only then are the home folder and the
        // manager removed.
        for (int round = 0; round < 100000 && manager.pendingDownloads() != 0; ++round)
        {
            queue.drain();
            queue.waitForWork(std::chrono::milliseconds(2));
        }
        std::error_code error;
        fs::remove_all(home, error);
        state.ResumeTiming();
    }
    // The observer captures locals of this function by reference and must be gone before they are.
    // Removing it ahead of the last drain keeps leftover notifications from reaching it.
    Services::DownloadNotificationCenter::defaultCenter().removeObserver(observer);
    queue.drain();
    Services::EasyURLCopy::sharedCopier().setHttpSettings({});
    Services::EasyURLDownloader::sharedDownloader().setHttpSettings({});
    Services::QLAAssetManager::setServiceSettings({});
    if (!succeeded)
        state.SkipWithError("a download failed");
    state.SetBytesProcessed(bytes);
    state.counters["longest_drain_ms"] = longestDrainMs;
    state.counters["peak_extra_rss_MB"] = static_cast<double>(peakExtraKb) / 1024.0;
    state.counters["progress_events"] = static_cast<double>(progressEvents);
}
BENCHMARK(BM_AssetDownloadFromLoopbackNginx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Unpacking a downloaded 50 MB archive (fifty 1 MB files that do not compress) through the
// temporary folder into the target, on a thread of its own as the download pipeline does (the game
// thread takes no part in it): throughput.
void BM_UnpackFiftyMegabyteArchive(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("dadez-bench-unpack-" + std::to_string(getpid()));
    fs::create_directories(folder / "target");
    const fs::path original = folder / "original.zip";
    writeFiftyMegabyteArchive(original);
    const fs::path archive = folder / "target/pack.zip";
    int64_t bytes = 0;
    bool failed = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Copied afresh and untimed, so each iteration starts from a complete archive whether or
        // not the last unpacking left one in place; the original stays outside the target folder.
        fs::copy_file(original, archive, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        Services::UnpackResult result;
        std::thread worker([&] { result = Services::unpackArchive(archive, false, false); });
        // The join makes the worker's result visible here and keeps the captured locals alive
        // while it runs, so result needs no lock.
        worker.join();
        failed = failed || !result.succeeded;
        // Counts the unpacked contents, fifty files of 1,048,576 bytes, without the archive's
        // headers.
        bytes += 50 * 1024 * 1024;
    }
    std::error_code error;
    fs::remove_all(folder, error);
    if (failed)
        state.SkipWithError("the archive did not unpack");
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_UnpackFiftyMegabyteArchive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ResponseCacheLookupAt1000Entries(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("dadez-bench-cache-" + std::to_string(getpid()));
    {
        // The inner scope destroys the cache before its folder is deleted. The 1,000 bodies of 512
        // bytes come to 512,000 bytes, far below either 64 MiB figure passed here.
        Services::EasyCache cache(64 * 1024 * 1024, 64 * 1024 * 1024, folder);
        for (int i = 0; i < 1000; ++i)
        {
            Services::CachedResponse response;
            response.url = "https://assets.example.org/drav/api/listassets/app" + std::to_string(i);
            response.statusCode = 200;
            response.body = std::string(512, 'x');
            Services::CacheRequest request;
            request.url = response.url;
            cache.storeCachedResponse(response, request);
        }
        Services::CacheRequest request;
        int i = 0;
        for (auto _ : state)
        {
            // Walks the stored addresses in turn and returns to app0 after app999, so each lookup
            // asks for an entry that was stored. Building the string is part of the measured time.
            request.url = "https://assets.example.org/drav/api/listassets/app" + std::to_string(i++ % 1000);
            benchmark::DoNotOptimize(cache.cachedResponseForRequestIgnoringTimeout(request));
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
}
BENCHMARK(BM_ResponseCacheLookupAt1000Entries)->Unit(benchmark::kMicrosecond);
} // namespace
