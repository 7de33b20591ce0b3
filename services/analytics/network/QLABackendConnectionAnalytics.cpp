// The analytics requests of the backend connection: core tracking fields, the analytics signature and
// the service's credentials header.
#include <functional>
#include <string_view>
#include <utility>

#include "analytics/network/QLABackendConnection.h"
#include "analytics/network/QLABackendResponse.h"
#include "analytics/network/utility/QLAClientInfo.h"
#include "analytics/network/utility/QLAJSON.h"
#include "analytics/network/utility/QLAURLEncoding.h"
#include "assets/EasyReachability.h"

namespace Services
{
namespace
{
std::function<int()> gStatusSource;
// A strong reference, unlike the backend's own global: the connection stays alive until
// resetSharedQLABackendConnection() lets it go.
std::shared_ptr<QLABackendConnection> gAnalyticsShared;
// Tells "not looked up yet" from "looked up and found none", which a null pointer alone could not.
bool gAnalyticsSharedTaken = false;

// Maps a method name to its "tag" field; null means the request carries no tag. For example
// "payment_action" is tagged "money", while "app_start" gets none.
const char* tagForEvent(std::string_view name)
{
    if (name == "game_action")
        return "game_action";
    if (name == "payment_action")
        return "money";
    if (name == "app_foreground")
        return "clicked_link";
    return nullptr;
}
} // namespace

void QLABackendConnection::setInternetConnectionStatusSource(std::function<int()> source)
{
    // An empty function brings back the library's own reachability service.
    gStatusSource = std::move(source);
}

int QLABackendConnection::internetConnectionStatus()
{
    // The library's own reachability service answers unless a caller has put another source in.
    return gStatusSource ? gStatusSource() : QLAReachability::sharedReachability().internetConnectionStatus();
}

// The fields shared by the analytics requests, taken fresh at each call, so the time and online
// flag are those of the moment the request is built. The flag is sent as text, "0", "1" or "2" for
// the documented states, and absent device identifiers are left out rather than sent empty.
ParamMap QLABackendConnection::coreTrackingInfo() const
{
    ParamMap info;
    info["session_hash"] = PlistValue::string(mSessionID);
    info["timestamp"] = PlistValue::string(unixTimestamp());
    info["UTCTime"] = PlistValue::string(UTCTimeString());
    info["onlineflag"] = PlistValue::string(std::to_string(internetConnectionStatus()));
    info["bundle_id"] = PlistValue::string(QLAClientInfo::appDescription().bundleIdentifier);
    info["api_key"] = PlistValue::string(mAppKey);
    if (!mMacInfo.empty())
        info["m_token"] = PlistValue::string(mMacInfo);
    if (mAdvertisingID)
        info["ios_advertising_id"] = PlistValue::string(*mAdvertisingID);
    if (mVendorID)
        info["ios_vendor_id"] = PlistValue::string(*mVendorID);
    return info;
}

HeaderList QLABackendConnection::_credentialsHeaders() const
{
    // The header is left out only when both parts are empty; a name without a password still
    // produces one, ending in ":".
    if (mCredentials.username.empty() && mCredentials.password.empty())
        return {};
    return {{"Authorization", "FD " + mCredentials.username + ":" + mCredentials.password}};
}

// The credentials travel beside the parameters, in the header list and on the response object, so
// they are not in the map and not covered by the signature.
std::shared_ptr<QLABackendResponse> QLABackendConnection::_analyticsResponse(ParamMap parameters)
{
    std::shared_ptr<QLABackendResponse> response
        = QLABackendResponse::initWithConnection(shared_from_this(), std::move(parameters), _credentialsHeaders());
    response->setAuthUsername(mCredentials.username);
    response->setAuthPassword(mCredentials.password);
    return response;
}

// Later steps win: the caller's fields may replace core fields, the method and the tag, and the
// context replaces a "data" entry among those fields. The tag follows the method argument, even if
// the fields carry another "method".
std::shared_ptr<QLABackendResponse> QLABackendConnection::callAnalyticsRemoteMethod(
    const std::string& method, const std::optional<std::string>& context, const std::optional<ParamMap>& fields)
{
    ParamMap map = coreTrackingInfo();
    map["method"] = PlistValue::string(method);
    if (const char* tag = tagForEvent(method))
        map["tag"] = PlistValue::string(tag);
    if (fields)
        for (const auto& [key, value] : *fields)
            map[key] = value;
    if (context)
        map["data"] = PlistValue::string(*context);
    map.erase("api_sig");
    map["api_sig"] = PlistValue::string(_analyticsSignatureFromArguments(map, "POST"));
    return _analyticsResponse(std::move(map));
}

// The precedence is the reverse of callAnalyticsRemoteMethod: here the core fields replace the
// caller's. A "timestamp" passed in is lost here but kept there. No tag is added either, even for
// a method that has one.
std::shared_ptr<QLABackendResponse> QLABackendConnection::callInitialAnalyticsRemoteMethod(const std::string& method,
                                                                                           const ParamMap& parameters)
{
    ParamMap map = parameters;
    for (auto& [key, value] : coreTrackingInfo())
        map[key] = value;
    map["method"] = PlistValue::string(method);
    if (!mClientIdentifier.empty())
        map["client_id"] = PlistValue::string(mClientIdentifier);
    map.erase("api_sig");
    map["api_sig"] = PlistValue::string(_analyticsSignatureFromArguments(map, "POST"));
    return _analyticsResponse(std::move(map));
}

// Takes a map that is already complete and signed: nothing is added and "api_sig" is not computed
// again, so the stored timestamp and signature go out as they were.
std::shared_ptr<QLABackendResponse> QLABackendConnection::_callAnalyticsRemoteMethodWithPOSTData(ParamMap stored)
{
    // The connection made last supplies the credentials and owns the response; this one serves
    // only when there is none. The local pointer keeps that connection alive while the reference
    // to it is in use.
    std::shared_ptr<QLABackendConnection> shared = sharedBackendConnection();
    QLABackendConnection& owner = shared ? *shared : *this;
    return owner._analyticsResponse(std::move(stored));
}

// The HTTP method is ignored and the endpoint is not included, so setURL() does not affect this
// signature. The same parameters therefore sign differently here than in _signatureFromArguments.
std::string QLABackendConnection::_analyticsSignatureFromArguments(const ParamMap& parameters,
                                                                   const std::string&) const
{
    return signBase(mAppSecret, encodedURLString(signaturePairs(parameters)));
}

std::shared_ptr<QLABackendConnection> QLABackendConnection::sharedQLABackendConnection()
{
    if (!gAnalyticsSharedTaken)
    {
        // The first call decides the answer until a reset, even when it finds no connection. A
        // connection made afterwards is not picked up, so call this after initWithURL or reset it
        // first.
        gAnalyticsSharedTaken = true;
        gAnalyticsShared = sharedBackendConnection();
    }
    return gAnalyticsShared;
}

void QLABackendConnection::resetSharedQLABackendConnection()
{
    gAnalyticsSharedTaken = false;
    gAnalyticsShared.reset();
}

std::shared_ptr<QLABackendResponse> QLABackendConnection::_callAnalyticsRemoteMethod(const std::string& method,
                                                                                     const ParamMap& parameters)
{
    // Despite the name, this takes the general route: the signature covers method and endpoint,
    // and neither the core tracking fields nor the credentials header is added.
    return _callRemoteMethod(method, parameters);
}

namespace
{
ParamMap appFields()
{
    const AppDescription description = QLAClientInfo::appDescription();
    return {{"app_version", PlistValue::string(description.appVersion)},
            {"model", PlistValue::string(description.deviceModel)},
            {"os_version", PlistValue::string(description.osVersion)}};
}
} // namespace

std::shared_ptr<QLABackendResponse> QLABackendConnection::analyticsStart()
{
    ParamMap map = appFields();
    // _callRemoteMethod does not add the session, so it is put in here; the start and stop
    // requests of one connection carry the same value.
    map["session_hash"] = PlistValue::string(mSessionID);
    return _callAnalyticsRemoteMethod("app_start", map);
}

std::shared_ptr<QLABackendResponse> QLABackendConnection::analyticsEnd()
{
    ParamMap map = appFields();
    map["session_hash"] = PlistValue::string(mSessionID);
    return _callAnalyticsRemoteMethod("app_stop", map);
}

std::shared_ptr<QLABackendResponse> QLABackendConnection::analyticsLogEventID(int eventID, const std::string& message)
{
    // Unlike the start and stop requests, an event carries no "session_hash", only the app fields,
    // its number and its message.
    ParamMap map = appFields();
    map["event_id"] = PlistValue::integer(eventID);
    map["value"] = PlistValue::string(message);
    return _callAnalyticsRemoteMethod("save_event", map);
}
} // namespace Services
