/*
 * Keeps one analytics client for the process and passes its events to a persistent connection that
 * holds the queue. initWithURL builds the client, sharedAnalyticsManager hands it out and destroy
 * ends it. Named events are held back while mRestrictedTracking is set; the start, background,
 * foreground and quit events do not look at that flag. Device tokens take a separate backend
 * connection, made when the first one is sent.
 */
#include "analytics/QLAAnalytics.h"

#include <cstdio>

#include "Utilities/Logger.h"
#include "analytics/network/utility/QLAJSON.h"

namespace Services
{
namespace
{
constexpr const char* kTag = "[libDRAV]";
// Owns the client, so pointers and references handed out earlier are no longer valid after
// destroy().
std::unique_ptr<QLAAnalytics> gInstance;
// This and the language live outside the client and keep their values when it is destroyed.
std::string gPushTokenEndpoint;
std::string gLocaleLanguage = "en";

std::string describe(const std::optional<PlistValue>& value)
{
    return value ? QLAJSON::JSONStringFromDictionary(value) : std::string("(null)");
}

// The fields are copied into a dictionary value because the JSON writer takes one. An absent map
// reads "(null)", an empty one is written as an empty dictionary.
std::string describe(const std::optional<ParamMap>& fields)
{
    if (!fields)
        return "(null)";
    PlistValue map = PlistValue::dictionary();
    for (const auto& [key, value] : *fields)
        map.entries().emplace_back(key, value);
    return QLAJSON::JSONStringFromDictionary(map);
}
} // namespace

QLAAnalytics& QLAAnalytics::initWithURL(const std::string& url, const std::string& appKey, const std::string& secret,
                                        bool useNotifications, AnalyticsCredentials credentials)
{
    // A second call returns the existing client and ignores its arguments; another URL or key
    // needs destroy() first.
    if (gInstance)
        return *gInstance;
    std::unique_ptr<QLAAnalytics> client(new QLAAnalytics());
    client->setUseNotificationsForStandardEvents(useNotifications);
    client->mBackend = QLABackendConnection::initWithURL(url, appKey, secret);
    client->mBackend->setAnalyticsCredentials(std::move(credentials));
    client->mConnection = std::make_unique<QLAPersistentAnalyticsConnection>(client->mBackend);
    // Has to come after mConnection is set, or the permission to post would not reach the
    // connection.
    client->setCanUseNetwork(true);
    // The client is stored last, so the shared instance is never a half-built one.
    gInstance = std::move(client);
    return *gInstance;
}

QLAAnalytics* QLAAnalytics::sharedAnalyticsManager()
{
    // Before initWithURL and after destroy() this logs an error and returns null, so callers must
    // check the result.
    if (!gInstance)
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_ERROR,
                              "ERROR: QLAAnalytics needs to be initialized with one of its designated initializers, "
                              "e.g. initWithURL:appKey:secret:\n");
    return gInstance.get();
}

void QLAAnalytics::destroy()
{
    gInstance.reset();
}

QLAAnalytics::~QLAAnalytics()
{
    // The delegate goes first, so canUseNetwork no longer asks it while the connection is being
    // taken down.
    mDelegate = nullptr;
    mConnection.reset();
}

void QLAAnalytics::logToConsole(const std::string& text)
{
    // With debug logging off, mLastConsoleText keeps its old value too.
    if (!mDebugLogging)
        return;
    mLastConsoleText = "QLAAnalytics Event:\n" + text;
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "QLAAnalytics Event:\n%s\n", text.c_str());
}

void QLAAnalytics::logAnalyticsEvent(const std::string& name)
{
    // The name is logged even when restricted tracking then keeps the event from being posted.
    logToConsole(name);
    if (!mRestrictedTracking && mConnection)
        mConnection->analyticsEvent(name);
}

void QLAAnalytics::logAnalyticsEvent(const std::optional<std::string>& name, const std::optional<PlistValue>& context)
{
    // logToConsole checks this flag as well; testing it here saves building the JSON text for
    // nothing.
    if (mDebugLogging)
        logToConsole((mRestrictedTracking ? "NOTE: \"restrictedTracking\" is set to ON, so this won't actually get "
                                            "posted!\n"
                                          : "")
                     + std::string("scope: ") + name.value_or("(null)") + "\ndetails: " + describe(context));
    // A missing name is posted as "nil_scope", though the console shows "(null)".
    if (!mRestrictedTracking && mConnection)
        mConnection->analyticsEvent(name.value_or("nil_scope"), context);
}

void QLAAnalytics::logAnalyticsEvent(const std::optional<std::string>& name, const std::optional<PlistValue>& context,
                                     const std::optional<ParamMap>& fields)
{
    if (mDebugLogging)
        logToConsole((mRestrictedTracking ? "NOTE: \"restrictedTracking\" is set to ON, so this won't actually get "
                                            "posted!\n"
                                          : "")
                     + std::string("scope: ") + name.value_or("(null)") + "\ndetails: " + describe(context)
                     + "\n fields: " + describe(fields));
    if (!mRestrictedTracking && mConnection)
        mConnection->analyticsEvent(name.value_or("nil_scope"), context, fields);
}

void QLAAnalytics::flushAnalyticsQueue()
{
    if (mConnection)
        mConnection->flushQueue();
}

void QLAAnalytics::logAnalyticsEventAppStart()
{
    logToConsole(kAnalyticsEvent_ApplicationStart);
    if (mConnection)
        mConnection->analyticsStart(kAnalyticsEvent_ApplicationStart);
}

void QLAAnalytics::logAnalyticsEventAppBackground()
{
    logToConsole(kAnalyticsEvent_ApplicationBackground);
    if (!mConnection)
        return;
    // The event is handed over before the queue is saved, so the saved queue can include it should
    // the process end in the background.
    mConnection->analyticsEvent(kAnalyticsEvent_ApplicationBackground);
    mConnection->saveQueue();
}

void QLAAnalytics::logAnalyticsEventAppForeground()
{
    logToConsole(kAnalyticsEvent_ApplicationForeground);
    if (!mConnection)
        return;
    mConnection->analyticsEvent(kAnalyticsEvent_ApplicationForeground);
    mConnection->restoreQueue();
}

void QLAAnalytics::logAnalyticsEventAppQuit()
{
    logToConsole(kAnalyticsEvent_ApplicationQuit);
    if (!mConnection)
        return;
    // The same order as for the background: the closing event first, then the save.
    mConnection->analyticsEnd(kAnalyticsEvent_ApplicationQuit);
    mConnection->saveQueue();
}

void QLAAnalytics::appStartNotification()
{
    // The four notification handlers do nothing when this flag is off. An app that calls the
    // logging methods itself should turn it off, or each event would be counted twice.
    if (mUseNotifications)
        logAnalyticsEventAppStart();
}

void QLAAnalytics::appQuitNotification()
{
    if (mUseNotifications)
        logAnalyticsEventAppQuit();
}

void QLAAnalytics::appBackgroundNotification()
{
    if (mUseNotifications)
        logAnalyticsEventAppBackground();
}

void QLAAnalytics::appForegroundNotification()
{
    if (mUseNotifications)
        logAnalyticsEventAppForeground();
}

void QLAAnalytics::setUseNotificationsForStandardEvents(bool use)
{
    mUseNotifications = use;
}

bool QLAAnalytics::canUseNetwork() const
{
    // The pointer is loaded once, so the check and the call use the same delegate. Its answer wins
    // over the stored flag; an empty answer leaves the decision to mCanUseNetwork.
    if (QLAAnalyticsDelegate* delegate = mDelegate.load())
        if (const std::optional<bool> answer = delegate->analyticsCanUseNetwork())
            return *answer;
    return mCanUseNetwork;
}

void QLAAnalytics::setCanUseNetwork(bool canUse)
{
    // The first call is passed on whatever the value, since the connection has not been told
    // anything yet. Later calls reach it only when they change something.
    if (!mSetCanUseNetworkCalled)
    {
        mSetCanUseNetworkCalled = true;
        mCanUseNetwork = canUse;
        if (mConnection)
            mConnection->setCanPost(canUse);
    }
    // Compared with the effective answer, the delegate's included. When no delegate answers, the
    // first call ends here because the flag was just set.
    if (canUse == canUseNetwork())
        return;
    mCanUseNetwork = canUse;
    if (mConnection)
        mConnection->setCanPost(canUse);
}

void QLAAnalytics::setPushTokenEndpoint(std::string url)
{
    gPushTokenEndpoint = std::move(url);
}

void QLAAnalytics::setLocaleLanguage(std::string code)
{
    gLocaleLanguage = std::move(code);
}

std::string QLAAnalytics::tokenHex(const std::string& tokenBytes)
{
    std::string hex;
    for (char c : tokenBytes)
    {
        // Two hex digits and the terminating zero.
        char digits[3];
        // Going through unsigned char keeps a byte such as 0xFF from being sign-extended to a long
        // run of Fs. The bytes 0x0A 0xFF give "0AFF".
        std::snprintf(digits, sizeof digits, "%02lX", static_cast<unsigned long>(static_cast<unsigned char>(c)));
        hex += digits;
    }
    return hex;
}

void QLAAnalytics::sendDeviceToken(const std::string& tokenBytes, const std::string& key, const std::string& secret)
{
    // Without an endpoint no token is sent, and no connection is made.
    if (gPushTokenEndpoint.empty())
        return;
    // Made once and reused: the endpoint, key and secret of the first call stay in use for later
    // tokens.
    if (!mTokenConnection)
        mTokenConnection = QLABackendConnection::initWithURL(gPushTokenEndpoint, key, secret);
    // Both locale fields carry the same language code, "en" unless setLocaleLanguage changed it.
    ParamMap parameters{{"device_token", PlistValue::string(tokenHex(tokenBytes))},
                        {"locale", PlistValue::string(gLocaleLanguage)},
                        {"locale_language", PlistValue::string(gLocaleLanguage)}};
    mTokenConnection->_callRemoteMethod("save_notification", parameters)->ignoreReturn();
}

void QLAAnalytics::update()
{
    if (mConnection)
        mConnection->update();
}
} // namespace Services
