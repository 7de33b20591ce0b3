/*
 * A share request runs straight through: the screen is captured into mScreenShot, the pictures
 * folder is looked up and made if needed, an unused file name is chosen, the PNG is written and
 * the player is told. A step that gives no picture, no folder or no file ends the request with an
 * empty path, so a path that comes back names a picture that was written. The folder lookup and
 * the message are replaceable functions, set to the real ones by the constructor.
 */
#include "ScreenShare.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "DeviceHelpers.h"
#include "Flow/ScreenSettings.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Containers/PropertyList.h"

namespace Dadez
{

using Orvel::Logger;

namespace
{
constexpr const char* kTag = "Orvel";

// "Dadez 2026-12-18 08-30-12.png", with a number added when that name is taken.
std::string freeNameIn(const std::filesystem::path& folder)
{
    // Local time, so the name agrees with the player's clock. It is exact only to the second, so
    // two pictures within one second need the number.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    std::error_code error;
    std::filesystem::path path = folder / ("Dadez " + std::string(stamp) + ".png");
    // The first name tried has no number, the next ends in " 2", and the search stops at " 999".
    // If the folder cannot be examined, exists() gives false and the current name is used.
    for (int n = 2; std::filesystem::exists(path, error) && n < 1000; ++n)
        path = folder / ("Dadez " + std::string(stamp) + " " + std::to_string(n) + ".png");
    return path.string();
}
} // namespace

ScreenShare::ScreenShare()
    : mPicturesFolder(&DeviceHelpers::picturesFolder)
    , mTellPlayer(&ScreenShare::showSavedDialogue)
{
}

std::string ScreenShare::share(bool captureScreen)
{
    if (!captureScreen)
    {
        Logger::printf(kTag, Logger::LS_INFO, "share without a picture: nothing to save on this desktop\n");
        return std::string();
    }
    const FrameImage& picture = mScreenShot.capture();
    // An unset function counts as having no folder; calling it would throw.
    const std::string folder = mPicturesFolder ? mPicturesFolder() : std::string();
    if (picture.empty() || folder.empty())
    {
        Logger::printf(kTag, Logger::LS_ERROR, "screenshot not saved: %s\n",
                       picture.empty() ? "the screen could not be read" : "no pictures folder");
        return std::string();
    }
    std::error_code error;
    // A folder that is there already is no error.
    std::filesystem::create_directories(folder, error);
    const std::string path = freeNameIn(folder);
    if (!picture.writePng(path))
        return std::string();
    Logger::printf(kTag, Logger::LS_INFO, "screenshot saved: %s\n", path.c_str());
    if (mTellPlayer)
        mTellPlayer(path);
    return path;
}

void ScreenShare::showSavedDialogue(const std::string& path)
{
    Orvel::PropertyList properties;
    properties.setValueForKey("DialogueType", 1);
    properties.setValueForKey("Header", Orvel::TextManager::getString("SCREENSHOT_SAVED"));
    properties.setValueForKey("Layout", "/Dadez/Data/SN_Dialogue_Checkmark.xml");
    properties.setValueForKey("Body", Orvel::TextManager::getString("SCREENSHOT_SAVED_IN") + "\n" + path);
    ScreenSettings::goDialogue(properties);
}

} // namespace Dadez
