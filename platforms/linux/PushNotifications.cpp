/*
 * Keeps the registration state and passes the command of an arriving payload to the engine's
 * dispatcher. requestRegistration() reports its own failure through registrationFailed(), which
 * leaves the registered flag off, so later requests get through again. receive() works in steps:
 * it marks the launch first, then drops the payload unless it holds a command that
 * isAcceptableCommand() takes.
 */
#include "PushNotifications.h"

#include <algorithm>

#include "Utilities/Logger.h"
#include "Utilities/PushCommand.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{
constexpr const char* kTag = "Orvel";
}

bool PushNotifications::requestRegistration()
{
    if (mHasRegistered)
        return false;
    ++mRegistrationRequests;
    registrationFailed("no push service on this machine");
    return true;
}

void PushNotifications::registrationSucceeded(const std::string& deviceTokenHex, bool notificationsEnabled)
{
    // The token identifies the device: it is not logged.
    (void)deviceTokenHex;
    // A success with notifications disabled still counts as not registered, so the next request
    // asks again.
    mHasRegistered = notificationsEnabled;
}

void PushNotifications::registrationFailed(const std::string& reason)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "Error in registration. Error: %s\n", reason.c_str());
    mHasRegistered = false;
}

void PushNotifications::receive(const nlohmann::json& payload, bool appActive)
{
    Logger::printf(kTag, Logger::LS_DEBUG, "didReceiveRemoteNotification\n");
    // Set before the payload is checked, so one without a usable command still counts as a launch.
    if (!appActive)
        mLaunchedFromNotification = true;
    if (!payload.is_object())
        return;
    const auto command = payload.find(kCommandKey);
    if (command == payload.end() || !command->is_string())
        return;
    const std::string uri = command->get<std::string>();
    if (!isAcceptableCommand(uri))
    {
        Logger::printf(kTag, Logger::LS_ERROR, "notification command refused: not a command URI\n");
        return;
    }
    Orvel::PushCommand::Get()->Parse(uri);
}

bool PushNotifications::isAcceptableCommand(const std::string& uri)
{
    // Bytes from 0x80 up are refused whether char is signed (negative, so below the space) or
    // unsigned (above 0x7f).
    const bool printable = std::all_of(uri.begin(), uri.end(), [](char c) { return c > ' ' && c < 0x7f; });
    return printable && !uri.empty() && uri.size() <= kMaxCommandLength && uri.find("://") != std::string::npos;
}

} // namespace Dadez
