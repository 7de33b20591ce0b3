// What kind of machine the game runs on: the tablet or phone profile of the settings, the physical
// screen size that profile stands for, the machine name the kernel reports (uname), the device names
// of the phone models the game knows, the memory figures of /proc, and the user's pictures folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Dadez
{

struct ScreenSizeMM
{
    float width = 0.0f;
    float height = 0.0f;
};

class DeviceHelpers
{
public:
    // The physical size of the portrait screen the profile stands for, in millimetres.
    static ScreenSizeMM screenDimensionsInMMPortrait(bool tablet);
    // The kernel's machine name ("x86_64", "aarch64"); empty when uname fails.
    static std::string platform();
    // The device name for a machine name of the table; nothing for a name the table does not list.
    static std::optional<std::string> platformString(const std::string& machine);

    // MemAvailable of a /proc/meminfo text, in bytes; 0 when absent.
    static std::uint64_t availableMemoryOfMeminfo(const std::string& meminfo);
    // The resident size of a /proc/self/statm text (its second field, in pages), in bytes; 0 when
    // the text holds no such field.
    static std::uint64_t residentBytesOfStatm(const std::string& statm, std::uint64_t pageSize);
    static std::uint64_t freeMemoryBytes();
    static std::uint64_t residentMemoryBytes();

    // The user's pictures folder: what `xdg-user-dir PICTURES` answers (run without a shell), or
    // ~/Pictures when it answers nothing.
    static std::string picturesFolder();
};

} // namespace Dadez
