#include "UserDataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Utilities/Logger.h"

namespace Dadez
{

std::string userDataFolder()
{
    // Only absolute XDG paths count; a relative one is ignored as the convention says.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return std::string(dataHome) + "/dadez";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.local/share/dadez";
}

std::string ensureUserDataFolder()
{
    const std::string folder = userDataFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        Orvel::Logger::printf("Orvel", Orvel::Logger::LS_ERROR, "cannot make the data folder %s: %s\n", folder.c_str(),
                              error.message().c_str());
        return std::string();
    }
    return folder;
}

} // namespace Dadez
