#pragma once
// The referral store's configuration fetch: one GET to the configuration service describing the
// device, with the service's credentials in the "Authorization" header, on the shared HTTP layer.
// After fetchConfigDetailForUrl at most one of the delegate's two events arrives, on the main thread;
// a success carries the whole body, whatever the HTTP status. A fetch that cannot start tells nothing.
//
// The credentials are settings; they travel only in the header, only over https (plain http only to
// the loopback test servers), never to a redirect's other host, and are never logged.

#include <functional>
#include <memory>
#include <string>

#include "http/HttpClient.h"

namespace Services
{
class QLNReferralStoreConnectionManager
{
public:
    static constexpr long kTimeoutSeconds = 30;
    static constexpr int64_t kMaxAnswerBytes = 1024 * 1024;

    struct Delegate
    {
        std::function<void(QLNReferralStoreConnectionManager&, const std::string& data)> didSucceedWithData;
        std::function<void(QLNReferralStoreConnectionManager&, const std::string& error)> didFailWithError;

        bool empty() const { return !didSucceedWithData && !didFailWithError; }
    };

    struct Credentials
    {
        std::string userId;   // 36 characters, the UUID form
        std::string password; // 48 hexadecimal digits
    };

    // `http.timeoutSeconds` 0 takes the fetch's own 30 s.
    explicit QLNReferralStoreConnectionManager(Credentials credentials, HttpSettings http = {});
    ~QLNReferralStoreConnectionManager();
    QLNReferralStoreConnectionManager(const QLNReferralStoreConnectionManager&) = delete;
    QLNReferralStoreConnectionManager& operator=(const QLNReferralStoreConnectionManager&) = delete;

    // Starts the fetch; false when it could not start (no delegate, no address, an address over
    // 4096 characters or one the HTTP layer refuses), and then nothing is told.
    bool fetchConfigDetailForUrl(const std::string& url, const std::string& userId, Delegate delegate);

    const Delegate& delegate() const { return mDelegate; }
    // An empty delegate: nothing more is told.
    void setDelegate(Delegate delegate) { mDelegate = std::move(delegate); }
    const std::string& url() const { return mUrl; }
    void setUrl(const std::string& url) { mUrl = url; }
    const std::string& userAgent() const { return mUserAgent; }
    void setUserAgent(const std::string& userAgent) { mUserAgent = userAgent; }
    // The address of the last request sent (tests).
    const std::string& requestUrl() const { return mRequestUrl; }
    bool running() const { return mTransfer != 0; }

private:
    void _finished(const HttpResult& result);

    Credentials mCredentials;
    HttpClient mClient;
    HttpClient::TransferId mTransfer = 0;
    Delegate mDelegate;
    std::string mUrl;
    std::string mUserAgent;
    std::string mRequestUrl;
    std::string mResponseData;
};
} // namespace Services
