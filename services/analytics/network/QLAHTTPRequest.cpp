/*
 * Runs a transfer on the shared client and turns its events into stored state, target actions and
 * delegate calls. startRequestWithUsername() queues the transfer; _didReceiveResponse() resets the
 * counters for its body, _progress() reports percentages and _finished() picks the outcome.
 * QLAConnectionQueueManager owns the client, and BackendConnectionFailure spreads word of failures
 * to its observers.
 */
#include "analytics/network/QLAHTTPRequest.h"

#include <map>

namespace Services
{
namespace
{
std::mutex gObserverMutex;
std::map<int, std::function<void()>> gObservers;
int gNextObserver = 1;
int gPosted = 0;
} // namespace

// Ids start at 1 and are not reused, so a stale id cannot remove a later observer.
int BackendConnectionFailure::addObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> lock(gObserverMutex);
    gObservers[gNextObserver] = std::move(observer);
    return gNextObserver++;
}

void BackendConnectionFailure::removeObserver(int id)
{
    std::lock_guard<std::mutex> lock(gObserverMutex);
    gObservers.erase(id);
}

// The observers are copied and then called without the lock, on the caller's thread, so they may
// add or remove observers without deadlock. One removed during a post can still be called by that
// post.
void BackendConnectionFailure::post()
{
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard<std::mutex> lock(gObserverMutex);
        ++gPosted;
        for (const auto& [id, observer] : gObservers)
            observers.push_back(observer);
    }
    for (const auto& observer : observers)
        observer();
}

int BackendConnectionFailure::postedCount()
{
    std::lock_guard<std::mutex> lock(gObserverMutex);
    return gPosted;
}

QLAConnectionQueueManager& QLAConnectionQueueManager::sharedConnectionQueueManager()
{
    static QLAConnectionQueueManager manager;
    return manager;
}

// The client is made at first use with the settings held then. setHttpSettings() destroys it, so
// the reference must not be kept across that call.
HttpClient& QLAConnectionQueueManager::queue()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mClient)
        mClient = std::make_unique<HttpClient>(mSettings, MainThreadQueue::shared(), 4);
    return *mClient;
}

void QLAConnectionQueueManager::setHttpSettings(const HttpSettings& settings)
{
    // The old client is taken out under the lock but failed after it is released; the next queue()
    // call makes the new one.
    std::unique_ptr<HttpClient> old;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSettings = settings;
        old = std::move(mClient);
    }
    // The requests of the old client end as failed, so that their targets hear of them and the
    // counts of requests in flight return to zero.
    if (old)
        old->failAll("cancelled: the connection settings changed");
}

HttpSettings QLAConnectionQueueManager::httpSettings()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSettings;
}

std::shared_ptr<QLAHTTPRequest> QLAHTTPRequest::dataWithURL(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    return dataWithRequest(std::move(request));
}

std::shared_ptr<QLAHTTPRequest> QLAHTTPRequest::dataWithRequest(HttpRequest request)
{
    return std::shared_ptr<QLAHTTPRequest>(new QLAHTTPRequest(std::move(request)));
}

void QLAHTTPRequest::setTarget(Action doneAction, Action errorAction)
{
    mDoneAction = std::move(doneAction);
    mErrorAction = std::move(errorAction);
}

// The callbacks hold self, so the request lives until its transfer ends even if the caller drops
// it. Set the target before starting, as the actions are read when the transfer finishes.
void QLAHTTPRequest::startRequestWithUsername(const std::optional<std::string>& username,
                                              const std::optional<std::string>& password)
{
    if (username)
        mAuthUsername = *username;
    if (password)
        mAuthPassword = *password;
    mData.clear();
    mLastResponseCode = 0;
    std::shared_ptr<QLAHTTPRequest> self = shared_from_this();
    HttpCallbacks callbacks;
    callbacks.onResponse = [self](const HttpResponseHead& head) { self->_didReceiveResponse(head); };
    callbacks.onProgress = [self](int64_t received, int64_t) { self->_progress(received); };
    callbacks.onFinished = [self](const HttpResult& result) { self->_finished(result); };
    // The stored credentials answer the server's challenges of this transfer only.
    HttpRequest sent = request();
    if (!mAuthUsername.empty() || !mAuthPassword.empty())
    {
        sent.username = mAuthUsername;
        sent.password = mAuthPassword;
    }
    if (QLAConnectionQueueManager::sharedConnectionQueueManager().queue().start(std::move(sent), std::move(callbacks)) == 0)
    {
        // An address the layer does not allow: a failed transfer, told on the main thread like any other.
        MainThreadQueue::shared().post([self] {
            HttpResult refused;
            refused.error = "address not allowed: " + self->mRequest.url;
            self->_finished(refused);
        });
    }
}

// A status of 400 or more posts the failure but does not end the transfer, which can still
// complete and run the done action.
void QLAHTTPRequest::_didReceiveResponse(const HttpResponseHead& head)
{
    if (head.status >= 400)
        BackendConnectionFailure::post();
    mLastResponseCode = head.status;
    mData.clear();
    mExpectedContentLength = head.contentLength;
    mReceivedContentLength = 0;
    _progress(0);
}

// The percentage is cut to a whole number: of 2000 bytes, 50 give 2, and 59 still give 2, so the
// delegate is not called again. The first report goes out even at 0. With no known length the
// percentage keeps its value.
void QLAHTTPRequest::_progress(int64_t received)
{
    mReceivedContentLength = received;
    const unsigned before = mCompleteProgress;
    if (mExpectedContentLength > 0)
        mCompleteProgress = static_cast<unsigned>(static_cast<double>(received) * 100.0
                                                  / static_cast<double>(mExpectedContentLength));
    if (mCompleteProgress != before || !mSentProgressOnce)
    {
        mSentProgressOnce = true;
        if (mDelegate != nullptr)
            mDelegate->httpRequestChangedCompleteProgress(*this, mCompleteProgress);
    }
}

// Exactly one of the two actions runs, before the matching delegate call. Only an incomplete
// transfer takes the error path; a completed 404 takes the done path, so targets must check
// lastResponseCode() themselves.
void QLAHTTPRequest::_finished(const HttpResult& result)
{
    if (!result.completed)
    {
        mLastError = result.error;
        BackendConnectionFailure::post();
        if (mErrorAction)
            mErrorAction(*this);
        if (mDelegate != nullptr)
            mDelegate->httpRequestDidFailWithError(*this, result.error);
        return;
    }
    if (mLastResponseCode == 0)
        mLastResponseCode = result.head.status;
    mData = result.body;
    // The body's real size settles the progress when the last event reported a different count.
    if (static_cast<int64_t>(mData.size()) != mReceivedContentLength)
        _progress(static_cast<int64_t>(mData.size()));
    if (mDoneAction)
        mDoneAction(*this);
    if (mDelegate != nullptr)
        mDelegate->httpRequestDidFinishLoading(*this);
}
} // namespace Services
