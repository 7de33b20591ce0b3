#pragma once
// The analytics client the shell talks to: one per process. It owns the analytics connection and the
// persistent queue, logs the game's events with their context, sends the four standard events on the
// application's lifecycle, lets tracking be restricted and the network be withheld, prints events when
// debug logging is on, and uploads the push-notification device token.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analytics/QLAPersistentAnalyticsConnection.h"
#include "analytics/network/QLABackendConnection.h"

namespace Services
{
constexpr const char* kAnalyticsEvent_ApplicationStart = "app_start";
constexpr const char* kAnalyticsEvent_ApplicationQuit = "app_end";
constexpr const char* kAnalyticsEvent_ApplicationForeground = "app_foreground";
constexpr const char* kAnalyticsEvent_ApplicationBackground = "app_background";

class QLAAnalyticsDelegate
{
public:
    virtual ~QLAAnalyticsDelegate() = default;
    // Nothing when the delegate has no opinion.
    virtual std::optional<bool> analyticsCanUseNetwork() { return std::nullopt; }
};

class QLAAnalytics
{
public:
    // The designated construction: a second one returns the first client unchanged.
    static QLAAnalytics& initWithURL(const std::string& url, const std::string& appKey, const std::string& secret,
                                     bool useNotifications = true, AnalyticsCredentials credentials = {});
    // The client, or nothing with an error logged.
    static QLAAnalytics* sharedAnalyticsManager();
    // Ends the client (the shell at exit, tests): the queue's file holds what was not acknowledged.
    static void destroy();
    ~QLAAnalytics();

    void logAnalyticsEvent(const std::string& name);
    void logAnalyticsEvent(const std::optional<std::string>& name, const std::optional<PlistValue>& context);
    void logAnalyticsEvent(const std::optional<std::string>& name, const std::optional<PlistValue>& context,
                           const std::optional<ParamMap>& fields);
    void flushAnalyticsQueue();
    void sendDeviceToken(const std::string& tokenBytes, const std::string& key, const std::string& secret);

    void logAnalyticsEventAppStart();
    void logAnalyticsEventAppBackground();
    void logAnalyticsEventAppForeground();
    void logAnalyticsEventAppQuit();

    // The lifecycle events of the shell, standing for the application notifications; each runs its
    // standard event while notifications are in use.
    void appStartNotification();
    void appQuitNotification();
    void appBackgroundNotification();
    void appForegroundNotification();
    bool useNotificationsForStandardEvents() const { return mUseNotifications; }
    void setUseNotificationsForStandardEvents(bool use);

    bool canUseNetwork() const;
    void setCanUseNetwork(bool canUse);
    bool restrictedTracking() const { return mRestrictedTracking; }
    void setRestrictedTracking(bool restricted) { mRestrictedTracking = restricted; }
    bool debugLogging() const { return mDebugLogging; }
    void setDebugLogging(bool debug) { mDebugLogging = debug; }
    void setDelegate(QLAAnalyticsDelegate* delegate) { mDelegate = delegate; }
    // Printed only with debug logging; the last text printed is kept for tests.
    void logToConsole(const std::string& text);
    const std::string& lastConsoleText() const { return mLastConsoleText; }

    // The push-token endpoint (a setting).
    static void setPushTokenEndpoint(std::string url);
    static std::string tokenHex(const std::string& tokenBytes);
    // The user's language code for the token upload.
    static void setLocaleLanguage(std::string code);

    QLAPersistentAnalyticsConnection* connection() const { return mConnection.get(); }
    const std::shared_ptr<QLABackendConnection>& backend() const { return mBackend; }
    const std::shared_ptr<QLABackendConnection>& tokenConnection() const { return mTokenConnection; }
    // Main thread, each frame.
    void update();

private:
    QLAAnalytics() = default;

    std::shared_ptr<QLABackendConnection> mBackend;
    std::unique_ptr<QLAPersistentAnalyticsConnection> mConnection;
    std::shared_ptr<QLABackendConnection> mTokenConnection;
    bool mCanUseNetwork = false;
    bool mRestrictedTracking = false;
    bool mDebugLogging = false;
    bool mUseNotifications = false;
    bool mSetCanUseNetworkCalled = false;
    std::atomic<QLAAnalyticsDelegate*> mDelegate{nullptr};
    std::string mLastConsoleText;
};
} // namespace Services
