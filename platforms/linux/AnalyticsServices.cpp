/*
 * Runs the analytics and promotion service library for the shell, from set-up to shutdown. The
 * constructor loads the settings and configures the library's shared objects, and starts the
 * analytics client only if analytics is configured. After that update() has to be called
 * regularly: it passes the desktop's network status on, runs queued answers and drives downloads
 * and the client. Two flags guard the methods: mLibraryReady for the library as a whole, mActive
 * for the analytics client. The destructor undoes the set-up in an order that lets late answers
 * still find their receivers.
 */
#include "AnalyticsServices.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "BuildInfo.h"
#include "Utilities/Logger.h"
#include "analytics/QLAAnalytics.h"
#include "analytics/QLAPersistentAnalyticsConnection.h"
#include "analytics/ServiceStorage.h"
#include "analytics/network/QLABackendConnection.h"
#include "analytics/network/QLADownloadHelper.h"
#include "analytics/network/QLAHTTPRequest.h"
#include "analytics/network/utility/DeviceIdentity.h"
#include "analytics/network/utility/QLAClientInfo.h"
#include "assets/EasyReachability.h"
#include "http/UrlPolicy.h"
#include "http/MainThreadQueue.h"

namespace Dadez
{

namespace
{
// The desktop's status as the flags of the library's reachability service: no network, a carrier
// connection (transient) or a Wi-Fi class one, for every host and address alike.
class DesktopReachabilityFlags : public Services::ReachabilityFlagsSource
{
public:
    // The status is shared and atomic, so the library can query it from any thread, and it lives
    // as long as this source does.
    explicit DesktopReachabilityFlags(std::shared_ptr<std::atomic<int>> status) : mStatus(std::move(status)) {}
    std::optional<uint32_t> flagsForHost(const std::string&) override { return flags(); }
    std::optional<uint32_t> flagsForAddress(const sockaddr_in&) override { return flags(); }

private:
    uint32_t flags() const
    {
        switch (mStatus->load())
        {
        case Services::ReachableViaWiFiNetwork: return Services::ReachabilityFlags::Reachable;
        case Services::ReachableViaCarrierDataNetwork:
            return Services::ReachabilityFlags::Reachable | Services::ReachabilityFlags::TransientConnection;
        default: return 0;
        }
    }
    std::shared_ptr<std::atomic<int>> mStatus;
};

// Gives an empty string for an address that cannot be split, which watchReachability() takes as no
// host to watch.
std::string hostOf(const std::string& address)
{
    Services::UrlParts parts;
    return Services::splitUrl(address, parts) ? parts.host : std::string();
}

// Builds a dictionary in which each key is present with an empty text.
Services::PlistValue emptyTexts(std::initializer_list<const char*> keys)
{
    Services::PlistValue context = Services::PlistValue::dictionary();
    for (const char* key : keys)
        context.set(key, Services::PlistValue::string(""));
    return context;
}
} // namespace

AnalyticsServices::AnalyticsServices(const std::string& userDataFolder, ReachabilityStatus readReachability,
                                     const std::string& languageCode)
    : mSettings(Services::ServiceSettings::load(userDataFolder))
    , mReadReachability(std::move(readReachability))
{
    // Leaving here keeps mLibraryReady false, which turns update(), setLanguage() and the
    // destructor into no-ops. Either service alone is enough to go on, but a user data folder is
    // needed in any case.
    if ((!mSettings.analyticsConfigured() && !mSettings.promoterConfigured()) || userDataFolder.empty())
        return;
    // Read before watchReachability(), which copies this status into the one the library sees.
    if (mReadReachability)
        mReachabilityStatus = mReadReachability();
    watchReachability();
    Services::ServiceStorage::setFolder(std::filesystem::path(userDataFolder) / "services");
    Services::DeviceIdentity::reset();
    Services::AppDescription description;
    description.appVersion = buildInfo().version;
    description.bundleIdentifier = "com.dadez.game";
    description.languageCode = languageCode;
    Services::QLAClientInfo::setAppDescription(description);
    Services::QLAAnalytics::setLocaleLanguage(languageCode);
    // The library reads the internet status from its own reachability service (from any thread: the
    // service answers from the copy update() makes, never from the shell's object).
    Services::QLABackendConnection::setInternetConnectionStatusSource({});
    Services::HttpSettings http;
    http.allowLoopbackHttp = mSettings.allowLoopbackHttp;
    http.timeoutSeconds = 30;
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings(http);
    Services::QLADownloadHelper::sharedDownloadHelper().configure(
        mSettings.downloadHelper, mSettings.trafficHost,
        [] { return Services::QLAReachability::sharedReachability().internetConnectionStatus(); });
    // Set before the analytics test, so that a set-up with only the promoter is still updated and
    // torn down.
    mLibraryReady = true;
    if (!mSettings.analyticsConfigured())
        return;
    Services::QLAAnalytics::setPushTokenEndpoint(mSettings.pushTokenEndpoint);
    Services::QLAAnalytics& client = Services::QLAAnalytics::initWithURL(
        mSettings.analyticsEndpoint, mSettings.analyticsKey, mSettings.analyticsSecret, true,
        {mSettings.analyticsUser, mSettings.analyticsPassword});
    client.setDebugLogging(mSettings.debugLogging);
    mActive = true;
    client.logAnalyticsEvent(std::string("player_info"), emptyTexts({"device_id", "player_id"}));
    client.logAnalyticsEvent(std::string("user_info"),
                             emptyTexts({"device_id", "user_id", "user_id_domain", "user_profile"}));
    client.appStartNotification();
    Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_INFO, "analytics: sending to the configured endpoint\n");
}

AnalyticsServices::~AnalyticsServices()
{
    if (!mLibraryReady)
        return;
    if (Services::QLAAnalytics* client = mActive ? Services::QLAAnalytics::sharedAnalyticsManager() : nullptr)
    {
        // The quit notice comes before the wait, so that requests it starts can still be answered.
        client->appQuitNotification();
        waitForRequestsOnTheirWay(*client);
    }
    if (mActive)
        Services::QLAAnalytics::destroy();
    Services::MainThreadQueue::shared().drain();
    // The library's transfers end here, while everything they report to still exists; what was not
    // acknowledged is in the queue file for the next launch.
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings({});
    // Drained a second time to run answers queued while the transfers were ending, before the
    // storage folder is taken away.
    Services::MainThreadQueue::shared().drain();
    Services::ServiceStorage::setFolder({});
    Services::QLABackendConnection::setInternetConnectionStatusSource({});
    Services::QLADownloadHelper::sharedDownloadHelper().configure(false, {}, {});
    forgetReachability();
}

void AnalyticsServices::watchReachability()
{
    Services::QLAReachability& reachability = Services::QLAReachability::sharedReachability();
    // Stored before the source is installed, so the first query already gets the desktop's real
    // status.
    mDesktopStatus->store(mReachabilityStatus.load());
    reachability.setFlagsSource(std::make_shared<DesktopReachabilityFlags>(mDesktopStatus));
    // Taking the present status as the previous one makes later changes count from the state at
    // launch.
    reachability.setPreviousNetworkStatus(reachability.internetConnectionStatus());
    // The callback captures this object, so forgetReachability() must remove it before the object
    // is gone.
    mStatusObserver = reachability.addStatusObserver([this](int32_t previous, int32_t current) {
        Orvel::Logger::printf("[libDRAV]", Orvel::Logger::LS_INFO, "reachability changed: %d -> %d\n", previous, current);
        mReachabilityStatus = current;
    });
    reachability.setNetworkStatusNotificationsEnabled(true);
    // The public web host of the settings is watched, so its changes are announced.
    const std::string host = hostOf(mSettings.analyticsConfigured() ? mSettings.analyticsEndpoint : mSettings.promoterEndpoint);
    if (!host.empty())
    {
        reachability.setHostName(host);
        reachability.remoteHostStatus();
    }
    reachability.internetConnectionStatus();
}

void AnalyticsServices::forgetReachability()
{
    Services::QLAReachability& reachability = Services::QLAReachability::sharedReachability();
    reachability.removeStatusObserver(mStatusObserver);
    reachability.setNetworkStatusNotificationsEnabled(false);
    reachability.stopListeningForReachabilityChanges();
    // The shared service outlives this object, so it gets the system's own source back in place of
    // the desktop's.
    reachability.setFlagsSource(std::make_shared<Services::SystemReachabilityFlags>());
}

// Gives requests already sent a chance to finish at quit, for kQuitWait at most, and returns as
// soon as none is in flight.
void AnalyticsServices::waitForRequestsOnTheirWay(Services::QLAAnalytics& client)
{
    Services::QLAPersistentAnalyticsConnection* connection = client.connection();
    if (connection == nullptr)
        return;
    Services::MainThreadQueue& answers = Services::MainThreadQueue::shared();
    const auto giveUp = std::chrono::steady_clock::now() + kQuitWait;
    while (true)
    {
        // Draining comes before the test, so answers that have already arrived are handled even
        // when the time is up.
        answers.drain();
        const auto now = std::chrono::steady_clock::now();
        if (!connection->hasRequestsInFlight() || now >= giveUp)
            return;
        // Sleeps 50 ms at most and never past the deadline: with 120 ms left it waits up to 50,
        // with 20 left up to 20. The cast rounds down, so under 1 ms gives a wait of zero and the
        // loop goes round again until the deadline.
        answers.waitForWork(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - now),
                                     std::chrono::milliseconds(50)));
    }
}

void AnalyticsServices::send(const std::string& name, const Orvel::PropertyList& parameters)
{
    if (!mActive)
        return;
    // The two identity keys start out empty and are set first, so a parameter with the same key
    // replaces the empty text. Every parameter is sent as text, whatever its type was.
    Services::PlistValue context = emptyTexts({"device_id", "player_id"});
    for (const auto& [key, value] : parameters)
        context.set(key, Services::PlistValue::string(value.asString()));
    if (Services::QLAAnalytics* client = Services::QLAAnalytics::sharedAnalyticsManager())
        client->logAnalyticsEvent(name, context);
}

// Unlike send(), this adds no identity keys: the context holds just the given pairs, and for a
// repeated key the later set() comes last.
void AnalyticsServices::sendContext(const std::string& name,
                                    const std::vector<std::pair<std::string, std::string>>& context)
{
    if (!mActive)
        return;
    Services::PlistValue values = Services::PlistValue::dictionary();
    for (const auto& [key, value] : context)
        values.set(key, Services::PlistValue::string(value));
    if (Services::QLAAnalytics* client = Services::QLAAnalytics::sharedAnalyticsManager())
        client->logAnalyticsEvent(name, values);
}

void AnalyticsServices::enteredBackground()
{
    // The manager is looked up only while analytics is active, so a set-up with only the promoter
    // does nothing here.
    if (Services::QLAAnalytics* client = mActive ? Services::QLAAnalytics::sharedAnalyticsManager() : nullptr)
        client->appBackgroundNotification();
}

void AnalyticsServices::enteredForeground()
{
    if (Services::QLAAnalytics* client = mActive ? Services::QLAAnalytics::sharedAnalyticsManager() : nullptr)
        client->appForegroundNotification();
}

void AnalyticsServices::update()
{
    if (!mLibraryReady)
        return;
    // The desktop's status reaches the library through its reachability service, whose change
    // notice (on this thread) updates what the library reads.
    if (mReadReachability)
        mDesktopStatus->store(mReadReachability());
    // Polled after the store above, so a change in the desktop's status is noticed in the same
    // call rather than the next one.
    Services::QLAReachability::sharedReachability().pollForChanges();
    Services::MainThreadQueue::shared().drain();
    Services::QLADownloadHelper::sharedDownloadHelper().poll();
    // mActive is not tested here; the null test covers a library that runs without an analytics
    // client.
    if (Services::QLAAnalytics* client = Services::QLAAnalytics::sharedAnalyticsManager())
        client->update();
}

void AnalyticsServices::setLanguage(const std::string& languageCode)
{
    if (!mLibraryReady)
        return;
    // The current description is read, changed and written back, so the version and bundle
    // identifier set at launch are kept.
    Services::AppDescription description = Services::QLAClientInfo::appDescription();
    description.languageCode = languageCode;
    Services::QLAClientInfo::setAppDescription(description);
    Services::QLAAnalytics::setLocaleLanguage(languageCode);
}

} // namespace Dadez
