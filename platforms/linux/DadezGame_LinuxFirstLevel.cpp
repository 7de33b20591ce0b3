#include "ContentMount.h"
#include "DadezGame_Linux.h"

#include <filesystem>

#include "Data/DadezConstants.h"
#include "Utilities/Logger.h"

namespace Dadez
{

std::string DadezGame_Linux::sContentFolder = contentFolderBesideExecutable();

std::string DadezGame_Linux::newerDatabaseProblem(const std::string& dataFolder)
{
    const std::string player = dataFolder + "/" + kDatabaseName;
    const std::string seed = sContentFolder + "/Dadez/Data/" + kDatabaseName;
    if (!std::filesystem::exists(player))
        return std::string();
    const int playerVersion = readDatabaseVersion(DadezConstants::PLAYER_DATABASE_KEY, player);
    const int seedVersion = readDatabaseVersion(DadezConstants::PLAYER_DATABASE_KEY, seed);
    if (playerVersion == -1 || seedVersion == -1 || playerVersion <= seedVersion)
        return std::string();
    return "Your saved progress " + player + " was made by a newer version of Dadez (database version "
        + std::to_string(playerVersion) + "; this game knows up to " + std::to_string(seedVersion)
        + "). It is left untouched; please run the newer version.";
}

void DadezGame_Linux::_setUpPlayerDatabasePaths()
{
    // The start-up loading screen copies the seed on the first run, brings an older copy up to the
    // seed's version one script a frame, and opens it.
    // Without a data folder no path is set, so nothing is written anywhere else (the root of the
    // file system or the working folder); the program does not start that way (OrvelGameApp).
    if (mUserDataFolder.empty())
    {
        Orvel::Logger::printf("Orvel", Orvel::Logger::LS_ERROR, "no data folder: the player database is not used\n");
        return;
    }
    setDatabasePaths(mUserDataFolder + "/", sContentFolder, "/Dadez/Data/", mUserDataFolder);
}

} // namespace Dadez
