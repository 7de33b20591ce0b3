// Real servers for the download tests, on 127.0.0.1 and a free port, started and stopped by the test:
// nginx over a published folder (as a player's server would serve it), and a small fault server that
// answers the ways nginx will not on demand (truncated body, 500, slow trickle, reset, redirect loop).
// Also: a temporary folder that goes with the test, and zip archives written for the tests.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace TestServers
{
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

struct ZipEntry
{
    std::string name;
    std::string bytes;
    // A Unix link entry (its bytes are the link's target).
    bool isLink = false;
};
void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// nginx, non-daemon, with its own configuration and prefix in a temporary folder.
class NginxServer
{
public:
    explicit NginxServer(const std::filesystem::path& root);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool running() const { return mPid > 0 && mReady; }
    int port() const { return mPort; }
    // "http://127.0.0.1:port"
    std::string baseURL() const;
    void stop();

private:
    TempFolder mPrefix;
    pid_t mPid = -1;
    int mPort = 0;
    bool mReady = false;
};

// The fault server. Besides the fixed fault paths (among them .../challenge, which asks for the Basic
// credentials "player" / "open sesame" and answers "welcome" once they come) it serves what the test puts in `files` (path ->
// body) and the path /reset answers by resetting the connection; a path ending in /moved is sent on
// (302) to the same path with "-here" added, one ending in /elsewhere to another host. A path ending
// in /oversize announces 600 MiB, /endless streams without a length, /drip sends a byte every 50 ms.
class FaultServer
{
public:
    FaultServer();
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::string baseURL() const;
    // An address whose server sends part of a body, then resets the connection.
    std::string resetURL() const;
    // The base address of the reset listener (any path resets).
    std::string resetBaseURL() const;
    void serve(const std::string& path, const std::string& body);
    // The same, answered with the given HTTP status.
    void serve(const std::string& path, const std::string& body, int status);
    // Requests seen, with their headers, for tests of what the client sends (":path" the path,
    // ":target" the path with its query, ":method" the method). The path .../stall answers nothing
    // for up to five seconds.
    std::vector<std::map<std::string, std::string>> requestHeaders() const;
    // A path ending in /held is answered with its response head at once and its body ("held") only
    // once the test releases it, so a test can see how many requests a client has open at once.
    void releaseHeld(int count);
    int heldNow() const;
    int mostHeldAtOnce() const;

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

int freeLoopbackPort();
} // namespace TestServers
