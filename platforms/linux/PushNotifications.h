// Remote notifications on this machine: there is no push service on a desktop, so registration fails
// at once (and is tried again on the next request); payloads can still be delivered (tests, a local
// tool), and their command URI goes to the engine's command dispatcher, which holds it until the game
// has loaded and runs only the commands the game registered.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Dadez
{

class PushNotifications
{
public:
    static constexpr const char* kCommandKey = "PushCommandURI";
    // The longest command URI taken from a payload.
    static constexpr size_t kMaxCommandLength = 2048;

    // Registration (message 1022): does nothing once registered. True when registration was asked for.
    bool requestRegistration();
    // The outcome of a registration (the platform's answer).
    void registrationSucceeded(const std::string& deviceTokenHex, bool notificationsEnabled);
    void registrationFailed(const std::string& reason);

    // A payload arrives: while the game is in front only its command runs; otherwise (the player
    // opened the game from it, also at launch) the launched-from-notification flag is set too.
    void receive(const nlohmann::json& payload, bool appActive);

    bool launchedFromNotification() const { return mLaunchedFromNotification; }
    bool hasRegistered() const { return mHasRegistered; }
    int registrationRequests() const { return mRegistrationRequests; }

    // A command URI a payload may carry: printable ASCII, at most kMaxCommandLength, with "://".
    static bool isAcceptableCommand(const std::string& uri);

private:
    bool mLaunchedFromNotification = false;
    bool mHasRegistered = false;
    int mRegistrationRequests = 0;
};

} // namespace Dadez
