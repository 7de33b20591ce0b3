#pragma once
// One request of the signed remote-method protocol together with its reply. The parameters become a
// multipart form post; it is sent synchronously when its owner first reads the reply, or asynchronously
// when a return is registered. The reply is a property-list map; a failed transfer or a reply that is
// not a property list reads as an empty map (status 0).
//
// Requests go only to the connection's own address, over https (plain http only to loopback when the
// layer's settings allow it), redirects are not followed, and the layer checks certificates.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analytics/network/QLABackendConnection.h"
#include "http/HttpClient.h"

namespace Services
{
class QLABackendResponse : public std::enable_shared_from_this<QLABackendResponse>
{
public:
    static constexpr const char* kBoundary = "ZERU-87dae883c6039b244c0d341f45f8-SEP";

    static std::shared_ptr<QLABackendResponse> initWithConnection(std::shared_ptr<QLABackendConnection> connection,
                                                                  ParamMap parameters, HeaderList headers = {});

    const std::shared_ptr<QLABackendConnection>& connection() const { return mConnection; }
    const ParamMap& params() const { return *mParams; }
    // The same parameters, shared (they never change once the response is made).
    const std::shared_ptr<const ParamMap>& sharedParams() const { return mParams; }
    // The multipart post, made when it is first needed (a queued request that is never sent costs no
    // body).
    const HttpRequest& request() const;
    std::optional<PlistValue>& object() { return mObject; }
    const std::string& authUsername() const { return mAuthUsername; }
    const std::string& authPassword() const { return mAuthPassword; }
    void setAuthUsername(std::string name) { mAuthUsername = std::move(name); }
    void setAuthPassword(std::string password) { mAuthPassword = std::move(password); }

    // The reply map; sends synchronously when none is held yet. Nothing when the reply is not a map.
    const PlistValue* response();
    PlistValue fetchResponseSyncronously();

    using Return0 = std::function<void()>;
    using Return1 = std::function<void(QLABackendResponse&)>;
    using Return2 = std::function<void(QLABackendResponse&, const std::optional<PlistValue>&)>;
    void returnTarget(Return0 action);
    void returnTarget(Return1 action);
    void returnTarget(Return2 action, std::optional<PlistValue> userData = std::nullopt);
    void ignoreReturn();
    void cancel();
    void clearReturnTarget() { mDontReturn = true; }
    bool inFlight() const { return mInFlight; }

    int64_t statusCode();
    bool ok() { return statusCode() == 1; }
    std::optional<std::string> statusText();
    // The reply's "content"; text only when not empty.
    const PlistValue* content();

    // Transfers under way (asynchronous).
    static int QLABackendResponseCount();
    // Whether the activity indicator would show (one or more transfers under way).
    static bool networkActivityIndicatorVisible();

    // The multipart body of the parameters, with the given boundary.
    static std::string multipartBody(const ParamMap& parameters, const std::string& boundary);
    // The fixed boundary unless a value holds it; then one with a random tail no value holds.
    static std::string boundaryFor(const ParamMap& parameters);
    // A reply's bytes as a map; an empty map for anything else.
    static PlistValue parseReply(const std::string& bytes);

private:
    QLABackendResponse(std::shared_ptr<QLABackendConnection> connection, ParamMap parameters, HeaderList headers);
    void _asyncFetchResponse(Return2 action, std::optional<PlistValue> userData);
    void _asyncResponseDone(PlistValue reply, const Return2& action, const std::optional<PlistValue>& userData);

    std::shared_ptr<QLABackendConnection> mConnection;
    std::shared_ptr<const ParamMap> mParams;
    HeaderList mHeaders;
    mutable std::optional<HttpRequest> mRequest;
    std::optional<PlistValue> mResponse;
    std::optional<PlistValue> mObject;
    bool mDontReturn = false;
    bool mInFlight = false;
    // The transfer under way; it keeps this response alive until it answers, so it is not kept here.
    std::weak_ptr<class QLAHTTPRequest> mHttpRequest;
    std::string mAuthUsername;
    std::string mAuthPassword;
};
} // namespace Services
