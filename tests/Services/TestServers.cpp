/*
 * Gives the download tests scratch files and real servers on 127.0.0.1. Temporary folders and
 * small file and zip writers prepare the content; one server runs nginx as a child process over a
 * given folder, the other answers inside the test process with faults picked by the end of the
 * path, or with files registered while it runs. The in-process server works on its own threads,
 * which share one state block with the test: a mutex covers the files, statuses, recorded requests
 * and hold counters, and an atomic flag tells slow answers to end. Ports are chosen at start, so
 * addresses must be read from the server object.
 */
#include "Services/TestServers.h"

#include <arpa/inet.h>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <minizip/zip.h>

// Handed to posix_spawn so that nginx inherits the test's environment.
extern char** environ;

namespace TestServers
{
namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and it
    // creates the folder under a name not yet taken.
    std::string pattern = (fs::temp_directory_path() / "dadez-dl-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    mPath = made != nullptr ? fs::path(made) : fs::temp_directory_path();
}

TempFolder::~TempFolder()
{
    std::error_code error;
    fs::remove_all(mPath, error);
}

// Creates missing parent folders and truncates an existing file, so a second write replaces the
// first completely. The length comes from the string, so zero bytes are kept.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is missing or cannot be opened gives an empty string, just like an empty file; check
// existence separately where the difference matters.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Names go into the archive as given. For a link entry the bytes are the link's target, which is
// how Unix zip tools store links.
void writeZip(const fs::path& path, const std::vector<ZipEntry>& entries)
{
    fs::create_directories(path.parent_path());
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const ZipEntry& entry : entries)
    {
        // The negative window bits in the call below ask for raw deflate without a zlib header,
        // the form zip entries use.
        zip_fileinfo info{};
        // The Unix mode sits in the upper 16 bits of the external attributes: S_IFLNK | 0777 is
        // 0xA1FF, which becomes 0xA1FF0000.
        if (entry.isLink)
            info.external_fa = (static_cast<uLong>(S_IFLNK | 0777) << 16);
        // Made by Unix (3), so the mode in the attributes counts.
        zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                (3 << 8) | 20, 0, 0);
        zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Writes the central directory; without it the file is no readable archive.
    zipClose(zip, nullptr);
}

// Binding to port 0 makes the kernel choose a free port, which is read back before the socket is
// closed. The port is not held after the return, so bind it soon.
int freeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

namespace
{
// A port nobody listens on refuses at once on the loopback interface, so this is cheap to call in
// a loop. The connection is closed without sending anything.
bool canConnect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}
} // namespace

// Writes a configuration into a private folder, starts nginx on it and waits until it answers.
// Failure does not throw: mReady simply stays false.
NginxServer::NginxServer(const fs::path& root)
{
    mPort = freeLoopbackPort();
    const fs::path prefix = mPrefix.path();
    // nginx opens its log at start but does not create the folder for it.
    fs::create_directories(prefix / "logs");
    std::ostringstream config;
    // Staying in the foreground as a single process makes mPid the very process that serves, so
    // one signal and one wait end it. As a daemon the spawned process would exit after forking and
    // mPid would be useless. The temp paths are moved into the prefix because the built-in ones
    // may not be writable for an ordinary user.
    config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
           << "pid " << (prefix / "nginx.pid").string() << ";\n"
           << "error_log " << (prefix / "logs/error.log").string() << " error;\n"
           << "events { worker_connections 64; }\n"
           << "http {\n  access_log off;\n  sendfile on;\n  default_type application/octet-stream;\n"
           << "  client_body_temp_path " << (prefix / "body").string() << ";\n"
           << "  proxy_temp_path " << (prefix / "proxy").string() << ";\n"
           << "  fastcgi_temp_path " << (prefix / "fastcgi").string() << ";\n"
           << "  uwsgi_temp_path " << (prefix / "uwsgi").string() << ";\n"
           << "  scgi_temp_path " << (prefix / "scgi").string() << ";\n"
           << "  server {\n    listen 127.0.0.1:" << mPort << ";\n    root " << fs::absolute(root).string()
           << ";\n    location / { }\n  }\n}\n";
    writeFile(prefix / "nginx.conf", config.str());

    const std::string prefixText = prefix.string() + "/";
    const std::string configText = (prefix / "nginx.conf").string();
    const std::string errorLog = (prefix / "logs/error.log").string();
    // The -e option names the log for the time before the configuration is read; otherwise nginx
    // tries its built-in log path first.
    std::vector<std::string> arguments = {"/usr/sbin/nginx", "-p", prefixText, "-c", configText, "-e", errorLog};
    // These pointers lead into the strings of arguments, so that vector must stay unchanged until
    // the spawn has returned. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&mPid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    {
        // Marks that there is no child, which stop() checks before it sends a signal.
        mPid = -1;
        return;
    }
    // Ready when the port answers; bounded.
    for (int attempt = 0; attempt < 500 && !mReady; ++attempt)
    {
        // 500 attempts with 10 ms between them give nginx about five seconds.
        if (canConnect(mPort))
            mReady = true;
        else
            usleep(10000);
    }
}

NginxServer::~NginxServer()
{
    stop();
}

// May be called in the middle of a test and again by the destructor; the second call finds mPid at
// -1 and returns.
void NginxServer::stop()
{
    // kill() takes zero or a negative number as a group of processes, with -1 meaning every
    // process it may signal, so such a value must not get past here.
    if (mPid <= 0)
        return;
    kill(mPid, SIGTERM);
    int status = 0;
    // Blocks until nginx has exited, which also reaps the child; after that nothing of it answers
    // on the port.
    waitpid(mPid, &status, 0);
    mPid = -1;
    mReady = false;
}

// The port is kept after stop(), so the same address can serve to test a server that has gone
// away.
std::string NginxServer::baseURL() const
{
    return "http://127.0.0.1:" + std::to_string(mPort);
}

// State shared by the test, the http server's threads and the reset thread. The mutex guards
// everything from files down, apart from the condition variable.
struct FaultServer::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    int resetPort = 0;
    int resetSocket = -1;
    std::thread resetThread;
    // Atomic because the slow body providers read it without taking the mutex.
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    // Keyed by path with doubled slashes already reduced to one, as the catch-all handler looks it
    // up.
    std::map<std::string, std::string> files;
    // Holds only paths served with an explicit status; the others answer with the default.
    std::map<std::string, int> statuses;
    std::vector<std::map<std::string, std::string>> seen;
    std::condition_variable heldChanged;
    // Requests to a held path whose body has not been let go yet.
    int held = 0;
    int mostHeld = 0;
    // Permits granted by releaseHeld() and not used yet. They may be granted before a request
    // arrives and then wait for it.
    int releases = 0;
};

FaultServer::FaultServer() : mImpl(std::make_unique<Impl>())
{
    Impl& impl = *mImpl;
    // Adds the path, raw target and method under names starting with a colon, which no real header
    // name can have, so they cannot collide. The map is built before the lock is taken to keep the
    // locked part short.
    auto remember = [&impl](const httplib::Request& request) {
        std::map<std::string, std::string> headers(request.headers.begin(), request.headers.end());
        headers[":path"] = request.path;
        headers[":target"] = request.target;
        headers[":method"] = request.method;
        std::lock_guard lock(impl.mutex);
        impl.seen.push_back(std::move(headers));
    };
    impl.server.Get(R"(.*/truncated)", [](const httplib::Request&, httplib::Response& response) {
        // Announces 1000 bytes: the first call sends 500, the next comes with offset 500 and
        // returns false, so the client gets half of what it was promised.
        response.set_content_provider(1000, "application/octet-stream",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset >= 500)
                                              return false; // the connection ends half way
                                          const std::string half(500, 'x');
                                          sink.write(half.data(), half.size());
                                          return true;
                                      });
    });
    impl.server.Get(R"(.*/challenge)", [remember](const httplib::Request& request, httplib::Response& response) {
        // Recorded before the check, so both the refused request and the repeated one with
        // credentials can be inspected.
        remember(request);
        // "Basic " and the base64 of "player:open sesame".
        if (request.get_header_value("Authorization") == "Basic cGxheWVyOm9wZW4gc2VzYW1l")
        {
            response.set_content("welcome", "text/plain");
            return;
        }
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"dadez\"");
        response.set_content("who are you", "text/plain");
    });
    impl.server.Get(R"(.*/error500)", [](const httplib::Request&, httplib::Response& response) {
        // The error carries a body, so a client that ignored the status would end up keeping an
        // HTML page as its file.
        response.status = 500;
        response.set_content("<html>server error</html>", "text/html");
    });
    impl.server.Get(R"(.*/trickle)", [&impl](const httplib::Request&, httplib::Response& response) {
        // About 10 bytes a second, below the floor of 100 that loopbackSettings() sets, so such a
        // client gives up after roughly a second. Left alone it ends after 201 bytes, some 20
        // seconds.
        response.set_content_provider(100000, "application/octet-stream",
                                      [&impl](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (impl.stopping || offset > 200)
                                              return false;
                                          usleep(100000);
                                          return sink.write("x", 1);
                                      });
    });
    // Answers nothing for up to five seconds (a server that has stalled), then an empty body.
    auto stall = [&impl, remember](const httplib::Request& request, httplib::Response& response) {
        remember(request);
        // Waits in 50 steps of 100 ms, so a shutdown is noticed within one step. httplib sends the
        // response only after the handler returns, so the client sees not even a status line until
        // then.
        for (int waited = 0; waited < 50 && !impl.stopping; ++waited)
            usleep(100000);
        response.set_content("", "text/plain");
    };
    impl.server.Get(R"(.*/stall)", stall);
    impl.server.Post(R"(.*/stall)", stall);
    // Sends the client on to the same path with "-here" added.
    impl.server.Get(R"(.*/moved)", [remember](const httplib::Request& request, httplib::Response& response) {
        remember(request);
        // For example /a/moved leads to /a/moved-here, which the pattern no longer matches, so it
        // reaches the catch-all and needs a file served there.
        response.set_redirect(request.path + "-here");
    });
    // The response head goes out at once; the body waits for the test's release.
    impl.server.Get(R"(.*/held)", [&impl, remember](const httplib::Request& request, httplib::Response& response) {
        remember(request);
        {
            std::lock_guard lock(impl.mutex);
            // Counts this request in before comparing, under one lock, so the peak includes it.
            impl.mostHeld = std::max(impl.mostHeld, ++impl.held);
        }
        response.set_content_provider(4, "text/plain", [&impl](size_t, size_t, httplib::DataSink& sink) {
            {
                std::unique_lock lock(impl.mutex);
                // Checking the condition again on each wake-up matters because notify_all wakes
                // every held request while there may be permits for only some.
                impl.heldChanged.wait(lock, [&impl] { return impl.releases > 0 || impl.stopping; });
                // A wake-up caused by shutdown finds no permit, and the counter must not go below
                // zero.
                if (impl.releases > 0)
                    --impl.releases;
                --impl.held;
            }
            return sink.write("held", 4);
        });
    });
    // Announces 600 MiB and would send them (it stops once the client has hung up).
    impl.server.Get(R"(.*/oversize)", [&impl](const httplib::Request&, httplib::Response& response) {
        // At 64 KiB a block this would take 9600 calls. The announced length lets a client refuse
        // before it reads the body.
        response.set_content_provider(600u * 1024 * 1024, "application/octet-stream",
                                      [&impl](size_t, size_t, httplib::DataSink& sink) {
                                          const std::string block(64 * 1024, 'o');
                                          return !impl.stopping && sink.write(block.data(), block.size());
                                      });
    });
    // Sends an endless body without announcing a length (at most 64 MiB, should nobody stop it).
    impl.server.Get(R"(.*/endless)", [&impl](const httplib::Request&, httplib::Response& response) {
        // Chunked, so no length is announced and a client can enforce a limit only by counting
        // what arrives.
        response.set_chunked_content_provider("application/octet-stream",
                                              [&impl](size_t offset, httplib::DataSink& sink) {
                                                  // 64 MiB is 1024 blocks. Returning false instead of
                                                  // finishing the sink leaves out the closing chunk,
                                                  // so the body does not pass for complete.
                                                  if (impl.stopping || offset >= 64u * 1024 * 1024)
                                                      return false;
                                                  const std::string block(64 * 1024, 'e');
                                                  return sink.write(block.data(), block.size());
                                              });
    });
    // A byte every 50 ms, 100 in all.
    impl.server.Get(R"(.*/drip)", [&impl](const httplib::Request&, httplib::Response& response) {
        // Slow but complete: about 20 bytes a second, five seconds in all, for a client whose
        // speed floor allows it.
        response.set_content_provider(100, "application/octet-stream",
                                      [&impl](size_t, size_t, httplib::DataSink& sink) {
                                          if (impl.stopping)
                                              return false;
                                          usleep(50000);
                                          return sink.write("d", 1);
                                      });
    });
    // Sends the client to another host (a documentation address nothing may reach over plain http).
    impl.server.Get(R"(.*/elsewhere)", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("http://192.0.2.1/pack.zip");
    });
    impl.server.Get(R"(.*/loop)", [](const httplib::Request&, httplib::Response& response) {
        // Redirects to itself without end; the client's own limit has to stop it, five in
        // loopbackSettings().
        response.set_redirect("/loop");
    });
    impl.server.Get(R"(/.*)", [&impl, remember](const httplib::Request& request, httplib::Response& response) {
        // Must come before the lock below: remember takes the same mutex, which is not recursive,
        // so calling it later would deadlock.
        remember(request);
        // Only this copy is cleaned for the lookup; the recorded path keeps its doubled slashes.
        // The loop repeats until none is left, so /a///b becomes /a//b and then /a/b.
        std::string path = request.path;
        // The download address holds "//": the published tree has one.
        while (path.find("//") != std::string::npos)
            path.replace(path.find("//"), 2, "/");
        std::lock_guard lock(impl.mutex);
        auto found = impl.files.find(path);
        if (found == impl.files.end())
        {
            response.status = 404;
            return;
        }
        // The status changes but the body is still sent, which allows a 404 that carries a valid
        // image.
        const auto status = impl.statuses.find(path);
        if (status != impl.statuses.end())
            response.status = status->second;
        response.set_content(found->second, "application/octet-stream");
    });
    // Bound before the thread starts, so the port is known by the time the constructor returns.
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // Waits up to about a second, 500 times 2 ms, for the server loop to be running.
    for (int attempt = 0; attempt < 500 && !impl.server.is_running(); ++attempt)
        usleep(2000);

    // The connection-reset listener: reads the request, then closes with a reset.
    impl.resetSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(impl.resetSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(impl.resetSocket, reinterpret_cast<sockaddr*>(&address), &length);
    impl.resetPort = ntohs(address.sin_port);
    listen(impl.resetSocket, 4);
    impl.resetThread = std::thread([&impl] {
        for (;;)
        {
            const int client = accept(impl.resetSocket, nullptr, nullptr);
            if (client < 0 || impl.stopping)
            {
                if (client >= 0)
                    close(client);
                return;
            }
            // One read takes the request and its content is ignored, so every path on this port
            // gets the same answer.
            char buffer[2048];
            (void)recv(client, buffer, sizeof buffer, 0);
            // Promises 100000 bytes and delivers the seven of "partial". The send leaves out the
            // string's closing zero, and MSG_NOSIGNAL keeps a client that has already gone from
            // killing the test process with SIGPIPE.
            const char head[] = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial";
            (void)send(client, head, sizeof head - 1, MSG_NOSIGNAL);
            // Linger switched on with a time of zero makes close() send a reset instead of the
            // normal end of a connection.
            linger hard{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            close(client);
        }
    });
}

FaultServer::~FaultServer()
{
    {
        std::lock_guard lock(mImpl->mutex);
        // Set under the mutex although it is atomic: otherwise a held request could check the
        // flag, miss the notification and then sleep on, and the join below would hang.
        mImpl->stopping = true;
    }
    mImpl->heldChanged.notify_all();
    // Makes the listening call return; the thread cannot be joined before that.
    mImpl->server.stop();
    mImpl->thread.join();
    // Wakes the reset thread out of accept(), which closing the descriptor alone would not
    // reliably do.
    shutdown(mImpl->resetSocket, SHUT_RDWR);
    close(mImpl->resetSocket);
    mImpl->resetThread.join();
}

std::string FaultServer::baseURL() const
{
    return "http://127.0.0.1:" + std::to_string(mImpl->port);
}

// May be called while the server runs, and replaces an earlier body for the path. A status set
// earlier for that path stays in force.
void FaultServer::serve(const std::string& path, const std::string& body)
{
    std::lock_guard lock(mImpl->mutex);
    mImpl->files[path] = body;
}

void FaultServer::serve(const std::string& path, const std::string& body, int status)
{
    std::lock_guard lock(mImpl->mutex);
    mImpl->files[path] = body;
    mImpl->statuses[path] = status;
}

std::string FaultServer::resetBaseURL() const
{
    return "http://127.0.0.1:" + std::to_string(mImpl->resetPort);
}

std::string FaultServer::resetURL() const
{
    return "http://127.0.0.1:" + std::to_string(mImpl->resetPort) + "/reset";
}

// Returns a copy in the order of arrival. Only handlers that call remember add to it, so requests
// for /truncated or /loop, for instance, do not appear.
std::vector<std::map<std::string, std::string>> FaultServer::requestHeaders() const
{
    std::lock_guard lock(mImpl->mutex);
    return mImpl->seen;
}
// Each permit lets one held body go, whichever request wakes first.
void FaultServer::releaseHeld(int count)
{
    {
        std::lock_guard lock(mImpl->mutex);
        mImpl->releases += count;
    }
    mImpl->heldChanged.notify_all();
}

// The count drops just before the body is written, so zero does not mean that the clients have
// received everything.
int FaultServer::heldNow() const
{
    std::lock_guard lock(mImpl->mutex);
    return mImpl->held;
}

// Never falls: after three requests were held together and released it still reads 3, which lets a
// test check a client's connection limit afterwards.
int FaultServer::mostHeldAtOnce() const
{
    std::lock_guard lock(mImpl->mutex);
    return mImpl->mostHeld;
}
} // namespace TestServers
