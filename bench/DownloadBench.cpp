// Downloads: a 50 MB file from nginx on the loopback through the shared HTTP layer into a file, with
// the game thread draining the result queue as a frame loop would (throughput, the longest time one
// drain took, resident memory above the steady state); and response-cache lookups at 1,000 entries.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "assets/EasyCache.h"
#include "http/HttpClient.h"
#include "http/MainThreadQueue.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;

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
    fs::path folder = fs::temp_directory_path() / ("dadez-bench-site-" + std::to_string(getpid()));
    int port = freePort();
    pid_t pid = -1;

    LoopbackSite()
    {
        fs::create_directories(folder / "www");
        fs::create_directories(folder / "logs");
        std::string bytes(50 * 1024 * 1024, '\0');
        std::mt19937 random(7);
        for (char& c : bytes)
            c = static_cast<char>(random());
        std::ofstream(folder / "www/pack.zip", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ostringstream config;
        config << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << (folder / "nginx.pid").string()
               << ";\nerror_log " << (folder / "logs/error.log").string() << " error;\nevents { worker_connections 16; }\n"
               << "http { access_log off; sendfile on; client_body_temp_path " << (folder / "body").string()
               << "; proxy_temp_path " << (folder / "proxy").string() << "; fastcgi_temp_path " << (folder / "fcgi").string()
               << "; uwsgi_temp_path " << (folder / "uwsgi").string() << "; scgi_temp_path " << (folder / "scgi").string()
               << "; server { listen 127.0.0.1:" << port << "; root " << (folder / "www").string() << "; } }\n";
        std::ofstream(folder / "nginx.conf") << config.str();
        std::vector<std::string> arguments = {"/usr/sbin/nginx", "-p", folder.string() + "/", "-c",
                                              (folder / "nginx.conf").string(), "-e", (folder / "logs/error.log").string()};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
        for (int attempt = 0; attempt < 500 && pid > 0 && !answers(port); ++attempt)
            usleep(10000);
    }

    ~LoopbackSite()
    {
        if (pid > 0)
        {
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
        const long steadyKb = residentKilobytes();
        bool finished = false;
        Services::HttpRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(site.port) + "/pack.zip";
        request.destinationFile = site.folder / "downloaded.zip";
        Services::HttpCallbacks callbacks;
        callbacks.onProgress = [](int64_t, int64_t) {};
        callbacks.onFinished = [&](const Services::HttpResult& result) {
            finished = true;
            bytes += result.bytesReceived;
        };
        client.start(request, callbacks);
        // The game thread: one drain a frame.
        for (int frame = 0; frame < 100000 && !finished; ++frame)
        {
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
BENCHMARK(BM_DownloadFromLoopbackNginx)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Unpacking a downloaded 50 MB archive (fifty 1 MB files that do not compress) through the
// temporary folder into the target, on a thread of its own as the download pipeline does (the game
// thread takes no part in it): throughput.
void BM_UnpackFiftyMegabyteArchive(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("dadez-bench-unpack-" + std::to_string(getpid()));
    fs::create_directories(folder / "target");
    const fs::path original = folder / "original.zip";
    {
        std::mt19937 random(11);
        std::string bytes(1024 * 1024, '\0');
        zipFile zip = zipOpen64(original.c_str(), APPEND_STATUS_CREATE);
        for (int i = 0; i < 50; ++i)
        {
            for (char& c : bytes)
                c = static_cast<char>(random());
            const std::string name = "Content/Dadez/Levels/picture_" + std::to_string(i) + ".bin";
            zip_fileinfo info{};
            zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
    }
    const fs::path archive = folder / "target/pack.zip";
    int64_t bytes = 0;
    bool failed = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::copy_file(original, archive, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        Services::UnpackResult result;
        std::thread worker([&] { result = Services::unpackArchive(archive, false, false); });
        worker.join();
        failed = failed || !result.succeeded;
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
            request.url = "https://assets.example.org/drav/api/listassets/app" + std::to_string(i++ % 1000);
            benchmark::DoNotOptimize(cache.cachedResponseForRequestIgnoringTimeout(request));
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
}
BENCHMARK(BM_ResponseCacheLookupAt1000Entries)->Unit(benchmark::kMicrosecond);
} // namespace
