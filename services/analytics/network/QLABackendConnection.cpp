/*
 * Turns a remote-method name and its parameters into a signed request object for the backend, and
 * remembers who the replies say is logged in. The public calls build a parameter map and pass it
 * to _callRemoteMethod, which adds the app, device and time fields, signs the result and wraps it
 * in a response object tied to this connection. The signature covers the HTTP method, the endpoint
 * and the sorted parameters, so the map must be complete before it is signed. The connection made
 * last can also be found through a global that does not keep it alive.
 */
#include "analytics/network/QLABackendConnection.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "analytics/network/QLABackendResponse.h"
#include "analytics/network/utility/DataChangeHelper.h"
#include "analytics/network/utility/DeviceIdentity.h"
#include "analytics/network/utility/QLAURLEncoding.h"

namespace Services
{
namespace
{
// The connection constructed last; a plain pointer, used on the main thread only.
QLABackendConnection* gSharedBackend = nullptr;
// Weak, so the global never prolongs a connection's life: whoever called initWithURL must keep the
// returned pointer.
std::weak_ptr<QLABackendConnection> gSharedBackendHandle;
} // namespace

std::string parameterText(const PlistValue& value)
{
    switch (value.type())
    {
    case PlistValue::Type::Integer:
        return std::to_string(value.integerValue());
    case PlistValue::Type::Boolean:
        return value.booleanValue() ? "1" : "0";
    case PlistValue::Type::Real:
    {
        char text[64];
        // Fifteen significant digits without trailing zeros: 2.0 gives "2" and 0.1 gives "0.1".
        // The signature depends on this exact text, so a change of format changes the signature.
        std::snprintf(text, sizeof text, "%.15g", value.realValue());
        return text;
    }
    default:
        return value.text();
    }
}

std::string signaturePairs(const ParamMap& parameters)
{
    std::string joined;
    for (const auto& [key, value] : parameters)
    {
        // These types have no plain text form here, so they take no part in the signature.
        if (value.is(PlistValue::Type::Data) || value.is(PlistValue::Type::Array)
            || value.is(PlistValue::Type::Dictionary))
            continue;
        std::string text = parameterText(value);
        for (char& c : text)
            if (c == ' ')
                c = '+';
        // Tests the text built so far, not the position in the map, so a skipped first entry
        // leaves no stray "&". With a = "x", a data value b and c = true the result is "a=x&c=1".
        if (!joined.empty())
            joined += '&';
        joined += key;
        joined += '=';
        joined += encodedURLParameterString(text);
    }
    return joined;
}

std::string signBase(const std::string& secret, const std::string& base)
{
    // The order matters: the digest is raw bytes, Base64 makes it text, and the last step encodes
    // the "+", "/" and "=" that Base64 can contain. A 20-byte SHA-1 digest gives 28 Base64
    // characters, the last one "=".
    return encodedURLParameterString(encodeBase64(hmacSha1(secret + "&", base)));
}

QLABackendConnection::QLABackendConnection(std::string url, std::string key, std::string secret)
    : mApiURL(std::move(url)), mAppKey(std::move(key)), mAppSecret(std::move(secret))
{
}

std::shared_ptr<QLABackendConnection> QLABackendConnection::initWithURL(const std::string& url, const std::string& key,
                                                                        const std::string& secret)
{
    // Cleared first, so sharedBackendConnection() gives nothing while the new connection is still
    // being filled in.
    gSharedBackend = nullptr;
    gSharedBackendHandle.reset();
    // The constructor is private, so std::make_shared cannot reach it. The object must be owned by
    // a shared_ptr, since building a request calls shared_from_this().
    std::shared_ptr<QLABackendConnection> connection(new QLABackendConnection(url, key, secret));
    connection->mMacInfo = DeviceIdentity::macInfo();
    connection->mVendorID = DeviceIdentity::vendorID();
    connection->mAdvertisingID = DeviceIdentity::advertisingID();
    // A fresh identifier for each connection, so a new connection also starts a new session.
    connection->mSessionID = randomUUIDText();
    gSharedBackend = connection.get();
    gSharedBackendHandle = connection;
    return connection;
}

QLABackendConnection::~QLABackendConnection()
{
    gSharedBackend = nullptr;
    gSharedBackendHandle.reset();
}

std::shared_ptr<QLABackendConnection> QLABackendConnection::sharedBackendConnection()
{
    return gSharedBackend != nullptr ? gSharedBackendHandle.lock() : nullptr;
}

std::optional<std::string> QLABackendConnection::authenticatedAvatarURL() const
{
    if (mAuthenticatedAvatar.empty())
        return std::nullopt;
    return mAuthenticatedAvatar;
}

std::string QLABackendConnection::unixTimestamp()
{
    const double seconds
        = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    char text[32];
    // Rounds to the nearest second rather than cutting off: 1000.6 gives "1001".
    std::snprintf(text, sizeof text, "%.0f", seconds);
    return text;
}

// Works on a copy of the caller's parameters. The fields set here replace entries of the same
// name, so a caller cannot choose its own "method" or "timestamp"; the optional ones are added
// only when they have a value.
std::shared_ptr<QLABackendResponse> QLABackendConnection::_callRemoteMethod(const std::string& method,
                                                                            const std::optional<ParamMap>& parameters)
{
    ParamMap map = parameters.value_or(ParamMap());
    map["method"] = PlistValue::string(method);
    map["format"] = PlistValue::string("plist");
    map["api_key"] = PlistValue::string(mAppKey);
    map["m_token"] = PlistValue::string(mMacInfo);
    map["timestamp"] = PlistValue::string(unixTimestamp());
    if (mVendorID)
        map["ios_vendor_id"] = PlistValue::string(*mVendorID);
    if (mAdvertisingID)
        map["ios_advertising_id"] = PlistValue::string(*mAdvertisingID);
    if (!mClientIdentifier.empty())
        map["client_id"] = PlistValue::string(mClientIdentifier);
    // A signature must not cover an older one, so any "api_sig" from the caller goes before
    // signing. Fields added or changed after the next line would no longer match the signature.
    map.erase("api_sig");
    map["api_sig"] = PlistValue::string(_signatureFromArguments(map, "POST"));
    return QLABackendResponse::initWithConnection(shared_from_this(), std::move(map));
}

std::string QLABackendConnection::_signatureFromArguments(const ParamMap& parameters,
                                                          const std::string& httpMethod) const
{
    // The base has the form POST&endpoint&pairs. The values inside the pairs were already encoded
    // once by signaturePairs and are encoded again here with the whole string; both passes are
    // part of what is signed. The endpoint is the one set at this moment, so setURL() must come
    // before the request is built.
    const std::string base
        = httpMethod + "&" + encodedURLString(mApiURL) + "&" + encodedURLString(signaturePairs(parameters));
    return signBase(mAppSecret, base);
}

// Only a non-empty string replaces a stored value. A reply that lacks a field, or sends it empty,
// leaves the earlier one, so a reply cannot end the logged-in state; logout() does that.
void QLABackendConnection::_processStandardResponseFields(const PlistValue& reply)
{
    if (!reply.is(PlistValue::Type::Dictionary))
        return;
    const std::pair<const char*, std::string*> fields[] = {
        {"authenticated", &mAuthenticatedUsername},
        {"authenticated_id", &mAuthenticatedID},
        {"authenticated_email", &mAuthenticatedEmailAddress},
        {"authenticated_avatar", &mAuthenticatedAvatar},
    };
    for (const auto& [key, field] : fields)
    {
        const PlistValue* value = reply.find(key);
        if (value != nullptr && value->is(PlistValue::Type::String) && !value->text().empty())
            *field = value->text();
    }
}

std::shared_ptr<QLABackendResponse> QLABackendConnection::loginUsername(const std::string& username,
                                                                        const std::string& password)
{
    return _callRemoteMethod("vantory.auth.login",
                             ParamMap{{"username", PlistValue::string(username)},
                                      {"password", PlistValue::string(password)}});
}

std::shared_ptr<QLABackendResponse> QLABackendConnection::logout()
{
    // Cleared before the request is built, so authenticated() is false at once, whether or not the
    // request is ever sent.
    mAuthenticatedUsername.clear();
    mAuthenticatedID.clear();
    return _callRemoteMethod("vantory.auth.logout", std::nullopt);
}

std::shared_ptr<QLABackendResponse> QLABackendConnection::createUsername(const std::string& username,
                                                                         const std::string& password,
                                                                         const std::string& email,
                                                                         const std::optional<std::string>& avatar)
{
    // A missing avatar is still sent, as an empty string, so the field is part of the signature
    // either way.
    return _callRemoteMethod("vantory.auth.create",
                             ParamMap{{"username", PlistValue::string(username)},
                                      {"password", PlistValue::string(password)},
                                      {"email", PlistValue::string(email)},
                                      {"avatar", PlistValue::string(avatar.value_or(""))}});
}

std::shared_ptr<QLABackendResponse> QLABackendConnection::getCommentsForApp(const std::string& app,
                                                                            const std::string& entityId, int type)
{
    // Always asks for page 0 with 20 entries; callers have no way to page further through this
    // method.
    return _callRemoteMethod("vantory_comments_get",
                             ParamMap{{"app", PlistValue::string(app)},
                                      {"type", PlistValue::integer(type)},
                                      {"entity_id", PlistValue::string(entityId)},
                                      {"page", PlistValue::integer(0)},
                                      {"per_page", PlistValue::integer(20)}});
}

std::shared_ptr<QLABackendResponse> QLABackendConnection::addComment(const std::string& comment,
                                                                     const std::string& entityId,
                                                                     const std::string& app, int type)
{
    return _callRemoteMethod("vantory_comments_add",
                             ParamMap{{"comment", PlistValue::string(comment)},
                                      {"app", PlistValue::string(app)},
                                      {"entity_id", PlistValue::string(entityId)},
                                      {"type", PlistValue::integer(type)}});
}
} // namespace Services
