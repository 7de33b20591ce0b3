// The service library on this machine: reads "services.json" of the user's data folder, keeps the
// library's files in its "services" folder (when an analytics or a promoter endpoint is configured;
// the shell's Promoter makes the promoter client over it), and, when an analytics endpoint is configured, makes the
// analytics client, sends the start-up events and hands it the game's events and the lifecycle. Without
// an endpoint (the default) nothing is made and nothing leaves the machine. The shell hands it where
// the reachability status comes from (0 none, 1 cellular, 2 Wi-Fi) and the game's language code; both
// go into what the library sends ("onlineflag", "language", "locale").
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Containers/PropertyList.h"
#include "analytics/ServiceSettings.h"

namespace Services
{
class QLAAnalytics;
}

namespace Dadez
{

class AnalyticsServices
{
public:
    using ReachabilityStatus = std::function<int()>;

    // `readReachability` is called on the main thread only (in the constructor and in update()); the
    // library reads the last value seen, from any thread.
    AnalyticsServices(const std::string& userDataFolder, ReachabilityStatus readReachability,
                      const std::string& languageCode);
    // Sends the end event and gives the requests on their way (the end event among them) up to
    // kQuitWait to be answered, then waits until the queue file holds what was not acknowledged (the
    // next launch sends it); the library no longer reads the reachability status through this object
    // afterwards.
    ~AnalyticsServices();
    AnalyticsServices(const AnalyticsServices&) = delete;
    AnalyticsServices& operator=(const AnalyticsServices&) = delete;

    // The analytics client was made (an analytics endpoint is configured).
    bool active() const { return mActive; }
    // The library's folder, transfers and device description are set up (an analytics or a promoter
    // endpoint is configured): the promoter can be made.
    bool libraryReady() const { return mLibraryReady; }
    const Services::ServiceSettings& settings() const { return mSettings; }

    // The game's event: its name and a context of "device_id" and "player_id" (empty) and every
    // entry of the game's list as text.
    void send(const std::string& name, const Orvel::PropertyList& parameters);
    // An event whose context is complete as given (the store's "ad_action"): its pairs go unchanged,
    // in their order, with nothing added.
    void sendContext(const std::string& name, const std::vector<std::pair<std::string, std::string>>& context);
    void enteredBackground();
    void enteredForeground();
    // Each frame: the reachability status, answers and the scheduled flush.
    void update();
    // The game's language changed (an ISO code such as "fr" or "zh-hans").
    void setLanguage(const std::string& languageCode);
    // The reachability status the library reads.
    int reachabilityStatus() const { return mReachabilityStatus.load(); }

    // How long quitting waits for the answers of requests already sent: long enough for a working
    // service, short enough that an unreachable one does not hold up closing the game.
    static constexpr std::chrono::seconds kQuitWait{3};

private:
    static void waitForRequestsOnTheirWay(Services::QLAAnalytics& client);

    // The library's reachability service answers from the desktop's status, which update() copies
    // here on the main thread; its change notice brings the status the library reads.
    void watchReachability();
    void forgetReachability();

    Services::ServiceSettings mSettings;
    ReachabilityStatus mReadReachability;
    std::atomic<int> mReachabilityStatus{1};
    std::shared_ptr<std::atomic<int>> mDesktopStatus = std::make_shared<std::atomic<int>>(1);
    int mStatusObserver = 0;
    bool mActive = false;
    bool mLibraryReady = false;
};

} // namespace Dadez
