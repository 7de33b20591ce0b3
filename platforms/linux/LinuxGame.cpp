/*
 * Answers the game root's platform calls with what this machine offers. A screen loads with the
 * second GL context current on the loading thread, which gives it up when the load is done. Memory
 * figures are read from text files under /proc, and the frame rate comes from the frame time the
 * host sets. Analytics events, achievements and addresses to open end as log lines.
 */
#include "LinuxGame.h"

#include <GLES/gl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "GLContext.h"
#include "Utilities/Logger.h"

namespace Dadez {

namespace {
const char* const kTag = "Orvel";

// A field of /proc/self/status or /proc/meminfo in kB, as bytes; 0 when it cannot be read.
std::uint32_t readKilobytesField(const char* path, const std::string& field)
{
    std::ifstream file(path);
    std::string name;
    // Words are compared whole, so the field name must carry its colon: "VmRSS:" followed by 2048
    // gives 2097152 bytes.
    while (file >> name)
    {
        if (name == field)
        {
            unsigned long long kilobytes = 0;
            file >> kilobytes;
            const unsigned long long bytes = kilobytes * 1024ull;
            // Clamped to 32 bits: 8388608 kB is 8589934592 bytes and comes back as 4294967295,
            // where a plain cast would give 0.
            return bytes > 0xffffffffull ? 0xffffffffu : static_cast<std::uint32_t>(bytes);
        }
        file.ignore(1 << 16, '\n');
    }
    return 0;
}
} // namespace

void LinuxGame::loadingThreadFunction(Orvel::GameScreen* screen, Orvel::PropertyList& properties)
{
    _applyThreadGLContext();
    loadScreenOnThisThread(screen, properties);
    if (mLoadingContext != nullptr)
    {
        // Everything the load made must be complete before the main context uses it.
        glFinish();
        // A context can be current on one thread at a time, so it is let go for the next load's
        // thread.
        mLoadingContext->releaseCurrent();
    }
}

void LinuxGame::_applyThreadGLContext()
{
    if (mLoadingContext == nullptr || !mLoadingContext->makeCurrent())
        Orvel::Logger::printf(kTag, Orvel::Logger::LS_WARN, "loading thread runs without a graphics context\n");
}

void LinuxGame::sendAnalyticsEvent(const char* eventName, Orvel::PropertyList)
{
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "analytics event %s (not sent on this machine)\n",
                          eventName != nullptr ? eventName : "");
}

void LinuxGame::sendAchievementToServer(const Orvel::PropertyList& properties)
{
    const Orvel::Property* identifier = properties.getValueForKey("ach_identifier");
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_DEBUG, "achievement %s (no game service on this machine)\n",
                          identifier != nullptr ? identifier->asString().c_str() : "");
}

int LinuxGame::getDatabaseVersion(int, const std::string&) const
{
    return -1;
}

std::uint32_t LinuxGame::getFreeMemory()
{
    return readKilobytesField("/proc/meminfo", "MemAvailable:");
}

std::uint32_t LinuxGame::getMemoryUsedByGame()
{
    return readKilobytesField("/proc/self/status", "VmRSS:");
}

std::uint32_t LinuxGame::getFPS()
{
    // Adding 0.5 rounds to the nearest whole rate: 0.0168 s is 59.5 frames a second and gives 60.
    return mSmoothedFrameTime > 0.0 ? static_cast<std::uint32_t>(1.0 / mSmoothedFrameTime + 0.5) : 0;
}

void LinuxGame::openURL(const std::string& url, bool)
{
    // The address is only logged: opening it would hand outside text to a command.
    Orvel::Logger::printf(kTag, Orvel::Logger::LS_INFO, "open URL %s (not opened on this machine)\n", url.c_str());
}

} // namespace Dadez
