// The service library on this machine: reads "services.json" of the user's data folder, keeps the
// library's files in its "services" folder, and, when an analytics endpoint is configured, makes the
// analytics client, sends the start-up events and hands it the game's events and the lifecycle. Without
// an endpoint (the default) nothing is made and nothing leaves the machine.
#pragma once

#include <memory>
#include <string>

#include "Containers/PropertyList.h"
#include "analytics/ServiceSettings.h"

namespace Dadez
{

class AnalyticsServices
{
public:
    explicit AnalyticsServices(const std::string& userDataFolder);
    // Sends the end event, and waits until the queue file holds what was not acknowledged.
    ~AnalyticsServices();
    AnalyticsServices(const AnalyticsServices&) = delete;
    AnalyticsServices& operator=(const AnalyticsServices&) = delete;

    bool active() const { return mActive; }
    const Services::ServiceSettings& settings() const { return mSettings; }

    // The game's event: its name and a context of "device_id" and "player_id" (empty) and every
    // entry of the game's list as text.
    void send(const std::string& name, const Orvel::PropertyList& parameters);
    void enteredBackground();
    void enteredForeground();
    // Each frame: answers and the scheduled flush.
    void update();

private:
    Services::ServiceSettings mSettings;
    bool mActive = false;
};

} // namespace Dadez
