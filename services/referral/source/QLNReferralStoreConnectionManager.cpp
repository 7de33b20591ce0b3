/*
 * Runs the configuration request, one transfer at a time, and passes the outcome to a delegate.
 * fetchConfigDetailForUrl checks its input, builds the address and headers, cancels a transfer
 * still under way and starts the new one; _finished later takes the result and calls the matching
 * delegate function. Both share mTransfer, which is 0 whenever no transfer is running.
 */
#include "referral/source/QLNReferralStoreConnectionManager.h"

#include "Utilities/Logger.h"
#include "referral/source/QLNReferralStoreUtility.h"

namespace Services
{
namespace
{
constexpr const char* kTag = "Orvel";

HttpSettings fetchSettings(HttpSettings settings)
{
    // Only a timeout of 0 is replaced, while the answer limit is set whatever the caller chose.
    if (settings.timeoutSeconds == 0)
        settings.timeoutSeconds = QLNReferralStoreConnectionManager::kTimeoutSeconds;
    settings.maxMemoryBody = QLNReferralStoreConnectionManager::kMaxAnswerBytes;
    return settings;
}
} // namespace

QLNReferralStoreConnectionManager::QLNReferralStoreConnectionManager(Credentials credentials, HttpSettings http)
    : mCredentials(std::move(credentials)), mClient(fetchSettings(std::move(http)), MainThreadQueue::shared(), 1)
{
}

QLNReferralStoreConnectionManager::~QLNReferralStoreConnectionManager()
{
    // Emptied before the cancel, so nothing is told even if cancelling leads to _finished.
    mDelegate = {};
    if (mTransfer != 0)
        mClient.cancel(mTransfer);
}

bool QLNReferralStoreConnectionManager::fetchConfigDetailForUrl(const std::string& url, const std::string& userId,
                                                                Delegate delegate)
{
    if (delegate.empty())
        return false;
    mDelegate = std::move(delegate);
    mUrl = url;
    if (url.empty())
        return false;
    const std::string requestUrl = QLNReferralStoreUtility::generateUrlForGcsUrl(url, userId);
    // The limit applies to the generated address, not to the shorter url passed in.
    if (requestUrl.size() > QLNReferralStoreUtility::kMaxUrlLength)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] referral store request address too long\n");
        return false;
    }
    HttpRequest request;
    request.url = requestUrl;
    request.headers = {
        {"Accept", "application/json"},
        {"User-Agent", mUserAgent},
        {"Accept-Encoding", "deflate, gzip"},
        {"Authorization", "FD " + mCredentials.userId + ":" + mCredentials.password},
    };
    // The credentials go to the configured host only: a redirect ends the fetch with its own answer.
    request.followRedirects = false;
    HttpCallbacks callbacks;
    // A second response starts the answer over.
    callbacks.onResponse = [this](const HttpResponseHead&) { mResponseData.clear(); };
    callbacks.onFinished = [this](const HttpResult& result) { _finished(result); };
    // Reached only after the checks above, so a call they refuse leaves an earlier transfer
    // running.
    if (mTransfer != 0)
        mClient.cancel(mTransfer);
    mTransfer = mClient.start(std::move(request), std::move(callbacks));
    if (mTransfer == 0)
    {
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "[libDRAV] referral store configuration address refused (not https)\n");
        return false;
    }
    mRequestUrl = requestUrl;
    mResponseData.clear();
    return true;
}

void QLNReferralStoreConnectionManager::_finished(const HttpResult& result)
{
    // Reset before the delegate is called, so running() is already false there and the destructor
    // does not cancel a finished transfer.
    mTransfer = 0;
    if (!result.completed)
    {
        mResponseData.clear();
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR, "[libDRAV] referral store configuration failed: %s\n",
                              result.error.c_str());
        if (mDelegate.didFailWithError)
            mDelegate.didFailWithError(*this, result.error);
        return;
    }
    // An HTTP error status is no failure: its body is the answer.
    mResponseData = result.body;
    // The delegate receives a reference to mResponseData, which the next fetch clears; it needs
    // its own copy to keep the data longer.
    if (mDelegate.didSucceedWithData)
        mDelegate.didSucceedWithData(*this, mResponseData);
}
} // namespace Services
