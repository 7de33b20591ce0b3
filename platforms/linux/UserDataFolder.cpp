/*
 * Picks the path of the user's data folder, makes it, and proves it takes new files by creating
 * one. makeUserDataFolder chains the steps and stops at the first that fails, keeping the reason
 * as text; ensureUserDataFolder turns that result into a path or a logged error. createUserFolders
 * works on a path handed to it and makes no parents, so the data folder has to exist by then.
 */
#include "UserDataFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "Utilities/Logger.h"

namespace Dadez
{

std::string userDataFolder()
{
    // Only absolute XDG paths count; a relative one is ignored as the convention says.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An empty value fails the '/' test as well and falls through to HOME; "/data" gives
    // "/data/dadez".
    if (dataHome != nullptr && dataHome[0] == '/')
        return std::string(dataHome) + "/dadez";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return std::string(home) + "/.local/share/dadez";
}

std::string parentFolder(const std::string& path)
{
    // "/tmp/a.txt" gives "/tmp"; "a.txt" has an empty parent, which becomes ".".
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string folderWritableProblem(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    // Tested before the error, since a missing path may set the error too and has its own wording.
    if (status.type() == std::filesystem::file_type::not_found)
        return "does not exist";
    if (error)
        return "cannot be read: " + error.message();
    if (status.type() != std::filesystem::file_type::directory)
        return "is not a folder";
    // mkstemp writes the chosen name over the six X's in place, so the string must be modifiable,
    // and afterwards it names the file to unlink.
    std::string probe = folder + "/.dadez-write-check-XXXXXX";
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0)
        return std::string("is not writable: ") + std::strerror(errno);
    ::close(descriptor);
    ::unlink(probe.c_str());
    return std::string();
}

UserDataFolderResult makeUserDataFolder()
{
    UserDataFolderResult result;
    result.folder = userDataFolder();
    if (result.folder.empty())
    {
        result.problem = "no data folder: neither XDG_DATA_HOME (absolute) nor HOME is set";
        return result;
    }
    std::error_code error;
    std::filesystem::create_directories(result.folder, error);
    // Only the error decides: create_directories also returns false when the folder was already
    // there.
    if (error)
    {
        result.problem = "cannot make the data folder " + result.folder + ": " + error.message();
        return result;
    }
    const std::string problem = folderWritableProblem(result.folder);
    if (!problem.empty())
        result.problem = "the data folder " + result.folder + " " + problem;
    return result;
}

std::string ensureUserDataFolder()
{
    const UserDataFolderResult result = makeUserDataFolder();
    if (!result.usable())
    {
        Orvel::Logger::printf("Orvel", Orvel::Logger::LS_ERROR, "%s\n", result.problem.c_str());
        return std::string();
    }
    return result.folder;
}

void createUserFolders(const std::string& dataFolder)
{
    if (dataFolder.empty())
        return;
    const std::filesystem::path base = std::filesystem::path(dataFolder) / "Dadez";
    // The base comes first because create_directory makes one level only; if it fails, its three
    // subfolders are still tried and reported.
    for (const std::filesystem::path& folder : {base, base / "Levels", base / "Objects", base / "Music"})
    {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error))
            continue;
        if (!std::filesystem::create_directory(folder, error) || error)
            std::fprintf(stderr, "ERROR!  could not create directory [%s] -- full path is [%s]\n",
                         folder.filename().c_str(), folder.c_str());
    }
}

} // namespace Dadez
