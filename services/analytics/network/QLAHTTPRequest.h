#pragma once
// One asynchronous HTTP request of the service library, on the shared HTTP layer: its received body,
// progress, last status and completion target. The layer's worker threads stand where each request
// had a thread and run loop of its own; every event reaches the request on the main thread, in order.
//
// The stored user name and password answer the server's authentication challenges (a server that
// refuses them ends the transfer with its status); they are never sent unasked. A status of 400 or
// more and a failed transfer post the backend-failure notification. cancelRequest
// does not stop a started transfer: its action and delegate call still arrive.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/HttpClient.h"

namespace Services
{
constexpr const char* kQLABackendConnectionFailureNotification = "BackendConnectionFailureNotification";

// Observers of the backend-failure notification, called on the main thread.
class BackendConnectionFailure
{
public:
    static int addObserver(std::function<void()> observer);
    static void removeObserver(int id);
    static void post();
    static int postedCount();
};

// The single queue of the service library's transfers: one HTTP client whose settings the shell (and
// tests) set.
class QLAConnectionQueueManager
{
public:
    static QLAConnectionQueueManager& sharedConnectionQueueManager();
    HttpClient& queue();
    // Replaces the client (transfers under way are cancelled).
    void setHttpSettings(const HttpSettings& settings);
    HttpSettings httpSettings();

private:
    std::mutex mMutex;
    HttpSettings mSettings;
    std::unique_ptr<HttpClient> mClient;
};

class QLAHTTPRequest;

class QLAHTTPRequestDelegate
{
public:
    virtual ~QLAHTTPRequestDelegate() = default;
    virtual void httpRequestDidFinishLoading(QLAHTTPRequest& request) = 0;
    virtual void httpRequestDidFailWithError(QLAHTTPRequest& request, const std::string& error) = 0;
    virtual void httpRequestChangedCompleteProgress(QLAHTTPRequest&, unsigned) { }
};

class QLAHTTPRequest : public std::enable_shared_from_this<QLAHTTPRequest>
{
public:
    using Action = std::function<void(QLAHTTPRequest&)>;

    virtual ~QLAHTTPRequest() = default;
    QLAHTTPRequest(const QLAHTTPRequest&) = delete;
    QLAHTTPRequest& operator=(const QLAHTTPRequest&) = delete;

    // A GET of the address (timeout 60 s), or a prepared request.
    static std::shared_ptr<QLAHTTPRequest> dataWithURL(const std::string& url);
    static std::shared_ptr<QLAHTTPRequest> dataWithRequest(HttpRequest request);

    void setTarget(Action doneAction, Action errorAction);
    void startRequest() { startRequestWithUsername(std::nullopt, std::nullopt); }
    // A given name or password replaces the stored one. Every call queues a new transfer.
    void startRequestWithUsername(const std::optional<std::string>& username,
                                  const std::optional<std::string>& password);
    void cancelRequest() { mCancelled = true; }
    bool cancelled() const { return mCancelled; }

    // What each start sends: the request given at creation (or the GET made for the address).
    virtual HttpRequest request() const { return mRequest; }
    const std::string& url() const { return mRequest.url; }
    const std::string& data() const { return mData; }
    std::any& object() { return mObject; }
    void setObject(std::any object) { mObject = std::move(object); }
    void setDelegate(QLAHTTPRequestDelegate* delegate) { mDelegate = delegate; }
    QLAHTTPRequestDelegate* delegate() const { return mDelegate; }
    unsigned completeProgress() const { return mCompleteProgress; }
    long lastResponseCode() const { return mLastResponseCode; }
    bool determinateLength() const { return mExpectedContentLength > 0; }
    const std::string& authUsername() const { return mAuthUsername; }
    const std::string& authPassword() const { return mAuthPassword; }
    void setAuthUsername(std::string name) { mAuthUsername = std::move(name); }
    void setAuthPassword(std::string password) { mAuthPassword = std::move(password); }
    const std::string& lastError() const { return mLastError; }

protected:
    explicit QLAHTTPRequest(HttpRequest request) : mRequest(std::move(request)) { }

private:
    void _didReceiveResponse(const HttpResponseHead& head);
    void _progress(int64_t received);
    void _finished(const HttpResult& result);

    Action mDoneAction;
    Action mErrorAction;
    std::any mObject;
    HttpRequest mRequest;
    std::string mData;
    bool mSentProgressOnce = false;
    int64_t mExpectedContentLength = -1;
    int64_t mReceivedContentLength = 0;
    unsigned mCompleteProgress = 0;
    long mLastResponseCode = 0;
    QLAHTTPRequestDelegate* mDelegate = nullptr;
    bool mCancelled = false;
    std::string mAuthUsername;
    std::string mAuthPassword;
    std::string mLastError;
};
} // namespace Services
