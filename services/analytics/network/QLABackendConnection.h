#pragma once
// The client end of the backend's signed remote-method protocol: one endpoint, one app key and secret,
// the device and session identifiers. A remote-method name and parameters become a signed multipart
// form post (QLABackendResponse), which goes out only when its owner asks for the reply.
//
// The secret is key material only: it is never sent, logged or written anywhere.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plist/PropertyList.h"

namespace Services
{
class QLABackendResponse;

// A request's parameters, in ascending byte order of their keys.
using ParamMap = std::map<std::string, PlistValue>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The analytics service's own credentials (a settings value): sent as the "Authorization" header.
struct AnalyticsCredentials
{
    std::string username;
    std::string password;
};

class QLABackendConnection : public std::enable_shared_from_this<QLABackendConnection>
{
public:
    static std::shared_ptr<QLABackendConnection> initWithURL(const std::string& url, const std::string& key,
                                                             const std::string& secret);
    ~QLABackendConnection();
    QLABackendConnection(const QLABackendConnection&) = delete;
    QLABackendConnection& operator=(const QLABackendConnection&) = delete;

    // The connection constructed last, or nothing.
    static std::shared_ptr<QLABackendConnection> sharedBackendConnection();

    const std::string& URL() const { return mApiURL; }
    void setURL(std::string url) { mApiURL = std::move(url); }
    const std::string& appKey() const { return mAppKey; }
    const std::string& sessionID() const { return mSessionID; }
    const std::string& macInfo() const { return mMacInfo; }
    const std::optional<std::string>& vendorID() const { return mVendorID; }
    const std::optional<std::string>& advertisingID() const { return mAdvertisingID; }
    const std::string& clientIdentifier() const { return mClientIdentifier; }
    void setClientIdentifier(std::string identifier) { mClientIdentifier = std::move(identifier); }
    const std::string& authenticatedUsername() const { return mAuthenticatedUsername; }
    const std::string& authenticatedID() const { return mAuthenticatedID; }
    const std::string& authenticatedEmailAddress() const { return mAuthenticatedEmailAddress; }
    bool authenticated() const { return !mAuthenticatedUsername.empty(); }
    std::optional<std::string> authenticatedAvatarURL() const;

    // Builds and signs a request; sends nothing.
    std::shared_ptr<QLABackendResponse> _callRemoteMethod(const std::string& method,
                                                          const std::optional<ParamMap>& parameters);
    // The general signature: method, endpoint and parameters.
    std::string _signatureFromArguments(const ParamMap& parameters, const std::string& httpMethod) const;
    void _processStandardResponseFields(const PlistValue& reply);
    static std::string unixTimestamp();

    std::shared_ptr<QLABackendResponse> loginUsername(const std::string& username, const std::string& password);
    std::shared_ptr<QLABackendResponse> logout();
    std::shared_ptr<QLABackendResponse> createUsername(const std::string& username, const std::string& password,
                                                       const std::string& email,
                                                       const std::optional<std::string>& avatar);
    std::shared_ptr<QLABackendResponse> getCommentsForApp(const std::string& app, const std::string& entityId,
                                                          int type);
    std::shared_ptr<QLABackendResponse> addComment(const std::string& comment, const std::string& entityId,
                                                   const std::string& app, int type);

    // --- analytics requests -------------------------------------------------------------------
    void setAnalyticsCredentials(AnalyticsCredentials credentials) { mCredentials = std::move(credentials); }
    ParamMap coreTrackingInfo() const;
    std::shared_ptr<QLABackendResponse> callAnalyticsRemoteMethod(const std::string& method,
                                                                  const std::optional<std::string>& context,
                                                                  const std::optional<ParamMap>& fields = std::nullopt);
    std::shared_ptr<QLABackendResponse> callInitialAnalyticsRemoteMethod(const std::string& method,
                                                                         const ParamMap& parameters);
    std::shared_ptr<QLABackendResponse> _callAnalyticsRemoteMethodWithPOSTData(ParamMap stored);
    // The analytics signature: the parameters alone.
    std::string _analyticsSignatureFromArguments(const ParamMap& parameters, const std::string& httpMethod) const;
    static std::shared_ptr<QLABackendConnection> sharedQLABackendConnection();
    static void resetSharedQLABackendConnection();
    std::shared_ptr<QLABackendResponse> _callAnalyticsRemoteMethod(const std::string& method,
                                                                   const ParamMap& parameters);
    std::shared_ptr<QLABackendResponse> analyticsStart();
    std::shared_ptr<QLABackendResponse> analyticsEnd();
    std::shared_ptr<QLABackendResponse> analyticsLogEventID(int eventID, const std::string& message);
    // Where the reachability status comes from (0 not reachable, 1 or 2 reachable); 1 when unset. Read
    // on the main thread; whoever sets a source that captures something clears it (an empty source)
    // before that goes away.
    static void setInternetConnectionStatusSource(std::function<int()> source);
    static int internetConnectionStatus();

private:
    QLABackendConnection(std::string url, std::string key, std::string secret);
    HeaderList _credentialsHeaders() const;
    std::shared_ptr<QLABackendResponse> _analyticsResponse(ParamMap parameters);

    std::string mApiURL;
    std::string mAppKey;
    std::string mAppSecret;
    std::string mAuthenticatedUsername;
    std::string mAuthenticatedID;
    std::string mAuthenticatedEmailAddress;
    std::string mAuthenticatedAvatar;
    std::string mClientIdentifier;
    std::string mSessionID;
    std::string mMacInfo;
    std::optional<std::string> mVendorID;
    std::optional<std::string> mAdvertisingID;
    AnalyticsCredentials mCredentials;
};

// The text a value is signed and posted as: text unchanged, integers in decimal, booleans 1 or 0.
std::string parameterText(const PlistValue& value);
// The pairs key=value of the signature, keys in order, binary values left out, each value with its
// blanks as "+" and then encoded with encodedURLParameterString.
std::string signaturePairs(const ParamMap& parameters);
// HMAC-SHA1 of the base under secret + "&", Base64, then encodedURLParameterString.
std::string signBase(const std::string& secret, const std::string& base);
} // namespace Services
