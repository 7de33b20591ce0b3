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
#include "http/MainThreadQueue.h"

namespace Dadez
{

namespace
{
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
    if ((!mSettings.analyticsConfigured() && !mSettings.promoterConfigured()) || userDataFolder.empty())
        return;
    if (mReadReachability)
        mReachabilityStatus = mReadReachability();
    Services::ServiceStorage::setFolder(std::filesystem::path(userDataFolder) / "services");
    Services::DeviceIdentity::reset();
    Services::AppDescription description;
    description.appVersion = buildInfo().version;
    description.bundleIdentifier = "com.dadez.game";
    description.languageCode = languageCode;
    Services::QLAClientInfo::setAppDescription(description);
    Services::QLAAnalytics::setLocaleLanguage(languageCode);
    // Both readers see the value update() last copied: the download helper reads it from transfer
    // threads, where the shell's reachability object is not to be touched.
    Services::QLABackendConnection::setInternetConnectionStatusSource([this] { return reachabilityStatus(); });
    Services::HttpSettings http;
    http.allowLoopbackHttp = mSettings.allowLoopbackHttp;
    http.timeoutSeconds = 30;
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings(http);
    Services::QLADownloadHelper::sharedDownloadHelper().configure(mSettings.downloadHelper, mSettings.trafficHost,
                                                                  [this] { return reachabilityStatus(); });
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
        client->appQuitNotification();
        waitForRequestsOnTheirWay(*client);
    }
    if (mActive)
        Services::QLAAnalytics::destroy();
    Services::MainThreadQueue::shared().drain();
    // The library's transfers end here, while everything they report to still exists; what was not
    // acknowledged is in the queue file for the next launch.
    Services::QLAConnectionQueueManager::sharedConnectionQueueManager().setHttpSettings({});
    Services::MainThreadQueue::shared().drain();
    Services::ServiceStorage::setFolder({});
    Services::QLABackendConnection::setInternetConnectionStatusSource({});
    Services::QLADownloadHelper::sharedDownloadHelper().configure(false, {}, {});
}

void AnalyticsServices::waitForRequestsOnTheirWay(Services::QLAAnalytics& client)
{
    Services::QLAPersistentAnalyticsConnection* connection = client.connection();
    if (connection == nullptr)
        return;
    Services::MainThreadQueue& answers = Services::MainThreadQueue::shared();
    const auto giveUp = std::chrono::steady_clock::now() + kQuitWait;
    while (true)
    {
        answers.drain();
        const auto now = std::chrono::steady_clock::now();
        if (!connection->hasRequestsInFlight() || now >= giveUp)
            return;
        answers.waitForWork(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - now),
                                     std::chrono::milliseconds(50)));
    }
}

void AnalyticsServices::send(const std::string& name, const Orvel::PropertyList& parameters)
{
    if (!mActive)
        return;
    Services::PlistValue context = emptyTexts({"device_id", "player_id"});
    for (const auto& [key, value] : parameters)
        context.set(key, Services::PlistValue::string(value.asString()));
    if (Services::QLAAnalytics* client = Services::QLAAnalytics::sharedAnalyticsManager())
        client->logAnalyticsEvent(name, context);
}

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
    if (mReadReachability)
        mReachabilityStatus = mReadReachability();
    Services::MainThreadQueue::shared().drain();
    Services::QLADownloadHelper::sharedDownloadHelper().poll();
    if (Services::QLAAnalytics* client = Services::QLAAnalytics::sharedAnalyticsManager())
        client->update();
}

void AnalyticsServices::setLanguage(const std::string& languageCode)
{
    if (!mLibraryReady)
        return;
    Services::AppDescription description = Services::QLAClientInfo::appDescription();
    description.languageCode = languageCode;
    Services::QLAClientInfo::setAppDescription(description);
    Services::QLAAnalytics::setLocaleLanguage(languageCode);
}

} // namespace Dadez
