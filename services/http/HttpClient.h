#pragma once
// The shared HTTP layer of the network clients, on libcurl. Transfers run on a bounded pool of worker
// threads; everything a caller hears (the response head, progress, the result) reaches it on the main
// thread through a MainThreadQueue, in order. A body goes either into a file, written block by block
// on the worker (never held whole in memory), or into memory up to a cap.
//
// A cancelled transfer tells its caller nothing more. Addresses are checked against the URL policy
// before anything is sent, and redirects are followed only to the same kinds of address.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http/MainThreadQueue.h"

namespace Services
{
struct HttpSettings
{
    // Plain http to 127.0.0.1 / localhost / ::1 (the test servers); https is always allowed.
    bool allowLoopbackHttp = false;
    std::string userAgent = "Dadez";
    long connectTimeoutSeconds = 10;
    // A whole transfer may take at most this long (0: no limit) ...
    long timeoutSeconds = 0;
    // ... and ends when it moves fewer than lowSpeedBytes a second for lowSpeedSeconds.
    long lowSpeedBytes = 1;
    long lowSpeedSeconds = 30;
    long maxRedirects = 5;
    // Bodies kept in memory larger than this end the transfer as failed.
    int64_t maxMemoryBody = 32 * 1024 * 1024;
};

struct HttpResponseHead
{
    long status = 0;
    // -1 when the response announces no length.
    int64_t contentLength = -1;
    // Names in lower case; the last response of a redirect chain.
    std::map<std::string, std::string> headers;

    std::string header(const std::string& lowerCaseName) const;
};

struct HttpResult
{
    // The transfer ran to its end (any HTTP status); false for transport failures.
    bool completed = false;
    HttpResponseHead head;
    int64_t bytesReceived = 0;
    // The body when it was kept in memory.
    std::string body;
    // What went wrong, for the log and the caller's error value.
    std::string error;
};

struct HttpRequest
{
    std::string url;
    std::string method = "GET";
    // Sent in this order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Empty: the body is kept in memory. Otherwise it streams into "<destinationFile>.part", which
    // is flushed to the disk and renamed over the file when the transfer completes with a 2xx
    // status; on any other ending the part is removed and the file is left as it was.
    std::filesystem::path destinationFile;
    // The most body bytes this transfer may bring (0: no cap of its own; a body kept in memory is
    // also capped by the settings' maxMemoryBody). A response that announces more, or a body that
    // passes it, ends the transfer at once as failed, and whatever was written is removed.
    int64_t maxBodyBytes = 0;
    // Queued transfers of a higher priority start first; equal priorities keep their order.
    int priority = 0;
    // False for requests that carry credentials: a redirect then ends the transfer with the redirect's
    // own status instead of taking the request (and its headers) elsewhere.
    bool followRedirects = true;
    // Credentials answered only when the server asks for them (an authentication challenge): never
    // sent unasked and never to a host a redirect leads to. One answer per challenge, so a refused
    // login ends the transfer with the server's status. Empty: none.
    std::string username;
    std::string password;
    // Runs on the transfer's worker before anything is sent (work that may block, such as a name
    // lookup or a disk cache, stays off the caller's thread): it may change the request, or end the
    // transfer at once with the result it gives (a failure, or an answer kept from before), which the
    // callbacks then hear as they would hear one from the network.
    std::function<std::optional<HttpResult>(HttpRequest&)> beforeTransfer;
};

struct HttpCallbacks
{
    std::function<void(const HttpResponseHead&)> onResponse;
    // Bytes received so far and the announced length (-1 unknown). Coalesced: at most one waits
    // in the main-thread queue at a time.
    std::function<void(int64_t received, int64_t expected)> onProgress;
    std::function<void(const HttpResult&)> onFinished;
};

class HttpClient
{
public:
    using TransferId = uint64_t;

    explicit HttpClient(HttpSettings settings = {}, MainThreadQueue& mainThread = MainThreadQueue::shared(),
                        unsigned maxConnections = 3);
    // Cancels every transfer and waits for the workers.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues the transfer; 0 (and nothing queued) when the address is not allowed.
    TransferId start(HttpRequest request, HttpCallbacks callbacks);
    // The transfer stops as soon as its worker notices; its caller hears nothing more.
    void cancel(TransferId id);
    void cancelAll();
    // Cancels every transfer, queued or running, and tells each caller that it failed with `why`
    // (once, on the main thread), so that callers counting what is in flight see it end.
    void failAll(const std::string& why);

    void setMaxConnections(unsigned count);
    unsigned maxConnections() const;
    // Transfers queued or running.
    size_t pending() const;
    // Called with the number of transfers queued or running each time that list changes, on the
    // thread that changed it (a caller's or a worker's), one call at a time, never under the lock of
    // the transfer lists; the handler must not call back into the client.
    void setQueueChangedHandler(std::function<void(size_t pending)> handler);
    const HttpSettings& settings() const { return mSettings; }

    struct Transfer;

private:
    void workerLoop();
    void runTransfer(const std::shared_ptr<Transfer>& transfer);
    // Ends the transfer with the result its before-transfer step gave.
    void finishEarly(const std::shared_ptr<Transfer>& transfer, HttpResult result);
    static void _finishDestinationFile(Transfer& transfer);
    void ensureWorkers();
    void announceQueueChange();

    HttpSettings mSettings;
    MainThreadQueue& mMainThread;
    mutable std::mutex mMutex;
    std::condition_variable mWork;
    std::deque<std::shared_ptr<Transfer>> mQueued;
    std::vector<std::shared_ptr<Transfer>> mRunning;
    std::vector<std::thread> mWorkers;
    unsigned mMaxConnections;
    TransferId mNextId = 1;
    bool mStopping = false;
    std::mutex mHandlerMutex;
    std::function<void(size_t)> mQueueChanged;
};
} // namespace Services
